// Failed-literal detection and the unit heuristic: failed literals are
// fixed, decisions follow the scores, and the fallback takes over once the
// limit of lookahead decisions is used up.

#include "clause.h"
#include "lookahead.h"
#include "solver.h"
#include "support/test_literals.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace Brelt {
namespace {

typedef std::vector<std::vector<int>> Clauses;

// A fresh problem: numVars variables of the given kind and the clauses,
// with h as the heuristic; false if the problem ends unsatisfiable.
bool setUp(Solver& s, Var_t::Value kind, uint32 numVars, const Clauses& clauses,
           DecisionHeuristic* h) {
    s.strategies.setHeuristic(h);
    for (uint32 v = 0; v != numVars; ++v) s.addVar(kind);
    s.startAddConstraints();
    for (const std::vector<int>& c : clauses) {
        if (!addClause(s, c)) return false;
    }
    return s.endAddConstraints();
}

// In each formula one literal fails: its propagation conflicts, while unit
// propagation alone assigns nothing. Atom lookahead tests both literals of
// atoms, body lookahead both literals of bodies, hybrid lookahead only the
// type literal: the negative one of an atom.
struct FailedCase {
    const char* name;
    Lookahead::Type type;
    Var_t::Value kind;
    Clauses clauses;
    int implied; // the complement of the failed literal
};

const FailedCase kFailed[] = {
    // 1 -> 2, 1 -> 3, 2 & 3 -> 4, 2 & 3 -> -4
    {"AtomPositive",
     Lookahead::atom,
     Var_t::atomVar,
     {{-1, 2}, {-1, 3}, {-2, -3, 4}, {-2, -3, -4}},
     -1},
    // -1 -> 2, -1 -> 3, not both 2 and 3
    {"AtomNegative", Lookahead::atom, Var_t::atomVar, {{1, 2}, {1, 3}, {-2, -3}}, 1},
    {"Body", Lookahead::body, Var_t::bodyVar, {{-1, 2}, {-1, 3}, {-2, -3, 4}, {-2, -3, -4}}, -1},
    {"HybridOnTheTypeLiteral", Lookahead::hybrid, Var_t::atomVar, {{1, 2}, {1, 3}, {-2, -3}}, 1},
    {"NoTypeTestsAtoms", Lookahead::no, Var_t::atomVar, {{1, 2}, {1, 3}, {-2, -3}}, 1},
};

TEST(Lookahead, FixesFailedLiteralsAtTheTopLevel) {
    for (const FailedCase& c : kFailed) {
        SCOPED_TRACE(c.name);
        Solver plain;
        ASSERT_TRUE(setUp(plain, c.kind, 4, c.clauses, new SelectFirst()));
        EXPECT_EQ(plain.value(lit(c.implied).var()), value_free);
        for (bool withFallback : {true, false}) {
            Solver s;
            DecisionHeuristic* fallback = withFallback ? new SelectFirst() : nullptr;
            ASSERT_TRUE(
                setUp(s, c.kind, 4, c.clauses, new UnitHeuristic(c.type, false, fallback, -1)));
            EXPECT_TRUE(s.isTrue(lit(c.implied)));
            EXPECT_EQ(s.level(lit(c.implied).var()), 0u);
            EXPECT_EQ(s.decisionLevel(), 0u);
        }
    }
}

// Unit decides on the variable whose weaker literal assigns the most: both
// literals of 1 assign three literals, every other variable has a literal
// that assigns one (2 assigns six, but -2 only itself). On the tie of 1 the
// positive literal is taken.
TEST(UnitHeuristic, DecidesOnTheVariableWhoseWeakerLiteralAssignsMost) {
    const Clauses clauses = {{-1, 3}, {-1, 4}, {1, 5},  {1, 6}, {-2, 3},
                             {-2, 4}, {-2, 5}, {-2, 6}, {-2, 7}};
    Solver s;
    ASSERT_TRUE(setUp(s, Var_t::atomVar, 7, clauses,
                      new UnitHeuristic(Lookahead::atom, false, nullptr, -1)));
    ASSERT_TRUE(s.decideNextBranch());
    EXPECT_EQ(dimacs(s.decision(1)), 1);
}

// With a fallback, the lookahead decides the first `initial` decisions; then
// it leaves the post propagators and the fallback becomes the solver's
// heuristic. Without a limit the lookahead stays installed, but the fallback
// decides from the start; "unit" keeps deciding by lookahead.
TEST(UnitHeuristic, HandsOverToTheFallbackWhenTheLimitIsUsedUp) {
    struct Case {
        bool withFallback;
        int initial;
        uint32 decisions;
        bool fallbackDecides; // the solver's heuristic is the fallback afterwards
        bool lookaheadInstalled;
    };
    const Case cases[] = {
        {true, 3, 2, false, true}, {true, 3, 3, true, false},   {true, 0, 1, true, false},
        {true, -1, 0, true, true}, {false, -1, 5, false, true},
    };
    // A chain of binary clauses: every decision leaves free variables.
    Clauses chain;
    for (int v = 1; v < 40; v += 2) chain.push_back({v, v + 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "initial " << c.initial << ", decisions " << c.decisions);
        Solver s;
        BreltVsids* fallback = c.withFallback ? new BreltVsids() : nullptr;
        ASSERT_TRUE(setUp(s, Var_t::atomVar, 40, chain,
                          new UnitHeuristic(Lookahead::atom, false, fallback, c.initial)));
        for (uint32 i = 0; i != c.decisions; ++i) {
            ASSERT_TRUE(s.decideNextBranch());
            ASSERT_TRUE(s.propagate());
        }
        EXPECT_EQ(&s.heuristic() == fallback, c.fallbackDecides);
        EXPECT_EQ(s.postHead() != nullptr, c.lookaheadInstalled);
    }
}

// Scores count at most 16383 literals; at that cap two variables tie and the
// earlier best stays.
TEST(ScoreLook, ScoresSaturateAndTiesKeepTheEarlierBest) {
    Solver s;
    s.addVar(Var_t::atomVar);
    s.addVar(Var_t::atomVar);
    ScoreLook sc;
    sc.scores.resize(3);
    sc.types = 1;
    for (Var v : {1u, 2u}) {
        LitVec assigned(20000, posLit(v));
        sc.scoreLits(s, assigned.begin(), assigned.end());
        EXPECT_EQ(sc.scores[v].posScore(), TestScore::maxScore);
    }
    EXPECT_EQ(sc.best, 1u);
    EXPECT_EQ(sc.deps.size(), 2u);
    sc.clearDeps();
    EXPECT_EQ(sc.scores[1].posScore(), 0u);
    EXPECT_FALSE(sc.scores[2].seen(posLit(2)));
}

} // namespace
} // namespace Brelt
