// Eager subsumption of recent learnt clauses: which clauses a new one
// removes, and which it must leave.

#include "clause.h"
#include "solver.h"
#include "support/test_literals.h"

#include <gtest/gtest.h>

using namespace Brelt;

namespace {
Constraint* learn(Solver& s, std::initializer_list<int> xs) {
    Constraint* out = nullptr;
    EXPECT_TRUE(ClauseCreator::createClause(s, Constraint_t::typeConflict, lits(xs), 1, &out));
    return out;
}
} // namespace

// Only supersets among the latest subsumeRecent clauses go. Literals of
// level 0, marked seen for good, neither count as shared (12 in the second
// clause) nor keep a superset (the fourth).
TEST(SubsumeLearnts, RemovesSupersetsAmongTheRecentClauses) {
    Solver s;
    addVars(s, 12);
    s.strategies.subsumeRecent = 3;
    ASSERT_TRUE(s.endAddConstraints());
    Constraint* old = learn(s, {1, 2, 7, 8, 9});
    Constraint* sharesOne = learn(s, {1, 12, 7, 8});
    learn(s, {1, 2, 3, 4, 5, 6});
    learn(s, {2, 10, 1, 11, 12});
    ASSERT_TRUE(s.addUnary(lit(-12)));
    ASSERT_TRUE(s.propagate());
    s.subsumeRecentLearnts(lits({2, 1}));
    ASSERT_EQ(s.numLearntConstraints(), 2u);
    EXPECT_EQ(&s.getLearnt(0), old);
    EXPECT_EQ(&s.getLearnt(1), sharesOne);
    EXPECT_EQ(s.stats.subsumed, 2u);
}

TEST(SubsumeLearnts, KeepsTheReasonOfAnAssignment) {
    Solver s;
    addVars(s, 6);
    s.strategies.subsumeRecent = 5;
    ASSERT_TRUE(s.endAddConstraints());
    learn(s, {1, 2, 3, 4, 5, 6});
    for (int x : {-1, -2, -3, -4, -5}) s.assume(lit(x));
    ASSERT_TRUE(s.propagate());
    ASSERT_TRUE(s.isTrue(lit(6)));
    s.subsumeRecentLearnts(lits({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.numLearntConstraints(), 1u);
    s.undoUntil(0);
    s.subsumeRecentLearnts(lits({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.numLearntConstraints(), 0u);
}
