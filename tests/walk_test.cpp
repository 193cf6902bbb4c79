// The local-search walk: it finds models from a bad start, keeps to its
// budget, stops on request, and declines constraints other than clauses.

#include "interrupt.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/test_literals.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace Brelt;

namespace {

// A formula of clauses of 3 to 5 distinct variables that all-true
// satisfies: a clause of negative literals only gets its first one flipped.
oracle::Cnf plantedAllTrue(int vars, int clauses, uint64_t seed) {
    oracle::Rng rng(seed);
    oracle::Cnf f;
    for (int c = 0; c != clauses; ++c) {
        std::vector<int> cl;
        bool positive = false;
        for (int n = rng.range(3, 5); n != 0;) {
            const int v = rng.range(1, vars);
            if (std::find(cl.begin(), cl.end(), v) != cl.end() ||
                std::find(cl.begin(), cl.end(), -v) != cl.end()) {
                continue;
            }
            const int x = rng.range(0, 2) == 0 ? v : -v;
            positive |= x > 0;
            cl.push_back(x);
            --n;
        }
        if (!positive) cl[0] = -cl[0];
        f.push_back(cl);
    }
    return f;
}

std::vector<bool> savedModel(const Solver& s) {
    std::vector<bool> m(s.numVars() + 1, false);
    for (Var v = 1; v <= s.numVars(); ++v) m[v] = s.savedValue(v) == value_true;
    return m;
}

uint64_t literalCount(const oracle::Cnf& f) {
    uint64_t n = 0;
    for (const auto& cl : f) n += cl.size();
    return n;
}

// A problem constraint that is no clause; it never propagates.
class InertConstraint : public Constraint {
public:
    PropResult propagate(const Literal&, uint32&, Solver&) override {
        return PropResult(true, true);
    }
    void reason(const Literal&, LitVec&) override {}
    Constraint_t::Type type() const override { return Constraint_t::typeStatic; }
};

} // namespace

TEST(Walk, FindsAModelFromTheWorstStart) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const int vars = 60;
        const oracle::Cnf f = plantedAllTrue(vars, 260, seed);
        Solver s;
        ASSERT_TRUE(oracle::load(s, f, vars));
        ASSERT_TRUE(s.endAddConstraints());
        ASSERT_EQ(s.numAssignedVars(), 0u);
        for (Var v = 1; v <= s.numVars(); ++v) s.setSavedValue(v, value_false);
        ASSERT_FALSE(oracle::satisfies(f, savedModel(s)));
        Solver::WalkResult r;
        ASSERT_TRUE(s.walkPhases(1000, r));
        EXPECT_EQ(r.unsatisfied, 0u);
        EXPECT_TRUE(oracle::satisfies(f, savedModel(s)));
        EXPECT_EQ(s.numAssignedVars(), 0u); // the walk assigns nothing
    }
}

// On a refutable formula the walk never ends early: it spends its budget,
// effort ticks per literal or the cap if that is less, and stops within one
// step of it.
TEST(Walk, SpendsItsBudgetAndNoMore) {
    const oracle::Cnf f = oracle::pigeonhole(5, 4);
    const uint64_t lits = literalCount(f);
    struct Case {
        uint32 effort;
        uint64_t cap, limit;
    };
    const Case kCases[] = {{1, UINT64_MAX, lits},
                           {4, UINT64_MAX, 4 * lits},
                           {32, UINT64_MAX, 32 * lits},
                           {32, 3 * lits, 3 * lits}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.effort << " " << c.cap);
        Solver s;
        ASSERT_TRUE(oracle::load(s, f, 20));
        ASSERT_TRUE(s.endAddConstraints());
        Solver::WalkResult r;
        ASSERT_TRUE(s.walkPhases(c.effort, r, c.cap));
        EXPECT_EQ(r.limit, c.limit);
        EXPECT_GE(r.ticks, r.limit);
        EXPECT_LE(r.ticks, r.limit + 2 * lits);
        EXPECT_GE(r.unsatisfied, 1u);
    }
}

// A stop request, by the interrupt flag or by the solver's stop callback,
// ends a walk within a few flips, long before its budget; the phases it
// proposes are still those of its best assignment so far.
TEST(Walk, StopsWhenAStopIsRequested) {
    const oracle::Cnf f = oracle::pigeonhole(5, 4);
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "interrupt flag" : "stop callback");
        Solver s;
        ASSERT_TRUE(oracle::load(s, f, 20));
        ASSERT_TRUE(s.endAddConstraints());
        struct Withdraw {
            ~Withdraw() { interruptFlag_g = 0; } // for the other tests
        } withdraw;
        if (flag) {
            requestInterrupt();
        } else {
            s.setStopPoll([](void*) { return 1; }, nullptr);
        }
        Solver::WalkResult r;
        ASSERT_TRUE(s.walkPhases(100000, r));
        EXPECT_LT(r.ticks, r.limit / 100);
        EXPECT_GE(r.unsatisfied, 1u);
    }
}

// A literal fixed at level 0 is never flipped, although flipping it would
// satisfy both clauses at once: the walk works on 2 v 3 and -2 v -3.
TEST(Walk, KeepsLevelZeroAndDeclinesOtherConstraints) {
    Solver s;
    addVars(s, 3);
    ASSERT_TRUE(s.addUnary(lit(-1)));
    ASSERT_TRUE(s.addTernary(lit(1), lit(2), lit(3), false));
    ASSERT_TRUE(s.addTernary(lit(1), lit(-2), lit(-3), false));
    ASSERT_TRUE(s.endAddConstraints());
    ASSERT_EQ(s.numAssignedVars(), 1u);
    for (Var v = 1; v <= 3; ++v) s.setSavedValue(v, value_false);
    Solver::WalkResult r;
    ASSERT_TRUE(s.walkPhases(100, r));
    EXPECT_EQ(r.unsatisfied, 0u);
    EXPECT_NE(s.savedValue(2), s.savedValue(3));
    EXPECT_EQ(s.savedValue(1), value_false);

    s.addConstraint(new InertConstraint());
    s.setSavedValue(2, value_false);
    EXPECT_FALSE(s.walkPhases(100, r));
    EXPECT_EQ(s.savedValue(2), value_false);
}
