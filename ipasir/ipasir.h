#ifndef CORVANE_IPASIR_H
#define CORVANE_IPASIR_H

/* The incremental SAT solver interface in C: clauses and assumptions in
 * DIMACS numbering (variable v > 0, literals v and -v), added one literal at
 * a time and ended by 0. Every function takes the handle from ipasir_init. */

#ifdef __cplusplus
extern "C" {
#endif

/* Name and version of the solver. */
const char* ipasir_signature(void);

/* A new solver with no clauses; ipasir_release frees it. */
void* ipasir_init(void);
void ipasir_release(void* solver);

/* Appends lit to the clause being added, or ends it when lit is 0. A
 * variable exists from its first use on; clauses may be added between
 * calls of ipasir_solve and stay for all later calls. */
void ipasir_add(void* solver, int lit);

/* Assumes lit in the next call of ipasir_solve only. */
void ipasir_assume(void* solver, int lit);

/* Solves the clauses under the assumptions: 10 satisfiable, 20
 * unsatisfiable, 0 stopped by the terminate callback. Clears the
 * assumptions. */
int ipasir_solve(void* solver);

/* After 10: lit if lit is true in the model, -lit if it is false, 0 if the
 * variable is unknown to the solver. */
int ipasir_val(void* solver, int lit);

/* After 20: 1 if the assumption lit is among those the refutation used, 0
 * otherwise. The used assumptions with the clauses are unsatisfiable. */
int ipasir_failed(void* solver, int lit);

/* The solver calls terminate(data) at each decision and conflict during
 * ipasir_solve and stops with 0 once it returns nonzero. A null callback
 * removes it. */
void ipasir_set_terminate(void* solver, void* data, int (*terminate)(void* data));

/* The solver calls learn(data, clause) with each clause it learns of at
 * most max_length literals, clause ending with 0 and valid during the call
 * only. A null callback removes it. */
void ipasir_set_learn(void* solver, void* data, int max_length,
                      void (*learn)(void* data, int* clause));

#ifdef __cplusplus
}
#endif

#endif
