// Target and best phases and the rephase cycle: what a conflict records,
// which phase a decision takes, and what each rephase writes.

#include "solver.h"
#include "support/test_literals.h"

#include <gtest/gtest.h>

using namespace Brelt;

namespace {

// 1 -> 2 at level 1; 3 -> 4 and 2, 3, 4 conflict at level 2.
void conflictAtLevelTwo(Solver& s) {
    ASSERT_TRUE(s.addBinary(lit(-1), lit(2), false));
    ASSERT_TRUE(s.addBinary(lit(-3), lit(4), false));
    ASSERT_TRUE(s.addTernary(lit(-2), lit(-3), lit(-4), false));
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(lit(1));
    ASSERT_TRUE(s.propagate());
    s.assume(lit(3));
    ASSERT_FALSE(s.propagate());
}

std::vector<ValueRep> savedPhases(const Solver& s) {
    std::vector<ValueRep> out;
    for (Var v = 1; v <= s.numVars(); ++v) out.push_back(s.savedValue(v));
    return out;
}

} // namespace

// The trail below the conflict level is what propagated without conflict;
// decisions then take its values over the saved ones while target phases
// are in use.
TEST(TargetPhase, ConflictRecordsTheTrailBelowItsLevel) {
    const TargetPhase_t::Mode modes[] = {TargetPhase_t::no, TargetPhase_t::stable,
                                         TargetPhase_t::always};
    for (TargetPhase_t::Mode mode : modes) {
        SCOPED_TRACE(int(mode));
        Solver s;
        s.strategies.targetPhase = mode;
        s.strategies.rephaseInterval = 100;
        addVars(s, 4);
        conflictAtLevelTwo(s);
        ASSERT_TRUE(s.resolveConflict());
        const PhaseMemory& m = s.phaseMemory();
        EXPECT_EQ(m.bestLen, 2u);
        EXPECT_EQ(m.best[1], value_true);
        EXPECT_EQ(m.best[2], value_true);
        EXPECT_EQ(m.best[3], value_free);
        const bool used = mode == TargetPhase_t::always;
        EXPECT_EQ(m.targetLen, used ? 2u : 0u);
        s.undoUntil(0);
        s.setSavedValue(1, value_false);
        EXPECT_EQ(s.phaseValue(1), used ? value_true : value_false);
        EXPECT_EQ(s.phaseValue(4), s.savedValue(4));
        s.stats.modes.stable = true;
        EXPECT_EQ(s.useTargetPhase(), mode != TargetPhase_t::no);
    }
}

// best, original, best, inverted without walks; best, walk, original, best,
// walk, inverted with them. Each rephase forgets the target phases.
TEST(Rephase, FollowsTheCycle) {
    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk);
        Solver s;
        s.strategies.targetPhase = TargetPhase_t::always;
        s.strategies.rephaseInterval = 100;
        s.strategies.walkEffort = walk ? 50 : 0;
        addVars(s, 5, {5});
        conflictAtLevelTwo(s);
        ASSERT_TRUE(s.resolveConflict());
        ASSERT_EQ(s.phaseMemory().targetLen, 2u);
        const ValueRep f = value_false, t = value_true, x = value_free;
        s.undoUntil(0);
        ASSERT_EQ(savedPhases(s), (std::vector<ValueRep>{x, x, x, x, x}));
        s.rephase(); // best: 1 and 2 true, the others without a phase
        EXPECT_EQ(savedPhases(s), (std::vector<ValueRep>{t, t, x, x, x}));
        EXPECT_EQ(s.phaseMemory().targetLen, 0u);
        EXPECT_EQ(s.phaseValue(3), value_free);
        if (walk) {
            s.rephase();
            EXPECT_EQ(s.stats.walks, 1u);
        }
        s.rephase(); // original: atoms false, the body 5 true
        EXPECT_EQ(savedPhases(s), (std::vector<ValueRep>{f, f, f, f, t}));
        s.rephase(); // best, which nothing recorded since the last rephase
        EXPECT_EQ(savedPhases(s), (std::vector<ValueRep>{f, f, f, f, t}));
        if (walk) s.rephase();
        s.rephase(); // inverted
        EXPECT_EQ(savedPhases(s), (std::vector<ValueRep>{t, t, t, t, f}));
        EXPECT_EQ(s.stats.rephases, walk ? 6u : 4u);
    }
}
