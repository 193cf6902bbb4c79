// Clauses and conflict analysis: how a clause is filtered and watched,
// propagation and watch replacement, contraction of long learnt clauses, and
// first-UIP learning with minimization.

#include "clause.h"
#include "solver.h"
#include "support/test_literals.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace Brelt;

TEST(ClauseCreator, FiltersTopLevelLiterals) {
    Solver s;
    addVars(s, 4);
    s.addUnary(posLit(1));
    ASSERT_TRUE(s.propagate());
    ClauseCreator cc(&s);
    cc.start().add(lit(-1)).add(lit(2)).add(lit(3));
    EXPECT_EQ(asSet(cc.lits()), (std::set<int>{2, 3}));
    EXPECT_FALSE(cc.satisfied());
    cc.start().add(lit(2)).add(lit(1)).add(lit(4));
    EXPECT_TRUE(cc.satisfied());
    const uint32 before = s.numConstraints();
    EXPECT_TRUE(cc.end());
    EXPECT_EQ(s.numConstraints(), before);
}

TEST(ClauseCreator, SimplifyRemovesDuplicatesAndDetectsTautologies) {
    Solver s;
    addVars(s, 3);
    ClauseCreator cc(&s);
    cc.start().add(lit(1)).add(lit(2)).add(lit(1));
    cc.simplify();
    EXPECT_EQ(asSet(cc.lits()), (std::set<int>{1, 2}));
    EXPECT_EQ(cc.size(), 2u);
    EXPECT_FALSE(cc.satisfied());
    cc.start().add(lit(1)).add(lit(-1)).add(lit(2));
    cc.simplify();
    EXPECT_TRUE(cc.satisfied());
    for (Var v = 1; v <= 3; ++v) EXPECT_FALSE(s.seen(v)); // marks are cleared again
}

TEST(ClauseCreator, LearntWatchChoice) {
    Solver s;
    addVars(s, 5);
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(posLit(1));
    s.assume(posLit(2));
    s.assume(posLit(3));
    // Position 0 gets the free literal, the second watch the false literal
    // of the highest level.
    ClauseCreator cc(&s);
    cc.start(Constraint_t::typeConflict).add(lit(-1)).add(lit(-3)).add(lit(4)).add(lit(-2));
    EXPECT_EQ(cc[0], lit(4));
    EXPECT_EQ(cc[cc.secondWatch()], lit(-3));
    cc.startAsserting(Constraint_t::typeConflict, lit(5)).add(lit(-1)).add(lit(-3)).add(lit(-2));
    EXPECT_EQ(cc[0], lit(5));
    EXPECT_EQ(cc[cc.secondWatch()], lit(-3));
}

TEST(ClauseCreator, EmptyClauseIsAnUnresolvableConflict) {
    Solver s;
    addVars(s, 1);
    EXPECT_FALSE(ClauseCreator::createClause(s, Constraint_t::typeStatic, LitVec()));
    ASSERT_EQ(s.conflict().size(), 1u);
    EXPECT_EQ(s.conflict()[0], posLit(0));
}

TEST(ClauseCreator, StaticWatchesPreferLiteralsWithFewWatches) {
    Solver s;
    addVars(s, 6);
    // ~1, ~2 and ~6 have two watches each, ~3 and ~4 none: those win.
    s.addBinary(lit(1), lit(2), false);
    s.addBinary(lit(1), lit(6), false);
    s.addBinary(lit(2), lit(6), false);
    Constraint* c;
    ASSERT_TRUE(
        ClauseCreator::createClause(s, Constraint_t::typeStatic, lits({1, 2, 3, 4, 6}), 0, &c));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(s.hasWatch(lit(-3), c));
    EXPECT_TRUE(s.hasWatch(lit(-4), c));
    EXPECT_FALSE(s.hasWatch(lit(-1), c));
}

TEST(ClauseWatches, UnitConflictAndReplacement) {
    Solver s;
    addVars(s, 5);
    Constraint* c;
    ASSERT_TRUE(
        ClauseCreator::createClause(s, Constraint_t::typeStatic, lits({1, 2, 3, 4}), 0, &c));
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(lit(-1));
    s.assume(lit(-4));
    ASSERT_TRUE(s.propagate());
    EXPECT_EQ(s.value(2), value_free);
    s.assume(lit(-3));
    ASSERT_TRUE(s.propagate());
    EXPECT_TRUE(s.isTrue(lit(2)));
    EXPECT_EQ(s.reason(2).constraint(), c);
    LitVec r;
    c->reason(lit(2), r);
    EXPECT_EQ(asSet(r), (std::set<int>{-1, -3, -4}));
    EXPECT_TRUE(static_cast<Clause*>(c)->locked(s));
    // All literals false: a conflict over the whole clause.
    s.undoUntil(0);
    s.assume(lit(-2));
    s.assume(lit(-1));
    s.assume(lit(-3));
    ASSERT_TRUE(s.propagate());
    EXPECT_TRUE(s.isTrue(lit(4)));
    s.undoUntil(2);
    s.assume(lit(-4));
    s.force(lit(-3), Antecedent());
    EXPECT_FALSE(s.propagate());
    EXPECT_EQ(asSet(s.conflict()), (std::set<int>{-1, -2, -3, -4}));
}

// A watch skips its clause while the clause is satisfied; once the
// satisfying literal is undone, the clause must propagate again.
TEST(ClauseWatches, SatisfiedClausePropagatesAgainAfterUndo) {
    for (int keep = 1; keep <= 4; ++keep) {
        SCOPED_TRACE(keep);
        Solver s;
        addVars(s, 4);
        Constraint* c;
        ASSERT_TRUE(
            ClauseCreator::createClause(s, Constraint_t::typeStatic, lits({1, 2, 3, 4}), 0, &c));
        ASSERT_TRUE(s.endAddConstraints());
        for (int round = 0; round != 2; ++round) {
            s.assume(lit(keep));
            for (int l = 1; l <= 4; ++l) {
                if (l == keep) continue;
                s.assume(lit(-l));
                ASSERT_TRUE(s.propagate());
            }
            s.undoUntil(0);
        }
        for (int l = 1; l <= 4; ++l) {
            if (l == keep) continue;
            ASSERT_EQ(s.value(Var(keep)), value_free);
            s.assume(lit(-l));
            ASSERT_TRUE(s.propagate());
        }
        EXPECT_TRUE(s.isTrue(lit(keep)));
        EXPECT_EQ(s.reason(Var(keep)).constraint(), c);
    }
}

TEST(ClauseContraction, LongLearntClausesHideLowLevelLiterals) {
    for (uint32 n : {249u, 250u}) {
        SCOPED_TRACE(n);
        Solver s;
        addVars(s, n + 2);
        ASSERT_TRUE(s.endAddConstraints());
        // Levels 1..n-1 each decide one variable false; the clause asserts
        // variable n at level n-1 over the complements.
        LitVec cl;
        cl.push_back(posLit(n));
        for (Var v = n - 1; v >= 1; --v) cl.push_back(posLit(v));
        for (Var v = 1; v < n; ++v) s.assume(negLit(v));
        ASSERT_TRUE(ClauseCreator::createClause(s, Constraint_t::typeConflict, cl, 1));
        Clause& c = static_cast<Clause&>(s.getLearnt(0));
        EXPECT_TRUE(s.isTrue(posLit(n)));
        if (n < 250) {
            EXPECT_FALSE(c.contracted());
            EXPECT_EQ(c.size(), n);
            continue;
        }
        ASSERT_TRUE(c.contracted());
        EXPECT_EQ(c.size(), 2u); // the asserting literal and the one of the current level
        LitVec r;
        c.reason(posLit(n), r);
        EXPECT_EQ(r.size(), n - 1); // hidden literals still belong to the reason
        LitVec all;
        c.toLits(all);
        EXPECT_EQ(asSet(all), asSet(cl));
        // Undoing levels brings the hidden literals back, one level at a time.
        s.undoUntil(n - 3);
        EXPECT_EQ(c.size(), 3u);
        s.undoUntil(10);
        EXPECT_EQ(c.size(), n - 10);
        s.undoUntil(0);
        EXPECT_EQ(c.size(), n);
        EXPECT_FALSE(c.contracted());
    }
}

namespace {

// The implication graph of the analysis tests:
//   level 1: x1 (1) -> a (4) -> f (9) -> e (8)
//   level 2: x2 (2)
//   level 3: x3 (3) -> c (6); x3, a, [f,] e -> b (5); b, c -> d (7);
//            d, c, x2 -> conflict
struct AnalysisCase {
    const char* name;
    bool bReasonHasF;
    uint32 minAntes;
    bool recursive;
    std::set<int> learnt;
};

std::set<int> learnFromGraph(const AnalysisCase& k, uint32& level) {
    Solver s;
    s.strategies.cflMinAntes = k.minAntes;
    s.strategies.recursiveStr = k.recursive;
    addVars(s, 9);
    s.addBinary(lit(-1), lit(4), false);
    s.addBinary(lit(-4), lit(9), false);
    s.addBinary(lit(-9), lit(8), false);
    LitVec bReason = k.bReasonHasF ? lits({-3, -4, -9, -8, 5}) : lits({-3, -4, -8, 5});
    ClauseCreator::createClause(s, Constraint_t::typeStatic, bReason);
    s.addBinary(lit(-3), lit(6), false);
    s.addTernary(lit(-5), lit(-6), lit(7), false);
    s.addTernary(lit(-7), lit(-6), lit(-2), false);
    EXPECT_TRUE(s.endAddConstraints());
    s.assume(lit(1));
    EXPECT_TRUE(s.propagate());
    s.assume(lit(2));
    EXPECT_TRUE(s.propagate());
    s.assume(lit(3));
    EXPECT_FALSE(s.propagate());
    EXPECT_TRUE(s.resolveConflict());
    level = s.decisionLevel();
    EXPECT_TRUE(s.isTrue(lit(-3))); // the UIP is the decision x3
    // The learnt clause is ~x3 together with the complements of its reason.
    std::set<int> clause{-3};
    for (Literal q : reasonOf(s, lit(-3))) clause.insert(-dimacs(q));
    for (Var v = 1; v <= s.numVars(); ++v) {
        if (s.level(v) != 0) {
            EXPECT_FALSE(s.seen(v)) << v; // no marks left behind
        }
    }
    return clause;
}

} // namespace

TEST(ConflictAnalysis, FirstUipWithMinimization) {
    const AnalysisCase cases[] = {
        {"local keeps e (its reason f is not in the clause)", false, 7, false, {-3, -2, -4, -8}},
        {"recursive removes e through f -> a", false, 7, true, {-3, -2, -4}},
        {"local removes f and e", true, 7, false, {-3, -2, -4}},
        {"no strengthening", true, 0, true, {-3, -2, -4, -9, -8}},
        {"binary antecedents only", true, 2, false, {-3, -2, -4}},
        {"long-clause antecedents only", true, 1, false, {-3, -2, -4, -9, -8}},
    };
    for (const AnalysisCase& k : cases) {
        SCOPED_TRACE(k.name);
        uint32 level = 0;
        EXPECT_EQ(learnFromGraph(k, level), k.learnt);
        EXPECT_EQ(level, 2u); // asserting level: the level of x2
    }
}

TEST(ConflictAnalysis, RootLevelConflictsAreCountedAndFail) {
    Solver s;
    addVars(s, 2);
    s.addBinary(lit(1), lit(2), false);
    s.addBinary(lit(1), lit(-2), false);
    s.addBinary(lit(-1), lit(2), false);
    s.addBinary(lit(-1), lit(-2), false);
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(lit(1));
    ASSERT_FALSE(s.propagate());
    ASSERT_TRUE(s.resolveConflict()); // learns the unit ~1
    EXPECT_EQ(s.decisionLevel(), 0u);
    EXPECT_TRUE(s.isTrue(lit(-1)));
    EXPECT_FALSE(s.propagate());
    EXPECT_FALSE(s.resolveConflict());
    EXPECT_EQ(s.stats.conflicts, 2u);
    EXPECT_EQ(s.stats.sumLevels, 1u);
    EXPECT_EQ(s.stats.learnt, 1u);
}

TEST(ConflictAnalysis, ChronologicalBacktrackingAtTheBacktrackLevel) {
    Solver s;
    addVars(s, 3);
    s.addBinary(lit(-1), lit(-2), false);
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(lit(2));
    s.assume(lit(3));
    s.setBacktrackLevel(2);
    s.force(lit(1), Antecedent());
    ASSERT_FALSE(s.propagate());
    // At the backtrack level the last decision is flipped without learning.
    ASSERT_TRUE(s.resolveConflict());
    EXPECT_EQ(s.decisionLevel(), 1u);
    EXPECT_TRUE(s.isTrue(lit(-3)));
    EXPECT_TRUE(s.reason(3).isNull());
    EXPECT_EQ(s.backtrackLevel(), 1u);
    EXPECT_EQ(s.stats.learnt, 0u);
    s.setRootLevel(1);
    EXPECT_FALSE(s.backtrack()); // nothing to flip at the root level
    EXPECT_EQ(s.decisionLevel(), 1u);
}
