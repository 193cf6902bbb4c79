// The random generator, first and random selection, the MOMS score and
// Berkmin: their rules on hand-made states, and Berkmin's search against
// brute force.

#include "clause.h"
#include "heuristics.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/test_literals.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace Brelt {
namespace {

// Adds a learnt clause over free literals (more than three, so that it is
// kept in the solver's learnt list).
void addLearnt(Solver& s, Constraint_t::Type t, std::initializer_list<int> lits) {
    LitVec c;
    for (int x : lits) c.push_back(lit(x));
    ASSERT_TRUE(ClauseCreator::createClause(s, t, c, 1));
}

// Installs h as the solver's heuristic.
BreltBerkmin* useBerkmin(Solver& s, BreltBerkmin* h) {
    s.strategies.setHeuristic(h);
    return h;
}

// Restores the process-wide generator after each test.
class RandomState : public ::testing::Test {
protected:
    void SetUp() override { saved = randSeed_g; }
    void TearDown() override { randSeed_g = saved; }
    uint32 saved = 1;
};

// ---------------------------------------------------------------------------
// Random-number generator

class Generator : public RandomState {};

TEST_F(Generator, FollowsTheLinearCongruence) {
    // x := x * 214013 + 2531011; the draw is bits 16-30 of x.
    randSeed_g = 1;
    const uint32 draws[] = {41, 18467, 6334, 26500, 19169};
    for (uint32 r : draws) EXPECT_EQ(nextRand(randSeed_g), r);
    // irand(10) = floor(r * 10 / 32768) over the same draws.
    randSeed_g = 1;
    const uint32 scaled[] = {0, 5, 1, 8, 5};
    for (uint32 r : scaled) EXPECT_EQ(irand(10), r);
}

TEST_F(Generator, SeedsGiveReproducibleDistinctSequences) {
    auto sequence = [](uint32 seed) {
        randSeed_g = seed;
        std::vector<uint32> out;
        for (int i = 0; i != 20; ++i) out.push_back(irand(1000));
        return out;
    };
    std::vector<uint32> one = sequence(1), five = sequence(5);
    EXPECT_EQ(sequence(1), one);
    EXPECT_EQ(sequence(5), five);
    EXPECT_NE(one, five);
    for (uint32 x : five) EXPECT_LT(x, 1000u);
}

// ---------------------------------------------------------------------------
// DecisionHeuristic::select and SelectFirst

TEST(SelectFirst, ReturnsTypeLiteralOfFirstFreeVariableIgnoringSavedValues) {
    Solver s;
    addVars(s, 3, {2});
    ASSERT_TRUE(s.endAddConstraints());
    s.setSavedValue(1, value_true);
    s.setSavedValue(2, value_false);
    SelectFirst h;
    EXPECT_EQ(h.doSelect(s), negLit(1)); // atom: false first, saved true ignored
    ASSERT_TRUE(s.assume(posLit(1)));
    EXPECT_EQ(h.doSelect(s), posLit(2)); // body: true first, saved false ignored
}

TEST(SelectFirst, SelectOpensALevelUntilNoVariableIsFree) {
    Solver s;
    addVars(s, 2);
    ASSERT_TRUE(addClause(s, {-1}));
    ASSERT_TRUE(s.endAddConstraints());
    SelectFirst h;
    ASSERT_TRUE(h.select(s));
    EXPECT_EQ(s.decisionLevel(), 1u);
    EXPECT_EQ(s.decision(1), negLit(2));
    EXPECT_EQ(s.stats.choices, 1u);
    EXPECT_FALSE(h.select(s));
    EXPECT_EQ(s.decisionLevel(), 1u);
    EXPECT_EQ(s.stats.choices, 1u);
}

// ---------------------------------------------------------------------------
// SelectRandom

TEST(SelectRandom, EndInitCollectsFreeVariablesInOrder) {
    Solver s;
    addVars(s, 4);
    ASSERT_TRUE(addClause(s, {2}));
    ASSERT_TRUE(s.endAddConstraints());
    SelectRandom h;
    h.cursor = 7;
    h.endInit(s);
    EXPECT_EQ(std::vector<Var>(h.vars.begin(), h.vars.end()), (std::vector<Var>{1, 3, 4}));
    EXPECT_EQ(h.cursor, 0u);
}

TEST(SelectRandom, HonoursSavedValuesElseTypeLiteral) {
    Solver s;
    addVars(s, 3, {3});
    ASSERT_TRUE(s.endAddConstraints());
    s.setSavedValue(1, value_true);
    s.setSavedValue(3, value_false);
    SelectRandom h;
    h.endInit(s);
    const Literal expected[] = {posLit(1), negLit(2), negLit(3)};
    for (Literal p : expected) {
        Literal q = h.doSelect(s);
        EXPECT_EQ(q, p);
        ASSERT_TRUE(s.assume(q));
    }
    EXPECT_EQ(h.doSelect(s), posLit(sentVar));
}

TEST(SelectRandom, CursorStaysOnReturnedVariableAndWraps) {
    Solver s;
    addVars(s, 3);
    ASSERT_TRUE(s.endAddConstraints());
    SelectRandom h;
    h.endInit(s);
    EXPECT_EQ(h.doSelect(s).var(), 1u);
    EXPECT_EQ(h.doSelect(s).var(), 1u); // still free: the same variable again
    ASSERT_TRUE(s.assume(posLit(1)));
    EXPECT_EQ(h.doSelect(s).var(), 2u);
    EXPECT_EQ(h.cursor, 1u);
    ASSERT_TRUE(s.assume(posLit(2)));
    s.undoUntil(1); // 2 is free again, the cursor is still on it
    EXPECT_EQ(h.doSelect(s).var(), 2u);
    s.undoUntil(0);
    EXPECT_EQ(h.doSelect(s).var(), 2u); // 1 is free too, but lies behind the cursor
    ASSERT_TRUE(s.assume(posLit(2)));
    ASSERT_TRUE(s.assume(posLit(3)));
    EXPECT_EQ(h.doSelect(s).var(), 1u); // wrapped around
    EXPECT_EQ(h.cursor, 0u);
}

class SelectRandomShuffle : public RandomState {};

TEST_F(SelectRandomShuffle, OneVariableStaysAndDrawsNothing) {
    SelectRandom h;
    h.vars.push_back(4);
    randSeed_g = 1;
    h.shuffle();
    EXPECT_EQ(h.vars[0], 4u);
    EXPECT_EQ(randSeed_g, 1u);
}

TEST_F(SelectRandomShuffle, TwoVariablesSwapExactlyWhenIrandYieldsZero) {
    int swapped = 0;
    for (uint32 k = 0; k != 40; ++k) {
        const uint32 seed = 1 + k * 123457u;
        SCOPED_TRACE(seed);
        // Predict irand(2) from the generator formula on a copy of the seed.
        uint32 x = seed * 214013u + 2531011u;
        bool expectSwap = ((x >> 16) & 0x7fffu) < 16384u;
        SelectRandom h;
        h.vars.push_back(1);
        h.vars.push_back(2);
        h.cursor = 1;
        randSeed_g = seed;
        h.shuffle();
        EXPECT_EQ(h.vars[0], expectSwap ? 2u : 1u);
        EXPECT_EQ(h.vars[1], expectSwap ? 1u : 2u);
        EXPECT_EQ(h.cursor, 0u);
        swapped += expectSwap;
    }
    EXPECT_GT(swapped, 0);
    EXPECT_LT(swapped, 40);
}

TEST_F(SelectRandomShuffle, ThreeVariablesFromSeedOne) {
    // i = 1: j = irand(2) = 0 (draw 41); i = 2: j = irand(3) = 1 (draw 18467).
    SelectRandom h;
    for (Var v = 1; v <= 3; ++v) h.vars.push_back(v);
    randSeed_g = 1;
    h.shuffle();
    EXPECT_EQ(std::vector<Var>(h.vars.begin(), h.vars.end()), (std::vector<Var>{2, 3, 1}));
}

// ---------------------------------------------------------------------------
// momsScore

TEST(MomsScore, WatchCountsWithoutBinaryClauses) {
    Solver s;
    addVars(s, 6);
    // Each ternary clause watches the complement of each of its literals.
    ASSERT_TRUE(s.addTernary(posLit(1), posLit(2), posLit(3), false));
    ASSERT_TRUE(s.addTernary(posLit(1), posLit(4), posLit(5), false));
    ASSERT_TRUE(s.addTernary(negLit(4), posLit(2), posLit(5), false));
    ASSERT_TRUE(s.endAddConstraints());
    const std::pair<Var, uint32> cases[] = {
        {6, 0},                // no watches at all
        {1, 2},                // watches on one literal only: no product term
        {3, 1},                //
        {4, 1 * 1 * 1024 + 2}, // one watch on each literal
        {2, 0 * 1024 + 2},     //
    };
    for (auto [v, score] : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(momsScore(s, v), score);
    }
}

TEST(MomsScore, BinaryImplicationsOnceBinaryClausesExist) {
    Solver s;
    addVars(s, 6);
    ASSERT_TRUE(s.addBinary(posLit(1), posLit(2), false));
    ASSERT_TRUE(s.addBinary(negLit(1), posLit(3), false));
    ASSERT_TRUE(s.addBinary(negLit(1), posLit(4), false));
    // Watches that are not binary implications no longer count.
    ASSERT_TRUE(s.addTernary(posLit(1), posLit(5), posLit(6), false));
    ASSERT_TRUE(s.endAddConstraints());
    // 1 implies 3 and 4, -1 implies 2.
    EXPECT_EQ(momsScore(s, 1), 2u * 1u * 1024u + 2u + 1u);
    // -2 implies 1, 2 implies nothing.
    EXPECT_EQ(momsScore(s, 2), 1u);
    EXPECT_EQ(momsScore(s, 5), 0u);
}

// ---------------------------------------------------------------------------
// Berkmin: phases

// 60 variables; every variable occurs in two ternary clauses of each sign, so
// every MOMS score exceeds 1; variable 7 occurs in two more clauses.
void addMomsProblem(Solver& s) {
    addVars(s, 60);
    for (int v = 1; v <= 58; ++v) {
        ASSERT_TRUE(s.addTernary(lit(v), lit(v + 1), lit(v + 2), false));
        ASSERT_TRUE(s.addTernary(lit(-v), lit(-(v + 1)), lit(-(v + 2)), false));
    }
    ASSERT_TRUE(s.addTernary(lit(7), lit(20), lit(40), false));
    ASSERT_TRUE(s.addTernary(lit(-7), lit(-21), lit(-41), false));
}

TEST(Berkmin, MomsPhaseEndsAfterFiftyDecisions) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin());
    addMomsProblem(s);
    ASSERT_TRUE(s.endAddConstraints());
    EXPECT_FALSE(h->inActivityMode());
    Literal first = h->doSelect(s);
    EXPECT_EQ(first.var(), 7u); // highest score
    ASSERT_TRUE(s.assume(first));
    for (int i = 2; i != 50; ++i) ASSERT_TRUE(h->select(s));
    EXPECT_FALSE(h->inActivityMode());
    ASSERT_TRUE(h->select(s));
    EXPECT_TRUE(h->inActivityMode());
    s.undoUntil(0);
    EXPECT_TRUE(h->inActivityMode()); // for good
}

TEST(Berkmin, NoMomsPhaseFromTenThousandFreeVariables) {
    for (uint32 n : {9999u, 10000u}) {
        SCOPED_TRACE(n);
        Solver s;
        BreltBerkmin* h = useBerkmin(s, new BreltBerkmin());
        addVars(s, n);
        ASSERT_TRUE(s.endAddConstraints());
        EXPECT_EQ(h->inActivityMode(), n == 10000u);
    }
}

TEST(Berkmin, MomsPhaseEndsAtOnceWhenTheBestScoreIsAtMostOne) {
    // A single ternary clause: best score 1. No clause at all: best score 0.
    for (bool withClause : {true, false}) {
        SCOPED_TRACE(withClause);
        Solver s;
        BreltBerkmin* h = useBerkmin(s, new BreltBerkmin());
        addVars(s, 5);
        if (withClause) {
            ASSERT_TRUE(s.addTernary(posLit(3), posLit(4), posLit(5), false));
        }
        ASSERT_TRUE(s.endAddConstraints());
        EXPECT_FALSE(h->inActivityMode());
        ASSERT_TRUE(h->select(s));
        EXPECT_EQ(s.decision(1).var(), withClause ? 3u : 1u);
        EXPECT_TRUE(h->inActivityMode());
    }
}

TEST(Berkmin, ActivityModeWithoutMomsOrAfterTheFirstConflictNogood) {
    Solver s;
    BreltBerkmin* noMoms = useBerkmin(s, new BreltBerkmin(0, true, false, false));
    addMomsProblem(s);
    ASSERT_TRUE(s.endAddConstraints());
    EXPECT_TRUE(noMoms->inActivityMode());

    Solver t;
    BreltBerkmin* h = useBerkmin(t, new BreltBerkmin());
    addMomsProblem(t);
    ASSERT_TRUE(t.endAddConstraints());
    addLearnt(t, Constraint_t::typeLoop, {1, 2, 3, 4});
    EXPECT_FALSE(h->inActivityMode());
    addLearnt(t, Constraint_t::typeConflict, {5, 6, 7, 8});
    EXPECT_TRUE(h->inActivityMode());
}

// ---------------------------------------------------------------------------
// Berkmin: open nogoods

bool inClause(Literal p, std::initializer_list<int> lits) {
    for (int x : lits) {
        if (lit(x) == p) return true;
    }
    return false;
}

TEST(Berkmin, DecidesOnTheMostRecentOpenConflictNogood) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin());
    addVars(s, 12);
    ASSERT_TRUE(s.endAddConstraints());
    addLearnt(s, Constraint_t::typeConflict, {7, -8, 9, 10});
    addLearnt(s, Constraint_t::typeConflict, {3, 4, -5, 6});
    Literal p = h->doSelect(s);
    // The literal chosen satisfies the nogood's clause (its occurrence sign).
    EXPECT_TRUE(inClause(p, {3, 4, -5, 6})) << p.var();
    ASSERT_TRUE(s.assume(p));
    ASSERT_TRUE(s.propagate());
    p = h->doSelect(s);
    EXPECT_TRUE(inClause(p, {7, -8, 9, 10})) << p.var();
    ASSERT_TRUE(s.assume(p));
    ASSERT_TRUE(s.propagate());
    // No open nogood left: the most active free variable, all equal, the smallest.
    EXPECT_EQ(h->doSelect(s).var(), 1u);
    // A backtrack reopens the nogoods and restarts the scan from the newest.
    s.undoUntil(0);
    EXPECT_TRUE(inClause(h->doSelect(s), {3, 4, -5, 6}));
}

TEST(Berkmin, MaxNogoodsBoundsTheScanPerDecision) {
    // With berk-max 1 only the newest nogood below the previous scan
    // position is examined: the satisfied one, so the first decision falls
    // back to activity; the next one continues the scan and finds the open one.
    for (uint32 maxNogoods : {0u, 1u}) {
        SCOPED_TRACE(maxNogoods);
        Solver s;
        BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(maxNogoods, true, true, false));
        addVars(s, 12);
        ASSERT_TRUE(s.endAddConstraints());
        addLearnt(s, Constraint_t::typeConflict, {7, 8, 9, 10});
        addLearnt(s, Constraint_t::typeConflict, {3, 4, 5, 6});
        ASSERT_TRUE(s.assume(posLit(3)));
        ASSERT_TRUE(s.propagate());
        Literal p = h->doSelect(s);
        if (maxNogoods == 1) {
            EXPECT_EQ(p, negLit(1));
            ASSERT_TRUE(s.assume(p));
            p = h->doSelect(s);
        }
        EXPECT_TRUE(inClause(p, {7, 8, 9, 10})) << p.var();
    }
}

TEST(Berkmin, OpenLoopNogoodsAreAFallbackOnly) {
    struct Case {
        bool loops;
        bool conflictOpen; // the older conflict nogood {7, 8, 9, 10}
        int expected;      // 0: a literal of the loop nogood {3, 4, 5, 6}
    };
    const Case cases[] = {{true, false, 0}, {false, false, 1}, {true, true, 7}, {false, true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.loops << c.conflictOpen);
        Solver s;
        BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, c.loops, true, false));
        addVars(s, 12);
        ASSERT_TRUE(s.endAddConstraints());
        addLearnt(s, Constraint_t::typeConflict, {7, 8, 9, 10});
        addLearnt(s, Constraint_t::typeLoop, {3, 4, 5, 6});
        if (!c.conflictOpen) {
            ASSERT_TRUE(s.assume(posLit(10)));
            ASSERT_TRUE(s.propagate());
        }
        Literal p = h->doSelect(s);
        if (c.expected == 0) {
            EXPECT_TRUE(inClause(p, {3, 4, 5, 6})) << p.var();
        } else if (c.expected == 1) {
            EXPECT_EQ(p.var(), 1u);
        } else {
            EXPECT_TRUE(inClause(p, {7, 8, 9, 10})) << p.var();
        }
        if (c.loops && !c.conflictOpen) {
            // Without a backtrack the open loop nogood is found again.
            ASSERT_TRUE(s.assume(negLit(1)));
            EXPECT_TRUE(inClause(h->doSelect(s), {3, 4, 5, 6}));
        }
    }
}

// ---------------------------------------------------------------------------
// Berkmin: selectRange

TEST(Berkmin, SelectRangePrefersActivityThenMoms) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin());
    addVars(s, 8);
    ASSERT_TRUE(s.addTernary(posLit(5), posLit(6), posLit(8), false));
    ASSERT_TRUE(s.addTernary(negLit(6), posLit(7), posLit(8), false));
    ASSERT_TRUE(s.endAddConstraints());
    const Literal range[] = {posLit(1), posLit(5), negLit(6), posLit(7)};
    // Activities equal (0): the highest MOMS score wins (6 has watches on both signs).
    for (int i = 0; i != 20; ++i) EXPECT_EQ(h->selectRange(s, range, range + 4), negLit(6));
    LitVec reason;
    reason.push_back(negLit(7));
    h->updateReason(s, reason, posLit(sentVar));
    EXPECT_EQ(h->decayedActivity(7), 1u);
    for (int i = 0; i != 20; ++i) EXPECT_EQ(h->selectRange(s, range, range + 4), posLit(7));
}

TEST(Berkmin, SelectRangeTieBreakKeepsTheFirstFiveCandidates) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin());
    addVars(s, 11);
    // Variables 2 to 9 have MOMS score 1, variable 1 has 0: the tie starts
    // over at variable 2 and then holds 2 to 6.
    for (Var v = 2; v <= 9; ++v)
        ASSERT_TRUE(s.addTernary(posLit(v), posLit(10), posLit(11), false));
    ASSERT_TRUE(s.endAddConstraints());
    LitVec range;
    for (Var v = 1; v <= 9; ++v) range.push_back(Literal(v, v % 2 == 0));
    const uint32 before = randSeed_g;
    std::set<Var> picked;
    for (int i = 0; i != 300; ++i) {
        Literal p = h->selectRange(s, range.begin(), range.end());
        EXPECT_EQ(p, range[p.var() - 1]);
        picked.insert(p.var());
    }
    EXPECT_EQ(picked, (std::set<Var>{2, 3, 4, 5, 6}));
    EXPECT_EQ(randSeed_g, before); // the tie-break has its own generator
}

// ---------------------------------------------------------------------------
// Berkmin: Huang scoring

TEST(Berkmin, HuangOverridesSavedValueOnlyBeyondBalance32) {
    struct Case {
        ValueRep saved;
        int occurrence; // literal counted repeatedly against the saved value
        int count;
        Literal expected;
    };
    const Case cases[] = {
        {value_true, -1, 33, negLit(1)},
        {value_true, -1, 32, posLit(1)},
        {value_false, 1, 33, posLit(1)},
        {value_false, 1, 32, negLit(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.saved) << " " << c.count);
        Solver s;
        BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, false, true));
        addVars(s, 3);
        const Literal p = lit(c.occurrence);
        for (int i = 0; i != c.count; ++i) h->newConstraint(s, &p, 1, Constraint_t::typeStatic);
        s.setSavedValue(1, c.saved);
        ASSERT_TRUE(s.endAddConstraints());
        EXPECT_EQ(h->occurrenceBalance(1), c.occurrence * c.count);
        EXPECT_EQ(h->decayedActivity(1), uint32(c.count));
        EXPECT_EQ(h->doSelect(s), c.expected);
    }
}

TEST(Berkmin, HuangInitializesMissingSavedValuesFromOccurrences) {
    // Balances: 1: +3, 2: -2, 3: +2, 4: +1, 5 and 6: +1.
    // Activities: 1: 3, 2: 4, 3: 4, 4: 3, 5 and 6: 1.
    for (bool moms : {false, true}) {
        SCOPED_TRACE(moms);
        Solver s;
        BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, moms, true));
        addVars(s, 6);
        ASSERT_TRUE(addClause(s, {1, -2, 3, 4}));
        ASSERT_TRUE(addClause(s, {1, -2, -3, 4}));
        ASSERT_TRUE(addClause(s, {-4, 1, 2, 3}));
        ASSERT_TRUE(addClause(s, {-2, 3, 5, 6}));
        s.setSavedValue(4, value_false);
        ASSERT_TRUE(s.endAddConstraints());
        const ValueRep saved[] = {value_true, value_false, value_true, value_false /* kept */,
                                  value_true, value_true};
        for (Var v = 1; v <= 6; ++v) EXPECT_EQ(s.savedValue(v), saved[v - 1]) << v;
        if (moms) {
            // The MOMS phase starts from fresh scores.
            EXPECT_FALSE(h->inActivityMode());
            for (Var v = 1; v <= 6; ++v) {
                EXPECT_EQ(h->decayedActivity(v), 0u);
                EXPECT_EQ(h->occurrenceBalance(v), 0);
            }
        } else {
            // The occurrences seed the activity order: 2 and 3 tie, 2 is smaller.
            EXPECT_EQ(h->decayedActivity(2), 4u);
            EXPECT_EQ(h->doSelect(s), negLit(2));
        }
    }
}

TEST(Berkmin, CountsStaticConstraintsInHuangModeAndLearntOnesOtherwise) {
    for (bool huang : {false, true}) {
        SCOPED_TRACE(huang);
        Solver s;
        BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, false, huang));
        addVars(s, 8);
        ASSERT_TRUE(addClause(s, {1, 2, -3, 4}));
        ASSERT_TRUE(s.endAddConstraints());
        addLearnt(s, Constraint_t::typeConflict, {-1, 5, 6, 7});
        EXPECT_EQ(h->occurrenceBalance(1), huang ? 1 : -1);
        EXPECT_EQ(h->decayedActivity(1), huang ? 1u : 0u);
        // Resolution raises activity; only Huang mode counts occurrences there.
        LitVec reason;
        reason.push_back(negLit(8));
        h->updateReason(s, reason, posLit(sentVar));
        EXPECT_EQ(h->decayedActivity(8), 1u);
        EXPECT_EQ(h->occurrenceBalance(8), huang ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Berkmin: decay

TEST(Berkmin, ActivityHalvesPerDecayStepAndVanishesAfterSixteen) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, false, true));
    addVars(s, 3);
    ASSERT_TRUE(s.endAddConstraints());
    LitVec reason;
    reason.push_back(negLit(2));
    for (int i = 0; i != 65535; ++i) h->updateReason(s, reason, posLit(sentVar));
    EXPECT_EQ(h->decayedActivity(2), 65535u);
    // In Huang mode one decay step happens whenever the next choice number is
    // a multiple of 128.
    s.stats.choices = 5;
    h->doSelect(s);
    EXPECT_EQ(h->decayCounter(), 0u);
    for (uint32 step = 1; step <= 16; ++step) {
        s.stats.choices = 128 * step - 1;
        h->doSelect(s);
        EXPECT_EQ(h->decayCounter(), step);
        EXPECT_EQ(h->decayedActivity(2), 65535u >> step);
        EXPECT_EQ(h->occurrenceBalance(2), int32(65535 >> step));
    }
    EXPECT_EQ(h->decayedActivity(2), 0u);
}

TEST(Berkmin, DecayCounterResetsAt65534) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, false, false));
    addVars(s, 3);
    ASSERT_TRUE(s.endAddConstraints());
    LitVec reason;
    reason.push_back(negLit(2));
    // Without Huang mode two decay steps happen every 512 choices.
    s.stats.choices = 511;
    while (h->decayCounter() != 65532u) h->doSelect(s);
    for (int i = 0; i != 100; ++i) h->updateReason(s, reason, posLit(sentVar));
    h->doSelect(s);
    EXPECT_EQ(h->decayCounter(), 0u);
    EXPECT_EQ(h->decayedActivity(2), 100u >> 2);
    h->doSelect(s);
    EXPECT_EQ(h->decayCounter(), 2u);
    EXPECT_EQ(h->decayedActivity(2), 100u >> 4);
    s.stats.choices = 100; // no decay step
    h->doSelect(s);
    EXPECT_EQ(h->decayCounter(), 2u);
}

// ---------------------------------------------------------------------------
// Berkmin: activity order and its cache

TEST(Berkmin, ActivityDecisionsFollowDecayedActivityThenIndex) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, false, false));
    addVars(s, 30);
    ASSERT_TRUE(s.endAddConstraints());
    // Resolution raises the reason literals and the implied literal.
    LitVec reason;
    reason.push_back(posLit(20));
    h->updateReason(s, reason, negLit(9));
    reason[0] = posLit(25);
    h->updateReason(s, reason, negLit(9));
    const Var expected[] = {9, 20, 25, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
    for (Var v : expected) {
        ASSERT_TRUE(h->select(s));
        EXPECT_EQ(s.decision(s.decisionLevel()).var(), v);
    }
}

TEST(Berkmin, SignFromSavedValueThenImplicationsThenOccurrences) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, false, false));
    addVars(s, 6);
    ASSERT_TRUE(s.addBinary(negLit(5), posLit(6), false)); // 5 implies 6
    ASSERT_TRUE(s.endAddConstraints());
    LitVec reason;
    reason.push_back(negLit(5));
    h->updateReason(s, reason, posLit(sentVar)); // 5 is the most active
    addLearnt(s, Constraint_t::typeConflict, {1, 2, 3, 4});
    s.setSavedValue(2, value_false);
    ASSERT_TRUE(s.assume(posLit(4))); // the nogood is satisfied
    ASSERT_TRUE(s.propagate());
    const Literal expected[] = {
        posLit(5), // more implications than its complement
        posLit(1), // no implications either way: positive occurrence balance
        negLit(2), // saved value, against the occurrence balance
        posLit(3), // positive occurrence balance
    };
    for (Literal p : expected) {
        Literal q = h->doSelect(s);
        EXPECT_EQ(q, p);
        ASSERT_TRUE(s.assume(q));
        ASSERT_TRUE(s.propagate());
    }
}

TEST(Berkmin, CacheLimitDoublesWhenUsedUpAndHalvesAfterEarlyBacktracks) {
    Solver s;
    BreltBerkmin* h = useBerkmin(s, new BreltBerkmin(0, true, false, false));
    addVars(s, 120);
    ASSERT_TRUE(s.endAddConstraints());
    EXPECT_EQ(h->currentCacheLimit(), 5u);
    for (int i = 0; i != 5; ++i) ASSERT_TRUE(h->select(s));
    EXPECT_EQ(h->currentCacheLimit(), 5u); // the first fill does not count
    ASSERT_TRUE(h->select(s));             // used up, 5 < 115 / 10
    EXPECT_EQ(h->currentCacheLimit(), 10u);
    for (int i = 0; i != 10; ++i) ASSERT_TRUE(h->select(s)); // used up, 10 < 105 / 10 fails
    EXPECT_EQ(h->currentCacheLimit(), 10u);
    s.undoUntil(0); // 16 decisions: not fewer than a third of 10
    EXPECT_EQ(h->currentCacheLimit(), 10u);
    for (int i = 0; i != 4; ++i) ASSERT_TRUE(h->select(s));
    s.undoUntil(0); // 10 > 3 * 4 fails
    EXPECT_EQ(h->currentCacheLimit(), 10u);
    for (int i = 0; i != 3; ++i) ASSERT_TRUE(h->select(s));
    s.undoUntil(0); // 10 > 3 * 3
    EXPECT_EQ(h->currentCacheLimit(), 5u);
    ASSERT_TRUE(h->select(s));
    s.undoUntil(0); // never below 5
    EXPECT_EQ(h->currentCacheLimit(), 5u);
}

// ---------------------------------------------------------------------------
// Search with Berkmin against brute force

typedef std::vector<std::vector<int>> Cnf;

bool satisfies(const Cnf& cnf, const std::vector<bool>& model) {
    for (const auto& c : cnf) {
        bool sat = false;
        for (int x : c) sat = sat || model[std::abs(x)] == (x > 0);
        if (!sat) return false;
    }
    return true;
}

struct SearchConfig {
    uint32 maxNogoods;
    bool loops, moms, huang;
    double randFreq;
    int saveProgress;
};

// Decides cnf with Berkmin; on a model, returns true and fills model.
bool solveCnf(const SearchConfig& cfg, uint32 numVars, const Cnf& cnf, std::vector<bool>& model) {
    Solver s;
    useBerkmin(s, new BreltBerkmin(cfg.maxNogoods, cfg.loops, cfg.moms, cfg.huang));
    s.strategies.saveProgress = cfg.saveProgress;
    for (uint32 v = 0; v != numVars; ++v) s.addVar(Var_t::atomVar);
    s.startAddConstraints();
    bool ok = true;
    ClauseCreator cc(&s);
    for (const auto& c : cnf) {
        cc.start();
        for (int x : c) cc.add(lit(x));
        ok = ok && cc.end();
    }
    ok = ok && s.endAddConstraints();
    if (!ok) return false;
    ValueRep r = value_free;
    for (uint64 budget = 10; r == value_free; budget += budget / 2) {
        r = s.search(budget, 20, cfg.randFreq, false);
    }
    if (r != value_true) return false;
    model.assign(numVars + 1, false);
    for (Var v = 1; v <= numVars; ++v) {
        EXPECT_NE(s.value(v), value_free) << v;
        model[v] = s.value(v) == value_true;
    }
    return true;
}

Cnf pigeonhole(int pigeons, int holes) {
    auto x = [holes](int p, int h) { return p * holes + h + 1; };
    Cnf cnf;
    for (int p = 0; p != pigeons; ++p) {
        std::vector<int> c;
        for (int h = 0; h != holes; ++h) c.push_back(x(p, h));
        cnf.push_back(c);
    }
    for (int h = 0; h != holes; ++h) {
        for (int p = 0; p != pigeons; ++p) {
            for (int q = p + 1; q != pigeons; ++q) cnf.push_back({-x(p, h), -x(q, h)});
        }
    }
    return cnf;
}

// Random clauses over distinct variables near the satisfiability threshold,
// so that both answers occur: k-SAT with k fixed, or (k = 0) sizes 1 to 5,
// mostly 3.
Cnf randomCnf(std::mt19937& rng, uint32 numVars, int k, uint32 numClauses) {
    const int mixed[20] = {1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5};
    std::uniform_int_distribution<uint32> varDist(1, numVars);
    Cnf cnf;
    for (uint32 i = 0; i != numClauses; ++i) {
        int size = std::min<int>(k != 0 ? k : mixed[rng() % 20], int(numVars));
        std::vector<int> c;
        while (int(c.size()) != size) {
            int v = int(varDist(rng));
            bool dup = false;
            for (int x : c) dup = dup || std::abs(x) == v;
            if (!dup) c.push_back(rng() & 1 ? v : -v);
        }
        cnf.push_back(c);
    }
    return cnf;
}

class BerkminSearch : public RandomState {};

TEST_F(BerkminSearch, AgreesWithBruteForceAndModelsSatisfyTheClauses) {
    const SearchConfig configs[] = {
        {0, true, true, false, 0.0, 0},  // defaults
        {1, true, true, false, 0.0, 1},  // berk-max 1, progress saving
        {0, false, false, true, 0.0, 0}, // Huang without MOMS
        {3, true, true, true, 0.1, 1},   // with random decisions
    };
    struct Instance {
        uint32 numVars;
        Cnf cnf;
    };
    std::vector<Instance> instances = {{12, pigeonhole(4, 3)},
                                       {20, pigeonhole(5, 4)},
                                       {9, pigeonhole(3, 3)},
                                       {16, pigeonhole(4, 4)}};
    std::mt19937 rng(20240611u);
    for (uint32 i = 0; i != 300; ++i) {
        uint32 n = 5 + i % 16;
        switch (i % 3) {
        case 0:
            instances.push_back({n, randomCnf(rng, n, 3, n * 43 / 10)});
            break;
        case 1:
            instances.push_back({n, randomCnf(rng, n, 4, n * 98 / 10)});
            break;
        default:
            instances.push_back({n, randomCnf(rng, n, 0, n * 4)});
            break;
        }
    }
    int sat = 0, unsat = 0;
    randSeed_g = 1;
    for (size_t i = 0; i != instances.size(); ++i) {
        const Instance& in = instances[i];
        bool expected = oracle::bruteForceSat(in.cnf, static_cast<int>(in.numVars));
        (expected ? sat : unsat) += 1;
        for (size_t k = 0; k != std::size(configs); ++k) {
            SCOPED_TRACE(::testing::Message() << "instance " << i << " config " << k);
            std::vector<bool> model;
            bool found = solveCnf(configs[k], in.numVars, in.cnf, model);
            ASSERT_EQ(found, expected);
            if (found) {
                ASSERT_TRUE(satisfies(in.cnf, model));
            }
        }
    }
    EXPECT_GT(sat, 60);
    EXPECT_GT(unsat, 60);
}

} // namespace
} // namespace Brelt
