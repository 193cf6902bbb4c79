/* Incremental problems through the IPASIR functions alone, so that the same
 * program checks any IPASIR solver. Every model is checked against a copy of
 * the clauses kept here, every set of failed assumptions by a second solver
 * that must refute the clauses under those assumptions alone, and every
 * learnt clause by a second solver that must refute the clauses under its
 * complement. Exits 0 when all checks hold. */

#include "ipasir.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);               \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

/* A solver and every literal added to it, clauses ended by 0. */
typedef struct {
    void* solver;
    int* lits;
    size_t size, capacity;
} Formula;

static void formula_init(Formula* f) {
    f->solver = ipasir_init();
    f->lits = NULL;
    f->size = f->capacity = 0;
}

static void formula_release(Formula* f) {
    ipasir_release(f->solver);
    free(f->lits);
}

static void add(Formula* f, int lit) {
    if (f->size == f->capacity) {
        f->capacity = f->capacity ? 2 * f->capacity : 1024;
        f->lits = realloc(f->lits, f->capacity * sizeof(int));
        if (!f->lits) abort();
    }
    f->lits[f->size++] = lit;
    ipasir_add(f->solver, lit);
}

static void clause2(Formula* f, int a, int b) {
    add(f, a);
    add(f, b);
    add(f, 0);
}

static void clause3(Formula* f, int a, int b, int c) {
    add(f, a);
    add(f, b);
    add(f, c);
    add(f, 0);
}

/* Whether an assignment satisfies every clause of f and the n literals;
 * truth(context, lit) tells whether it makes lit true. */
static int satisfies(const Formula* f, const int* lits, int n, int (*truth)(void*, int),
                     void* context) {
    int sat = 0;
    for (size_t i = 0; i != f->size; ++i) {
        const int lit = f->lits[i];
        if (lit == 0) {
            if (!sat) return 0;
            sat = 0;
        } else if (truth(context, lit)) {
            sat = 1;
        }
    }
    for (int i = 0; i != n; ++i) {
        if (!truth(context, lits[i])) return 0;
    }
    return 1;
}

/* Whether lit is true in the solver's model. Asks for the variable only:
 * some solvers answer a negative literal with the value of its variable. */
static int is_true(void* solver, int lit) {
    const int v = abs(lit);
    return ipasir_val(solver, v) == (lit > 0 ? v : -v);
}

/* Stops a solve after a budget of polls, so that a wrong refutation check
 * fails instead of running for good. */
static int poll_budget(void* data) { return --*(long*)data < 0; }

/* A fresh solver with the clauses of f (and the ones given, 0-separated)
 * solved under the n assumptions. */
static int solve_fresh(const Formula* f, const int* assumptions, int n) {
    void* t = ipasir_init();
    long budget = 10000000;
    ipasir_set_terminate(t, &budget, poll_budget);
    for (size_t i = 0; i != f->size; ++i) ipasir_add(t, f->lits[i]);
    for (int i = 0; i != n; ++i) ipasir_assume(t, assumptions[i]);
    const int r = ipasir_solve(t);
    ipasir_release(t);
    return r;
}

/* Solves f under the assumptions and checks the answer: a model must satisfy
 * the clauses and the assumptions, and the failed assumptions must be enough
 * for a refutation on their own. */
static int solve_under(Formula* f, const int* assumptions, int n) {
    for (int i = 0; i != n; ++i) ipasir_assume(f->solver, assumptions[i]);
    const int r = ipasir_solve(f->solver);
    if (r == 10) CHECK(satisfies(f, assumptions, n, is_true, f->solver));
    if (r == 20) {
        int* failed = malloc((size_t)(n + 1) * sizeof(int));
        int k = 0;
        if (!failed) abort();
        for (int i = 0; i != n; ++i) {
            if (ipasir_failed(f->solver, assumptions[i])) failed[k++] = assumptions[i];
        }
        CHECK(solve_fresh(f, failed, k) == 20);
        free(failed);
    }
    return r;
}

/* Bounded model checking of a 4-bit counter that starts at 0 and counts up
 * by one in each step whose enable input is true: the target value is
 * reachable in k steps exactly when k is at least the target. Each bound adds
 * one transition to the clauses and asks for the target under assumptions
 * on the last state's bits. */
static void test_counter(void) {
    enum { bits = 4, target = 11 };
    Formula f;
    int state[bits], next = 1;
    formula_init(&f);
    for (int i = 0; i != bits; ++i) {
        state[i] = next++;
        add(&f, -state[i]);
        add(&f, 0);
    }
    for (int k = 0; k <= target + 2; ++k) {
        int goal[bits];
        for (int i = 0; i != bits; ++i) goal[i] = (target >> i) & 1 ? state[i] : -state[i];
        CHECK(solve_under(&f, goal, bits) == (k >= target ? 10 : 20));
        /* carry into bit 0 is the enable input; bit i flips on a carry,
         * which moves on while the bit was 1. */
        int carry = next++;
        for (int i = 0; i != bits; ++i) {
            const int s = state[i], t = next++;
            clause3(&f, -t, s, carry);
            clause3(&f, -t, -s, -carry);
            clause3(&f, t, -s, carry);
            clause3(&f, t, s, -carry);
            if (i + 1 != bits) {
                const int c = next++;
                clause2(&f, -c, s);
                clause2(&f, -c, carry);
                clause3(&f, c, -s, -carry);
                carry = c;
            }
            state[i] = t;
        }
    }
    formula_release(&f);
}

/* n-queens built a row at a time, one solve per row, then all solutions
 * counted by blocking each one found; some assumptions on the full board. */
static int queen(int n, int row, int col) { return row * n + col + 1; }

static void at_most_one(Formula* f, const int* lits, int k) {
    for (int i = 0; i != k; ++i) {
        for (int j = i + 1; j != k; ++j) clause2(f, -lits[i], -lits[j]);
    }
}

static void test_queens(int n, int solutions) {
    Formula f;
    int line[64];
    formula_init(&f);
    for (int c = 0; c != n; ++c) {
        for (int r = 0; r != n; ++r) line[r] = queen(n, r, c);
        at_most_one(&f, line, n);
    }
    /* The diagonal col - row = d and the anti-diagonal col + row = d + n - 1. */
    for (int d = -(n - 1); d <= n - 1; ++d) {
        int k = 0, m = 0, anti[64];
        for (int r = 0; r != n; ++r) {
            if (r + d >= 0 && r + d < n) line[k++] = queen(n, r, r + d);
            if (d + n - 1 - r >= 0 && d + n - 1 - r < n) anti[m++] = queen(n, r, d + n - 1 - r);
        }
        at_most_one(&f, line, k);
        at_most_one(&f, anti, m);
    }
    for (int r = 0; r != n; ++r) {
        for (int c = 0; c != n; ++c) line[c] = queen(n, r, c);
        at_most_one(&f, line, n);
        for (int c = 0; c != n; ++c) add(&f, line[c]);
        add(&f, 0);
        /* Boards of at least 4 rows have solutions, so queens fit on any first rows. */
        CHECK(solve_under(&f, NULL, 0) == 10);
    }
    if (n == 8) {
        const int corner[] = {queen(8, 0, 0)};
        const int diagonal[] = {queen(8, 0, 0), queen(8, 1, 1)};
        const int column[] = {queen(8, 2, 3), queen(8, 5, 3), queen(8, 7, 7)};
        const int opposite[] = {-queen(8, 4, 4), queen(8, 4, 4)};
        CHECK(solve_under(&f, corner, 1) == 10);
        CHECK(solve_under(&f, diagonal, 2) == 20);
        CHECK(solve_under(&f, column, 3) == 20);
        CHECK(solve_under(&f, opposite, 2) == 20);
    }
    int found = 0, block[64], k;
    while (solve_under(&f, NULL, 0) == 10 && found <= solutions) {
        ++found;
        /* The model is gone with the first literal added. */
        k = 0;
        for (int v = 1; v <= n * n; ++v) {
            if (is_true(f.solver, v)) block[k++] = -v;
        }
        for (int i = 0; i != k; ++i) add(&f, block[i]);
        add(&f, 0);
    }
    CHECK(found == solutions);
    formula_release(&f);
}

/* Twelve pigeons in eleven holes, a refutation too hard to finish: the
 * terminate callback stops the solve, and then an easy question under
 * assumptions still gets its answer from the same solver. */
static int pigeon(int holes, int p, int h) { return p * holes + h + 1; }

static void pigeonhole(Formula* f, int pigeons, int holes) {
    for (int p = 0; p != pigeons; ++p) {
        for (int h = 0; h != holes; ++h) add(f, pigeon(holes, p, h));
        add(f, 0);
    }
    for (int h = 0; h != holes; ++h) {
        for (int p = 0; p != pigeons; ++p) {
            for (int q = p + 1; q != pigeons; ++q) {
                clause2(f, -pigeon(holes, p, h), -pigeon(holes, q, h));
            }
        }
    }
}

static void test_terminate(void) {
    Formula f;
    long budget = 20000;
    formula_init(&f);
    pigeonhole(&f, 12, 11);
    ipasir_set_terminate(f.solver, &budget, poll_budget);
    CHECK(ipasir_solve(f.solver) == 0);
    CHECK(budget < 0);
    const int shared[] = {pigeon(11, 0, 0), pigeon(11, 1, 0)};
    CHECK(solve_under(&f, shared, 2) == 20);
    CHECK(ipasir_failed(f.solver, shared[0]) && ipasir_failed(f.solver, shared[1]));
    formula_release(&f);
}

/* Learnt clauses of a satisfiable random 3-SAT formula (every clause agrees
 * with a hidden assignment) must follow from the formula. */
typedef struct {
    int clauses[64][5];
    int count, calls, tooLong;
} Learnt;

static void on_learn(void* data, int* clause) {
    Learnt* l = data;
    int k = 0;
    while (clause[k] != 0) ++k;
    ++l->calls;
    if (k > 4) {
        ++l->tooLong;
        return;
    }
    if (l->count == 64) return;
    memcpy(l->clauses[l->count++], clause, (size_t)(k + 1) * sizeof(int));
}

static void test_learn(void) {
    enum { vars = 250, clauses = 1060 };
    Formula f;
    Learnt learnt;
    unsigned seed = 12345u, hidden[vars + 1];
    formula_init(&f);
    memset(&learnt, 0, sizeof learnt);
    for (int v = 1; v <= vars; ++v) hidden[v] = (seed = seed * 1103515245u + 12345u) >> 31;
    for (int c = 0; c != clauses;) {
        int lits[3], agrees = 0;
        for (int i = 0; i != 3; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int v = 1 + (int)((seed >> 8) % vars);
            seed = seed * 1103515245u + 12345u;
            lits[i] = (seed >> 31) ? v : -v;
            agrees |= (lits[i] > 0) == (hidden[v] == 1u);
        }
        if (!agrees) continue;
        clause3(&f, lits[0], lits[1], lits[2]);
        ++c;
    }
    ipasir_set_learn(f.solver, &learnt, 4, on_learn);
    CHECK(solve_under(&f, NULL, 0) == 10);
    CHECK(learnt.count > 0);
    CHECK(learnt.tooLong == 0);
    for (int i = 0; i != learnt.count; ++i) {
        int complement[5], k = 0;
        for (; learnt.clauses[i][k] != 0; ++k) complement[k] = -learnt.clauses[i][k];
        CHECK(solve_fresh(&f, complement, k) == 20);
    }
    /* Without the callback nothing more arrives. */
    const int calls = learnt.calls;
    ipasir_set_learn(f.solver, NULL, 4, NULL);
    const int flip[] = {-1, 2};
    solve_under(&f, flip, 2);
    CHECK(learnt.calls == calls);
    formula_release(&f);
}

/* Whether the assignment of variables 1 to 10 in *bits (bit v - 1 for v)
 * makes lit true. */
static int bit_true(void* bits, int lit) {
    return ((*(unsigned*)bits >> (abs(lit) - 1)) & 1u) == (lit > 0);
}

static int brute_force(const Formula* f, const int* lits, int n) {
    for (unsigned bits = 0; bits != 1u << 10; ++bits) {
        if (satisfies(f, lits, n, bit_true, &bits)) return 10;
    }
    return 20;
}

/* Random clauses over ten variables added a few at a time, each call under
 * random assumptions: every answer and every failed set against brute force,
 * up to about as many clauses as make such formulas unsatisfiable. */
static void test_random(unsigned seed) {
    Formula f;
    formula_init(&f);
    for (int round = 0; round != 30; ++round) {
        for (int c = 0; c != 2; ++c) {
            seed = seed * 1103515245u + 12345u;
            for (int k = 3 + (int)((seed >> 16) % 2); k != 0; --k) {
                seed = seed * 1103515245u + 12345u;
                const int v = 1 + (int)((seed >> 8) % 10);
                add(&f, (seed >> 31) ? v : -v);
            }
            add(&f, 0);
        }
        int assumptions[4], failed[4], n = 0, k = 0;
        seed = seed * 1103515245u + 12345u;
        for (int i = (int)((seed >> 16) % 5); i != 0; --i) {
            seed = seed * 1103515245u + 12345u;
            const int v = 1 + (int)((seed >> 8) % 10);
            assumptions[n++] = (seed >> 31) ? v : -v;
        }
        const int r = solve_under(&f, assumptions, n);
        CHECK(r == brute_force(&f, assumptions, n));
        if (r != 20) continue;
        for (int i = 0; i != n; ++i) {
            if (ipasir_failed(f.solver, assumptions[i])) failed[k++] = assumptions[i];
        }
        CHECK(brute_force(&f, failed, k) == 20);
    }
    formula_release(&f);
}

/* Clauses added after solves, assumptions that hold for one call only,
 * contradicting assumptions, a variable known only from an assumption, and
 * the empty clause. */
static void test_sequence(void) {
    Formula f;
    formula_init(&f);
    const int notOne[] = {-1}, both[] = {3, -3}, fresh[] = {50};
    CHECK(ipasir_signature() != NULL && ipasir_signature()[0] != '\0');
    CHECK(solve_under(&f, NULL, 0) == 10);
    clause2(&f, 1, 2);
    CHECK(solve_under(&f, notOne, 1) == 10);
    CHECK(ipasir_val(f.solver, 2) == 2);
    clause2(&f, -2, 3);
    add(&f, -3);
    add(&f, 0);
    CHECK(solve_under(&f, notOne, 1) == 20);
    CHECK(ipasir_failed(f.solver, -1));
    CHECK(solve_under(&f, NULL, 0) == 10);
    CHECK(ipasir_val(f.solver, 1) == 1 && ipasir_val(f.solver, 2) == -2);
    CHECK(solve_under(&f, both, 2) == 20);
    CHECK(ipasir_failed(f.solver, 3));
    CHECK(solve_under(&f, fresh, 1) == 10);
    CHECK(ipasir_val(f.solver, 50) == 50);
    add(&f, 0);
    CHECK(solve_under(&f, NULL, 0) == 20);
    CHECK(solve_under(&f, fresh, 1) == 20);
    CHECK(!ipasir_failed(f.solver, 50));
    formula_release(&f);
}

int main(void) {
    test_sequence();
    test_counter();
    test_queens(4, 2);
    test_queens(5, 10);
    test_queens(6, 4);
    test_queens(8, 92);
    test_terminate();
    test_learn();
    for (unsigned seed = 1; seed != 31; ++seed) test_random(seed);
    printf("%s: %d failed checks\n", ipasir_signature(), failures);
    return failures == 0 ? 0 : 1;
}
