// The IPASIR interface: one Solver per handle, solved incrementally.
//
// IPASIR variable v is solver variable v; a literal beyond the known
// variables creates the missing ones. Clauses go through the ClauseCreator
// at level 0, between solves, so that the facts the solver fixed there (and
// simplified its clauses with) also shorten or satisfy the new clause, while
// learnt clauses stay: they follow from the clauses, and adding clauses
// keeps them valid. There is no SAT preprocessor: an eliminated variable
// could come back in a later clause. Before a solve that follows new clauses
// or variables the problem is finished again (endAddConstraints), which
// propagates new units and lets the heuristic take in new variables.
// Assumptions go to the solve loop, which puts them on the root levels and
// names the ones the final conflict rests on.

#include "ipasir.h"

#include "clause.h"
#include "solve_algorithms.h"
#include "solver.h"

#include <algorithm>
#include <cstdlib>

namespace Brelt {
namespace {

Literal toLiteral(int lit) { return Literal(Var(std::abs(lit)), lit < 0); }
int toInt(Literal p) { return p.sign() ? -int(p.var()) : int(p.var()); }

// The search of the sat configuration, without its SAT preprocessor: glue
// restarts instead of the restart sequence, glue reduction instead of the
// size limit.
void configure(Solver& s, SolveParams& p) {
    setSatSearch(s.strategies);
    p.restartBase = 0;
    p.restartInc = 0.0;
    p.restartOuter = 0;
    p.noDeletion = true;
}

class IpasirSolver : public Enumerator::Report {
public:
    IpasirSolver() {
        configure(s, params);
        params.enumerator->setReport(this);
    }

    void add(int lit) {
        if (lit != 0) {
            clause.push_back(toLiteral(lit));
            return;
        }
        if (ok) {
            prepareAdding();
            ClauseCreator creator(&s);
            creator.start();
            for (Literal p : clause) creator.add(p);
            creator.simplify(); // duplicates and complementary literals
            ok = creator.end();
            changed = true;
        }
        clause.clear();
    }

    void assume(int lit) { assumptions.push_back(toLiteral(lit)); }

    int solve() {
        result = 20;
        for (Literal p : failed) failedMark[p.index()] = 0;
        failed.clear();
        if (ok && (changed || s.numVars() < maxVar(assumptions))) {
            prepareAdding();
            ok = s.endAddConstraints();
            adding = changed = false;
        }
        if (ok) {
            params.enumerator->init(s, 1);
            model.clear();
            const bool more = Brelt::solve(s, assumptions, params, &failed);
            failedMark.resize(2 * (s.numVars() + 1), 0);
            for (Literal p : failed) failedMark[p.index()] = 1;
            if (!model.empty()) {
                result = 10;
            } else if (more) {
                result = 0;
            }
        }
        assumptions.clear();
        return result;
    }

    int val(int lit) const {
        const Var v = Var(std::abs(lit));
        if (result != 10 || v >= model.size()) return 0;
        return (model[v] == value_true) == (lit > 0) ? lit : -lit;
    }

    int isFailed(int lit) const {
        const Literal p = toLiteral(lit);
        return result == 20 && p.index() < failedMark.size() ? failedMark[p.index()] : 0;
    }

    void setTerminate(void* data, int (*fn)(void*)) { s.setStopPoll(fn, data); }

    void setLearn(void* data, int maxLength, void (*fn)(void*, int*)) {
        learnFn = fn;
        learnData = data;
        s.setLearnHook(fn ? &IpasirSolver::exportClause : nullptr, this,
                       maxLength < 0 ? 0u : uint32(maxLength));
    }

    void reportModel(const Solver& solver, const Enumerator&) override {
        model.resize(solver.numVars() + 1);
        for (Var v = 1; v <= solver.numVars(); ++v) model[v] = solver.value(v);
    }
    void reportSolution(const Solver&, const Enumerator&, bool) override {}

private:
    static Var maxVar(const LitVec& lits) {
        Var m = 0;
        for (Literal p : lits) m = std::max(m, p.var());
        return m;
    }

    // Creates the variables the pending clause and assumptions name and opens
    // the problem for constraints, whose watch lists need every variable.
    void prepareAdding() {
        const Var need = std::max(maxVar(clause), maxVar(assumptions));
        const bool grow = s.numVars() < need;
        while (s.numVars() < need) s.addVar(Var_t::atomVar);
        if (!adding || grow) s.startAddConstraints();
        adding = true;
    }

    static void exportClause(void* self, const LitVec& lits) {
        IpasirSolver& me = *static_cast<IpasirSolver*>(self);
        me.learnt.clear();
        for (Literal p : lits) me.learnt.push_back(toInt(p));
        me.learnt.push_back(0);
        me.learnFn(me.learnData, me.learnt.begin());
    }

    Solver s;
    SolveParams params;
    LitVec clause;                         // the clause being added
    LitVec assumptions;                    // of the next solve
    LitVec failed;                         // after 20: the assumptions the refutation used
    vek_lib::pod_vector<ValueRep> model;   // after 10: the value of each variable
    vek_lib::pod_vector<uint8> failedMark; // per literal index: 1 if in failed
    vek_lib::pod_vector<int> learnt;       // the clause handed to learnFn
    void (*learnFn)(void*, int*) = nullptr;
    void* learnData = nullptr;
    int result = 0;      // of the last solve
    bool ok = true;      // false once the clauses are unsatisfiable
    bool adding = false; // startAddConstraints ran since the last endAddConstraints
    bool changed = true; // the problem changed since the last endAddConstraints, or has none yet
};

IpasirSolver& self(void* solver) { return *static_cast<IpasirSolver*>(solver); }

} // namespace
} // namespace Brelt

extern "C" {

const char* ipasir_signature(void) { return "corvane-" CORVANE_VERSION; }
void* ipasir_init(void) { return new Brelt::IpasirSolver(); }
void ipasir_release(void* solver) { delete &Brelt::self(solver); }
void ipasir_add(void* solver, int lit) { Brelt::self(solver).add(lit); }
void ipasir_assume(void* solver, int lit) { Brelt::self(solver).assume(lit); }
int ipasir_solve(void* solver) { return Brelt::self(solver).solve(); }
int ipasir_val(void* solver, int lit) { return Brelt::self(solver).val(lit); }
int ipasir_failed(void* solver, int lit) { return Brelt::self(solver).isFailed(lit); }
void ipasir_set_terminate(void* solver, void* data, int (*terminate)(void* data)) {
    Brelt::self(solver).setTerminate(data, terminate);
}
void ipasir_set_learn(void* solver, void* data, int max_length,
                      void (*learn)(void* data, int* clause)) {
    Brelt::self(solver).setLearn(data, max_length, learn);
}

} // extern "C"
