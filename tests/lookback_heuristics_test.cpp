// Tests of the VSIDS and VMTF decision heuristics: their scoring, ordering
// and sign rules on hand-made states, and complete searches and model
// enumerations with each of them checked against brute force.

#include "clause.h"
#include "heuristics.h"
#include "model_enumerators.h"
#include "solve_algorithms.h"
#include "solver.h"
#include "support/cli_runner.h"
#include "support/cnf_oracle.h"
#include "support/model_log.h"
#include "support/test_literals.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace Brelt {
namespace {

// Installs h as the solver's heuristic.
template <class H> H* use(Solver& s, H* h) {
    // Installing the heuristic before variables and constraints are added lets endAddConstraints
    // initialise its scores or list. The returned pointer keeps the concrete type, so a test can
    // read activities and list order that the solver's interface does not offer.
    s.strategies.setHeuristic(h);
    return h;
}

// Announces a constraint to the heuristic as the solver does when creating it.
void announce(Solver& s, DecisionHeuristic& h, Constraint_t::Type t,
              std::initializer_list<int> xs) {
    // Levels, activities and values are read from s at the moment of the call, so any decisions
    // and resolve calls a case needs have to come first.
    LitVec c = lits(xs);
    h.newConstraint(s, c.begin(), c.size(), t);
}

// Resolves var(p) away times times, as conflict analysis does.
void resolve(Solver& s, DecisionHeuristic& h, Literal p, int times = 1) {
    // The reason stays empty because only p matters for the scores checked here. With times equal
    // to 0 the loop does nothing, which case tables use for variables without activity.
    LitVec reason;
    for (int i = 0; i != times; ++i) h.updateReason(s, reason, p);
}

// Decides until no variable is free, without propagating; the order of the
// decided variables.
std::vector<Var> decisionOrder(Solver& s, DecisionHeuristic& h) {
    std::vector<Var> order;
    // Selecting a variable does not assign it; only assume does. Without the assume the same
    // variable would come back and the loop would not end. Each decision opens its own level, and
    // clauses have no effect because nothing is propagated.
    while (s.numFreeVars() != 0) {
        Literal p = h.doSelect(s);
        order.push_back(p.var());
        EXPECT_TRUE(s.assume(p));
    }
    return order;
}

std::vector<Var> listOrder(const BreltVmtf& h) {
    std::vector<Var> out;
    // Variable 0 marks the end of the list, as real variables start at 1. The walk covers each
    // node in the list, including those of assigned variables.
    for (Var v = h.firstInList(); v != 0; v = h.nextInList(v)) out.push_back(v);
    return out;
}

// Binary clauses whose MOMS scores are, for variables 1 to 6:
// 1, 1, 4100, 2051, 1, 1 (3 implies 4 and 6, -3 implies 1 and 2, and so on).
void addMomsFixture(Solver& s) {
    // A failed ASSERT in here leaves only this helper, not the calling test, which is why callers
    // check the scores again before relying on them.
    addVars(s, 6);
    ASSERT_TRUE(addClause(s, {3, 1}));
    ASSERT_TRUE(addClause(s, {3, 2}));
    ASSERT_TRUE(addClause(s, {-3, 4}));
    ASSERT_TRUE(addClause(s, {-3, 6}));
    ASSERT_TRUE(addClause(s, {4, 5}));
    ASSERT_TRUE(addClause(s, {-4, 5}));
    ASSERT_TRUE(s.endAddConstraints());
}
// Index 0 is a filler, so that v indexes directly. The values fit 1024 * p * n + p + n, where p
// and n count the variables each literal implies directly: 2 and 2 for variable 3 give 4096 + 4 =
// 4100, 1 and 2 for variable 4 give 2048 + 3 = 2051. For 5 they are 0 and 1, as -5 implies both 4
// and -4, which is one variable.
const uint32 kFixtureMoms[] = {0, 1, 1, 4100, 2051, 1, 1};

// ---------------------------------------------------------------------------
// VSIDS

TEST(Vsids, InitialActivitiesAreMomsScoresScaledByTheirMaximum) {
    Solver s;
    BreltVsids* h = use(s, new BreltVsids());
    addMomsFixture(s);
    for (Var v = 1; v <= 6; ++v) {
        SCOPED_TRACE(v);
        // Checking the raw score first separates a change in momsScore from one in the scaling.
        // Dividing by the maximum 4100 gives variable 3 exactly 1.0 and variable 4 about 0.5.
        ASSERT_EQ(momsScore(s, v), kFixtureMoms[v]);
        EXPECT_DOUBLE_EQ(h->activity(v), kFixtureMoms[v] / 4100.0);
    }
    // Inserted in variable order: [1 2 3 4 5 6] becomes [3 4 1 2 5 6]. Taking
    // the top moves the last element there, and down only along a strictly
    // greater child, so the tie of 1, 2, 5 and 6 is decided by positions.
    EXPECT_EQ(decisionOrder(s, *h), (std::vector<Var>{3, 4, 5, 2, 1, 6}));
}

TEST(Vsids, WithoutScoresAllActivitiesAreZeroAndTiesNeverMove) {
    Solver s;
    BreltVsids* h = use(s, new BreltVsids());
    addVars(s, 4);
    ASSERT_TRUE(s.endAddConstraints());
    for (Var v = 1; v <= 4; ++v) EXPECT_EQ(h->activity(v), 0.0);
    // Removing the top puts the last variable there, and it stays.
    EXPECT_EQ(decisionOrder(s, *h), (std::vector<Var>{1, 4, 3, 2}));
}

TEST(Vsids, ConstraintTypesDecideWhatIsCounted) {
    struct Case {
        Constraint_t::Type type;
        bool loops;
        bool raises;
        bool growsInc;
        bool counts; // occurrence balance
    };
    const Case cases[] = {
        {Constraint_t::typeStatic, true, false, false, false},
        {Constraint_t::typeConflict, false, true, true, true},
        {Constraint_t::typeLoop, false, false, false, true},
        {Constraint_t::typeLoop, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " loops " << c.loops);
        Solver s;
        // A fresh solver per case keeps activities, increment and balances of one constraint type
        // from leaking into the next.
        BreltVsids* h = use(s, new BreltVsids(c.loops));
        addVars(s, 4);
        ASSERT_TRUE(s.endAddConstraints());
        announce(s, *h, c.type, {1, -2, 3});
        // A conflict nogood first adds the current increment and then divides it by 0.95, so the
        // first one adds 1.0 and the second about 1.0526. Loop nogoods leave the increment alone,
        // so two of them add 1.0 each.
        const double inc = c.growsInc ? 1.0 / 0.95 : 1.0;
        EXPECT_DOUBLE_EQ(h->increment(), inc);
        announce(s, *h, c.type, {1, -2, -3});
        // The second nogood adds the grown increment.
        for (Var v = 1; v <= 3; ++v) EXPECT_DOUBLE_EQ(h->activity(v), c.raises ? 1.0 + inc : 0.0);
        EXPECT_EQ(h->activity(4), 0.0);
        EXPECT_DOUBLE_EQ(h->increment(), inc * inc);
        // The balance is positive minus negative occurrences over both nogoods: 1 appears twice
        // positively, 2 twice negatively, and 3 once with each sign, which cancels to 0. Index 0
        // is unused.
        const int32 expectedOcc[] = {0, 2, -2, 0, 0};
        for (Var v = 1; v <= 4; ++v) {
            EXPECT_EQ(h->occurrenceBalance(v), c.counts ? expectedOcc[v] : 0) << v;
        }
    }
}

TEST(Vsids, ResolvedVariablesGainTheIncrementAndLeadTheDecisions) {
    Solver s;
    BreltVsids* h = use(s, new BreltVsids());
    addVars(s, 5);
    ASSERT_TRUE(s.endAddConstraints());
    // Variable 5 is in the reason but is never resolved itself, so its activity must still be 0
    // after all the calls below.
    LitVec reason = lits({5});
    h->updateReason(s, reason, Literal()); // the conflict itself: nothing
    h->updateReason(s, reason, lit(-4));   // the reason literals are not looked at
    // This conflict sits between the two resolutions on purpose: it gives 2 the old increment 1.0
    // and then grows it, so that 3, resolved afterwards, ends strictly above 2 and 4.
    announce(s, *h, Constraint_t::typeConflict, {2});
    h->updateReason(s, reason, lit(3));
    EXPECT_EQ(h->activity(5), 0.0);
    EXPECT_DOUBLE_EQ(h->activity(4), 1.0);
    EXPECT_DOUBLE_EQ(h->activity(2), 1.0);
    EXPECT_DOUBLE_EQ(h->activity(3), 1.0 / 0.95);
    // Heap [3 2 4 1 5]; 2 and 4 are tied and 2 sits above.
    EXPECT_EQ(decisionOrder(s, *h), (std::vector<Var>{3, 2, 4, 1, 5}));
}

TEST(Vsids, ActivitiesPassing1e100AreScaledDownInOrder) {
    Solver s;
    BreltVsids* h = use(s, new BreltVsids());
    addVars(s, 3);
    ASSERT_TRUE(s.endAddConstraints());
    // Variable 2 gets one early increment and nothing more, so it shows that rescaling also
    // reaches variables that are not part of the current conflict.
    resolve(s, *h, lit(2));
    double a1 = 0.0, a2 = 1.0, inc = 1.0;
    int rescales = 0;
    // The sum of increments is about 20 times the newest one, so it passes 1e100 after some 4430
    // conflicts. The next rescale would take about 4490 more, so 5000 rounds see exactly one.
    for (int i = 0; i != 5000; ++i) {
        announce(s, *h, Constraint_t::typeConflict, {-1});
        // The test keeps its own copy of the computation, in the same order: add, scale everything
        // including the increment, then grow the increment. Scaling the activities but not the
        // increment would make the next conflict outweigh all earlier ones.
        if ((a1 += inc) > 1e100) {
            a1 *= 1e-100;
            a2 *= 1e-100;
            inc *= 1e-100;
            ++rescales;
        }
        inc *= 1.0 / 0.95;
        ASSERT_LE(h->activity(1), 1e100);
    }
    ASSERT_EQ(rescales, 1);
    EXPECT_DOUBLE_EQ(h->activity(1), a1);
    EXPECT_DOUBLE_EQ(h->activity(2), a2);
    // The value is about 1e-100, far above the smallest double, so variable 2 still ranks before
    // variable 3, which was never touched. Had it dropped to 0, the order of the two would be
    // lost.
    EXPECT_GT(h->activity(2), 0.0);
    EXPECT_EQ(h->activity(3), 0.0);
    EXPECT_DOUBLE_EQ(h->increment(), inc);
    EXPECT_EQ(decisionOrder(s, *h), (std::vector<Var>{1, 2, 3}));
}

TEST(Vsids, UndoneAndResurrectedVariablesReturnToTheHeap) {
    Solver s;
    BreltVsids* h = use(s, new BreltVsids());
    addVars(s, 4);
    ASSERT_TRUE(s.endAddConstraints());
    // The activities become 3, 2 and 1 for variables 3, 2 and 1, the reverse of the variable
    // order, so a selection that ignored activity would show at once.
    resolve(s, *h, lit(3), 3);
    resolve(s, *h, lit(2), 2);
    resolve(s, *h, lit(1), 1);
    ASSERT_TRUE(s.assume(h->doSelect(s)));
    EXPECT_EQ(h->doSelect(s).var(), 2u); // 3 has left the heap
    ASSERT_TRUE(s.assume(h->doSelect(s)));
    s.undoUntil(0);
    EXPECT_EQ(h->doSelect(s).var(), 3u);
    // Elimination takes 3 out of the choice without a decision level, so undoing cannot bring it
    // back; only the call with false does. It returns with its old activity of 3 and therefore
    // leads again.
    s.eliminate(3, true);
    EXPECT_EQ(h->doSelect(s).var(), 2u);
    s.eliminate(3, false);
    EXPECT_EQ(h->doSelect(s).var(), 3u);
}

TEST(Vsids, TopLevelAssignmentsLeaveTheHeap) {
    Solver s;
    BreltVsids* h = use(s, new BreltVsids());
    addVars(s, 5);
    ASSERT_TRUE(s.endAddConstraints());
    // Removing 2 from [1 2 3 4 5] gives [1 5 3 4]. Left in the heap, 2
    // would keep 5 from sinking when 1 is taken off, and 5 would come second.
    ASSERT_TRUE(s.addUnary(lit(2)));
    // The assignment has to be propagated at level 0 before simplify can treat it as permanent.
    ASSERT_TRUE(s.propagate());
    ASSERT_TRUE(s.simplify());
    // Taking 1 from [1 5 3 4] moves 4 to the top: [4 5 3]. Taking 4 moves 3 there: [3 5]. With all
    // activities 0 nothing sinks or rises, so the order shows the heap positions alone.
    EXPECT_EQ(decisionOrder(s, *h), (std::vector<Var>{1, 4, 3, 5}));
}

TEST(Vsids, StableModeDecaysByTheStableFactor) {
    Solver s;
    BreltVsids* h = use(s, new BreltVsids());
    addVars(s, 2);
    ASSERT_TRUE(s.endAddConstraints());
    // Both the factor and the mode are changed after the heuristic was initialised, so it must
    // read them at each conflict. The increment goes 1, then 1 / 0.8 = 1.25, then 1.25 / 0.95,
    // about 1.316.
    s.strategies.stableDecay = 0.8;
    s.stats.modes.stable = true;
    announce(s, *h, Constraint_t::typeConflict, {1});
    EXPECT_DOUBLE_EQ(h->increment(), 1.0 / 0.8);
    s.stats.modes.stable = false;
    announce(s, *h, Constraint_t::typeConflict, {2});
    EXPECT_DOUBLE_EQ(h->increment(), 1.0 / 0.8 / 0.95);
}

TEST(Vsids, ReinitFalseKeepsActivitiesAndRestartsTheIncrement) {
    for (bool discard : {false, true}) {
        SCOPED_TRACE(discard);
        Solver s;
        BreltVsids* h = use(s, new BreltVsids());
        addVars(s, 3);
        ASSERT_TRUE(s.endAddConstraints());
        // The conflict gives 2 an activity of 1.0 and a balance of 1 and grows the increment; the
        // resolution then adds 1 / 0.95. That leaves activity, balance and increment all different
        // from their initial values before reinit.
        announce(s, *h, Constraint_t::typeConflict, {2});
        resolve(s, *h, lit(2));
        ASSERT_DOUBLE_EQ(h->activity(2), 1.0 + 1.0 / 0.95);
        // With true the next endAddConstraints scores all variables anew, and 1 and 4 get 1 / 1 =
        // 1.0. With false the existing activities stand, and the new variable 4 starts at 0
        // although the new clause would give it a score. The increment restarts at 1.0 either way.
        h->reinit(discard);
        s.addVar(Var_t::atomVar);
        s.startAddConstraints();
        ASSERT_TRUE(addClause(s, {1, 4})); // scores 1 and 4 with 1 each
        ASSERT_TRUE(s.endAddConstraints());
        EXPECT_EQ(h->increment(), 1.0);
        EXPECT_DOUBLE_EQ(h->activity(1), discard ? 1.0 : 0.0);
        EXPECT_DOUBLE_EQ(h->activity(2), discard ? 0.0 : 1.0 + 1.0 / 0.95);
        EXPECT_DOUBLE_EQ(h->activity(4), discard ? 1.0 : 0.0);
        EXPECT_EQ(h->occurrenceBalance(2), discard ? 0 : 1);
        EXPECT_EQ(h->doSelect(s).var(), discard ? 1u : 2u);
    }
}

// ---------------------------------------------------------------------------
// VMTF

TEST(Vmtf, InitialListIsSortedByMomsScoreWithActivitiesCleared) {
    Solver s;
    BreltVmtf* h = use(s, new BreltVmtf());
    addMomsFixture(s);
    for (Var v = 1; v <= 6; ++v) ASSERT_EQ(momsScore(s, v), kFixtureMoms[v]) << v;
    // Decreasing score, ties by increasing variable.
    const std::vector<Var> expected = {3, 4, 1, 2, 5, 6};
    EXPECT_EQ(listOrder(*h), expected);
    // The scores serve only to sort the list. Left in place as activities, 4100 against 1 would
    // distort the later comparison between neighbours in the list.
    for (Var v = 1; v <= 6; ++v) EXPECT_EQ(h->activity(v), 0u) << v;
    // With all activities 0 the next free variable cannot reach the margin it needs to be
    // preferred, so decisions simply follow the list.
    EXPECT_EQ(decisionOrder(s, *h), expected);
}

TEST(Vmtf, ConflictNogoodMovesItsLeastVariablesToTheFront) {
    struct Case {
        const char* what;
        // At most this many variables of a conflict nogood move to the front. The candidates are
        // kept in a heap whose root is the first to be displaced; a lower decision level ranks
        // better, and at equal level a higher activity does.
        uint32 limit;
        std::vector<Var> decided;                  // one decision level each
        std::vector<std::pair<Var, int>> resolved; // earlier conflict participations
        std::initializer_list<int> nogood;
        std::vector<Var> list;
    };
    const Case cases[] = {
        // Levels 3, 0, 2, 1: 7 is displaced by 5 when the heap is full.
        // movers ends as [6 2 5]; the last one moved comes first.
        {"lowest levels", 3, {5, 6, 7}, {}, {7, 2, 6, 5}, {5, 2, 6, 1, 3, 4, 7, 8}},
        // movers [7 6 2]: dropping 7 lifts 6 into the root and 2 stays below
        // it, as 2 is not greater; then 1 enters: [6 2 1].
        {"heap order", 3, {5, 6, 7}, {}, {7, 6, 2, 1}, {1, 2, 6, 3, 4, 5, 7, 8}},
        // movers [7 1 2 3]: of the tied children 1 and 2 the right one rises
        // into the root; 5 enters at the end and rises: [5 2 3 1].
        {"tied children", 4, {5, 6, 7}, {}, {7, 1, 2, 3, 5}, {1, 3, 2, 5, 4, 6, 7, 8}},
        // All free; activities 1, 4, 1, 6 after counting this nogood.
        // 3 is not less than the top 1; 4 displaces 1; movers ends as [2 4].
        {"most active", 2, {}, {{2, 3}, {4, 5}}, {1, 2, 3, 4}, {4, 2, 1, 3, 5, 6, 7, 8}},
        {"limit 0", 0, {}, {}, {8, 7}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"nogood below the limit", 8, {}, {}, {8, -2}, {2, 8, 1, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Solver s;
        BreltVmtf* h = use(s, new BreltVmtf(c.limit));
        addVars(s, 8);
        ASSERT_TRUE(s.endAddConstraints());
        // These calls raise activities without moving anything in the list, and must precede the
        // nogood because its choice of movers compares them.
        for (auto [v, n] : c.resolved) resolve(s, *h, posLit(v), n);
        // Variables not decided here count as level 0 and so beat every decided one when movers
        // are chosen.
        for (Var v : c.decided) ASSERT_TRUE(s.assume(posLit(v)));
        announce(s, *h, Constraint_t::typeConflict, c.nogood);
        EXPECT_EQ(listOrder(*h), c.list);
        // Every variable of the nogood gains one activity, moved or not; even with limit 0 the
        // variables 8 and 7 end at 1.
        for (int x : c.nogood) {
            uint32 before = 0;
            for (auto [v, n] : c.resolved) before += v == Var(std::abs(x)) ? uint32(n) : 0u;
            EXPECT_EQ(h->activity(Var(std::abs(x))), before + 1) << x;
        }
    }
}

TEST(Vmtf, TwelveLiteralNogoodWithDefaultLimitMovesTheEightLeast) {
    Solver s;
    BreltVmtf* h = use(s, new BreltVmtf());
    addVars(s, 14);
    ASSERT_TRUE(s.endAddConstraints());
    // The decided variables occur negatively and the free ones positively in the nogood, so the
    // balance check can tell the two groups apart.
    for (Var v = 9; v <= 14; ++v) ASSERT_TRUE(s.assume(posLit(v))); // levels 1 to 6
    announce(s, *h, Constraint_t::typeConflict, {-14, 1, -13, 2, -12, 3, -11, 4, -10, 5, -9, 6});
    std::vector<Var> list = listOrder(*h);
    // The size is checked first because the iterator arithmetic below reaches eight elements into
    // the vector.
    ASSERT_EQ(list.size(), 14u);
    // The six free variables (level 0) and those of levels 1 and 2.
    EXPECT_EQ(std::set<Var>(list.begin(), list.begin() + 8),
              (std::set<Var>{1, 2, 3, 4, 5, 6, 9, 10}));
    // Whatever is not moved keeps its relative order, whether it is outside the nogood, like 7 and
    // 8, or was displaced from the movers, like 11 to 14.
    EXPECT_EQ(std::vector<Var>(list.begin() + 8, list.end()),
              (std::vector<Var>{7, 8, 11, 12, 13, 14}));
    for (Var v = 1; v <= 14; ++v) {
        EXPECT_EQ(h->activity(v), v == 7 || v == 8 ? 0u : 1u) << v;
        EXPECT_EQ(h->occurrenceBalance(v), v == 7 || v == 8 ? 0 : (v < 7 ? 1 : -1)) << v;
    }
}

TEST(Vmtf, LoopAndStaticNogoods) {
    struct Case {
        Constraint_t::Type type;
        // A loop nogood may move only half of this, rounded down. With limit 4 that is two: 4 and
        // then 5 go to the front, and 3, tied with them, displaces neither. A conflict nogood with
        // limit 4 moves all three, giving 3 5 4.
        uint32 limit;
        bool loops;
        std::vector<Var> list;
        uint32 activity; // of each nogood variable
        bool counts;     // occurrence balance
    };
    const std::vector<Var> unchanged = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {Constraint_t::typeStatic, 8, true, unchanged, 0, false},
        {Constraint_t::typeLoop, 8, false, unchanged, 0, true},
        {Constraint_t::typeLoop, 1, true, unchanged, 1, true}, // half the limit is 0
        {Constraint_t::typeLoop, 4, true, {5, 4, 1, 2, 3}, 1, true},
        {Constraint_t::typeConflict, 4, false, {3, 5, 4, 1, 2}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " limit " << c.limit);
        Solver s;
        BreltVmtf* h = use(s, new BreltVmtf(c.limit, c.loops));
        addVars(s, 5);
        ASSERT_TRUE(s.endAddConstraints());
        announce(s, *h, c.type, {-4, 5, -3});
        EXPECT_EQ(listOrder(*h), c.list);
        // The nogood holds -4, 5 and -3, so 3 and 4 count -1 and 5 counts +1. Index 0 is unused.
        const int32 occ[] = {0, 0, 0, -1, -1, 1};
        for (Var v = 1; v <= 5; ++v) {
            EXPECT_EQ(h->activity(v), v >= 3 ? c.activity : 0u) << v;
            EXPECT_EQ(h->occurrenceBalance(v), c.counts ? occ[v] : 0) << v;
        }
    }
}

TEST(Vmtf, NextFreeVariableWinsOnlyWhenClearlyMoreActive) {
    struct Case {
        int act1, act2, act3;
        std::vector<Var> assigned;
        Var expected;
    };
    // The next free variable wins once its activity reaches that of the first plus 2 per list step
    // between them plus 3. Reaching the bound is enough: 10 wins over 5 at distance 1, and 12 at
    // distance 2.
    const Case cases[] = {
        {5, 9, 0, {}, 1},       // 9 < 5 + 2 * 1 + 3
        {5, 10, 0, {}, 2},      //
        {5, 99, 11, {2}, 1},    // one assigned node between: 11 < 5 + 2 * 2 + 3
        {5, 99, 12, {2}, 3},    //
        {0, 99, 99, {2, 3}, 1}, // a single free variable is decided at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.act1 << " " << c.act2 << " " << c.act3);
        Solver s;
        BreltVmtf* h = use(s, new BreltVmtf());
        addVars(s, 3);
        ASSERT_TRUE(s.endAddConstraints());
        // Resolving changes activities only, so the list stays 1 2 3 and the distances in the
        // table hold.
        resolve(s, *h, posLit(1), c.act1);
        resolve(s, *h, posLit(2), c.act2);
        resolve(s, *h, posLit(3), c.act3);
        // An assigned variable is skipped as a candidate but keeps its node, so it still counts
        // towards the distance. Its activity of 99 must have no influence.
        for (Var v : c.assigned) ASSERT_TRUE(s.assume(posLit(v)));
        EXPECT_EQ(h->doSelect(s).var(), c.expected);
    }
}

TEST(Vmtf, ActivitiesLoseTwoBitsPer512Decisions) {
    struct Case {
        int activity;
        uint32 steps;
        uint32 expected;
    };
    // Each step shifts the activity right by two: 9 becomes 2 and then 0, and 100000 shifted by 16
    // bits is 1. From 16 steps on the shift would be 32 bits or more, which C++ leaves undefined
    // for a 32-bit value, so these cases pin the result to 0.
    const Case cases[] = {{9, 0, 9},      {9, 1, 2},       {9, 2, 0},
                          {100000, 8, 1}, {100000, 16, 0}, {100000, 17, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.activity << " after " << c.steps);
        Solver s;
        BreltVmtf* h = use(s, new BreltVmtf());
        addVars(s, 2);
        ASSERT_TRUE(s.endAddConstraints());
        resolve(s, *h, posLit(1), c.activity);
        // With 1 assigned no decision reads its activity: the steps pile up.
        ASSERT_TRUE(s.assume(posLit(1)));
        // The counter advances on a selection made at 511, 1023 and so on, one below a multiple of
        // 512. A count of 510 just misses it.
        s.stats.choices = 510;
        EXPECT_EQ(h->doSelect(s).var(), 2u);
        EXPECT_EQ(h->decayCounter(), 0u);
        for (uint32 i = 1; i <= c.steps; ++i) {
            s.stats.choices = 512 * i - 1;
            EXPECT_EQ(h->doSelect(s).var(), 2u);
        }
        EXPECT_EQ(h->decayCounter(), c.steps);
        EXPECT_EQ(h->activity(1), c.expected);
        // Reading it through a decision stores the same value.
        s.undoUntil(0);
        LitVec both = lits({2, 1});
        // Variable 2 comes first in the range with activity 0, so 1 is returned only if its
        // decayed activity is strictly greater.
        EXPECT_EQ(h->selectRange(s, both.begin(), both.end()), c.expected > 0 ? lit(1) : lit(2));
        // A second read must not apply the same steps again: with 9 after one step the value stays
        // 2 instead of dropping to 0.
        EXPECT_EQ(h->activity(1), c.expected);
    }
}

TEST(Vmtf, UndoAndResurrectResetTheFront) {
    Solver s;
    BreltVmtf* h = use(s, new BreltVmtf());
    addVars(s, 3);
    ASSERT_TRUE(s.endAddConstraints());
    ASSERT_TRUE(s.assume(h->doSelect(s)));
    EXPECT_EQ(h->doSelect(s).var(), 2u);
    ASSERT_TRUE(s.assume(h->doSelect(s)));
    // Both decisions become free again, so the search for a free variable must restart at 1. A
    // front left at 2 would hide the variables before it.
    s.undoUntil(0);
    EXPECT_EQ(h->doSelect(s).var(), 1u);
    // 1 keeps its node while eliminated; restoring it brings the front back.
    s.eliminate(1, true);
    EXPECT_EQ(h->doSelect(s).var(), 2u);
    s.eliminate(1, false);
    EXPECT_TRUE(h->inList(1));
    EXPECT_EQ(h->doSelect(s).var(), 1u);
}

TEST(Vmtf, ResurrectedVariableWithoutNodeIsAppended) {
    Solver s;
    BreltVmtf* h = use(s, new BreltVmtf());
    addVars(s, 3);
    // Eliminating 1 before endAddConstraints means it is absent when the list is built and gets no
    // node, unlike a variable eliminated later, which keeps its node and its place.
    s.eliminate(1, true);
    ASSERT_TRUE(s.endAddConstraints());
    EXPECT_FALSE(h->inList(1));
    s.eliminate(1, false);
    EXPECT_EQ(listOrder(*h), (std::vector<Var>{2, 3, 1}));
    EXPECT_EQ(decisionOrder(s, *h), (std::vector<Var>{2, 3, 1}));
}

TEST(Vmtf, TopLevelAssignmentsLeaveTheList) {
    Solver s;
    BreltVmtf* h = use(s, new BreltVmtf());
    addVars(s, 4);
    // Variable 3 is already assigned when the list is built and never enters it. Variable 2 below
    // covers the other path, a node that exists and is removed by simplify.
    ASSERT_TRUE(addClause(s, {3}));
    ASSERT_TRUE(s.endAddConstraints());
    EXPECT_EQ(listOrder(*h), (std::vector<Var>{1, 2, 4}));
    ASSERT_TRUE(s.addUnary(lit(-2)));
    ASSERT_TRUE(s.propagate());
    ASSERT_TRUE(s.simplify());
    EXPECT_EQ(listOrder(*h), (std::vector<Var>{1, 4}));
}

TEST(Vmtf, ReinitFalseKeepsTheListAndSortsAgainOnlyBeforeAConflict) {
    for (bool conflict : {false, true}) {
        SCOPED_TRACE(conflict);
        Solver s;
        BreltVmtf* h = use(s, new BreltVmtf());
        addVars(s, 3);
        ASSERT_TRUE(s.endAddConstraints());
        // The movers are 3 and then 2, so 2 ends in front. Each gets activity 1 and a balance of
        // 1, while 1 keeps activity 0.
        announce(s, *h, Constraint_t::typeConflict, {3, 2}); // list [2 3 1]
        // The empty literal raises no variable's activity but tells the heuristic that a conflict
        // was analysed; announcing the nogood alone does not.
        if (conflict) resolve(s, *h, Literal());
        h->reinit(false);
        for (int i = 0; i != 2; ++i) s.addVar(Var_t::atomVar);
        s.startAddConstraints();
        ASSERT_TRUE(addClause(s, {1, 5})); // new variable 5 scores 1, 4 scores 0
        ASSERT_TRUE(s.endAddConstraints());
        // The kept nodes are not rescored; only the appended ones are.
        EXPECT_EQ(listOrder(*h),
                  conflict ? (std::vector<Var>{2, 3, 1, 4, 5}) : (std::vector<Var>{2, 3, 5, 1, 4}));
        // Sorting ends by clearing the activities, so 3 keeps its 1 only when the sort was
        // skipped. The balance survives in both cases.
        EXPECT_EQ(h->activity(3), conflict ? 1u : 0u);
        EXPECT_EQ(h->occurrenceBalance(3), 1);
        EXPECT_EQ(h->decayCounter(), 0u);
    }
}

// ---------------------------------------------------------------------------
// Trail reuse

TEST(TrailReuse, KeepsThePrefixOfDecisionsRankedAboveTheNextOne) {
    struct Case {
        const char* heuristic;
        std::vector<Var> decisions; // one level each, in order
        // The number of leading decision levels that can stay. Counting stops at the first
        // decision not ranked above the next free variable, so a high-ranked decision behind it
        // does not help. With no free variable left, all levels stay.
        uint32 kept;
    };
    // VSIDS activities 2, 0, 3, 1, 0, 0 for variables 1 to 6; the VMTF list
    // is 4 1 2 3 5 6.
    const Case cases[] = {
        {"vsids", {3, 1, 5}, 2},    // next is 4 (1): 5 (0) is not above it
        {"vsids", {5, 3}, 0},       // next is 1 (2): the first decision fails already
        {"vsids", {3, 4, 1}, 3},    // the rest have 0: every decision is above
        {"vsids", {3, 4, 1, 2}, 3}, // 2 only ties with the next one
        {"vsids", {1, 2, 3, 4, 5, 6}, 6},
        {"vmtf", {4, 2, 5}, 1}, // the first free variable is 1
        {"vmtf", {1, 4}, 2},    // 4 and 1 both precede 2
        {"vmtf", {2, 4}, 0},    // the decision of level 1 comes after 1
        {"vmtf", {1, 2, 3, 4, 5, 6}, 6},
        {"berkmin", {3, 1}, 0}, // no global order: a full restart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.heuristic << " " << c.decisions.size() << " " << c.decisions[0]);
        Solver s;
        const std::string name = c.heuristic;
        DecisionHeuristic* h =
            use(s, name == "vsids"  ? static_cast<DecisionHeuristic*>(new BreltVsids())
                   : name == "vmtf" ? static_cast<DecisionHeuristic*>(new BreltVmtf())
                                    : new BreltBerkmin());
        addVars(s, 6);
        ASSERT_TRUE(s.endAddConstraints());
        // The third heuristic needs no prepared state, as its expected result of 0 does not depend
        // on scores.
        if (name == "vsids") {
            resolve(s, *h, posLit(1), 2);
            resolve(s, *h, posLit(3), 3);
            resolve(s, *h, posLit(4), 1);
        } else if (name == "vmtf") {
            announce(s, *h, Constraint_t::typeConflict, {4});
            ASSERT_EQ(listOrder(static_cast<BreltVmtf&>(*h)), (std::vector<Var>{4, 1, 2, 3, 5, 6}));
        }
        for (Var v : c.decisions) ASSERT_TRUE(s.assume(posLit(v)));
        EXPECT_EQ(h->reusableLevel(s), c.kept);
    }
}

// ---------------------------------------------------------------------------
// Shared rules

struct HeuristicKind {
    const char* name;
    // A factory instead of an object, because each case builds its own solver and needs a
    // heuristic without history.
    std::function<DecisionHeuristic*()> make;
};
const HeuristicKind kKinds[] = {
    {"vsids", [] { return new BreltVsids(); }},
    {"vmtf", [] { return new BreltVmtf(); }},
};

TEST(LookbackSign, SavedValueThenOccurrenceBalanceThenTypeLiteral) {
    struct Case {
        bool body;
        ValueRep saved;
        int occurrences;
        Literal expected;
    };
    const Case cases[] = {
        {false, value_false, 2, negLit(1)}, // the saved value beats the balance
        {true, value_true, -1, posLit(1)},  //
        {false, value_free, 1, posLit(1)},  // the balance beats the type
        {true, value_free, -2, negLit(1)},  //
        {false, value_free, 0, negLit(1)},  // atoms false first
        {true, value_free, 0, posLit(1)},   // bodies true first
    };
    for (const HeuristicKind& k : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << k.name << " body " << c.body << " saved "
                                              << int(c.saved) << " balance " << c.occurrences);
            Solver s;
            DecisionHeuristic* h = use(s, k.make());
            // The set names the body variables. When 1 is to be an atom, 2 is the body instead, so
            // both kinds are present in every case.
            addVars(s, 2, {c.body ? Var(1) : Var(2)});
            ASSERT_TRUE(s.endAddConstraints());
            // Loop nogoods change only the balance.
            for (int i = 0; i != std::abs(c.occurrences); ++i) {
                announce(s, *h, Constraint_t::typeLoop, {c.occurrences > 0 ? 1 : -1});
            }
            if (c.saved != value_free) s.setSavedValue(1, c.saved);
            // Variable 1 is chosen in each case because its activity ties with that of 2 and it
            // comes first; only the sign of the literal is in question.
            EXPECT_EQ(h->doSelect(s), c.expected);
        }
    }
}

TEST(LookbackSelectRange, FirstLiteralOfGreatestActivity) {
    for (const HeuristicKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        Solver s;
        DecisionHeuristic* h = use(s, k.make());
        addVars(s, 4);
        ASSERT_TRUE(s.endAddConstraints());
        resolve(s, *h, posLit(2), 2);
        resolve(s, *h, posLit(4), 2);
        resolve(s, *h, posLit(3), 1);
        // Variables 2 and 4 tie at 2, so whichever comes first in the range wins. The literal is
        // returned with the sign it has there: -4 stays negative, and {-1, 1} gives -1, without
        // the saved value or balance being consulted.
        const std::pair<std::vector<int>, int> cases[] = {
            {{-1, 2, -4, 3}, 2}, {{3, -4, 2}, -4}, {{-1, 1}, -1}, {{3}, 3}};
        for (const auto& [range, expected] : cases) {
            LitVec r;
            for (int x : range) r.push_back(lit(x));
            EXPECT_EQ(h->selectRange(s, r.begin(), r.end()), lit(expected));
        }
    }
}

// ---------------------------------------------------------------------------
// Complete searches against brute force

using oracle::ModelLog;

struct SearchConfig {
    const char* name;
    std::function<DecisionHeuristic*()> make;
    int saveProgress;
    double randFreq;
    uint32 restartBase;
};

// The VMTF limits 0 and 1 are the edge values: with 0 no nogood reorders the list, and with 1
// conflicts move one variable while loop nogoods move none. Neither may change the answers, only
// the path to them.
const SearchConfig kConfigs[] = {
    {"vsids", [] { return new BreltVsids(); }, 0, 0.0, 100},
    {"vsids restarts progress", [] { return new BreltVsids(); }, 1, 0.0, 2},
    {"vsids random", [] { return new BreltVsids(true); }, 0, 0.1, 10},
    {"vmtf", [] { return new BreltVmtf(); }, 0, 0.0, 100},
    {"vmtf 1 restarts progress", [] { return new BreltVmtf(1, true); }, 1, 0.0, 2},
    {"vmtf 0 random", [] { return new BreltVmtf(0); }, 0, 0.1, 10},
};

// Runs the solve loop with the configured heuristic, a backtracking
// enumerator and a small learnt-nogood database.
std::vector<uint64_t> solveWith(const SearchConfig& cfg, const oracle::Cnf& f, int vars,
                                uint64 numModels, bool record, int& nonModels) {
    Solver s;
    s.strategies.setHeuristic(cfg.make());
    s.strategies.saveProgress = cfg.saveProgress;
    SolveParams p;
    p.restartBase = cfg.restartBase;
    p.randFreq = cfg.randFreq;
    p.problemSize = 20;
    ModelLog log(f);
    // The two enumerators are different types, so one branch needs the cast to give the
    // conditional expression a common pointer type.
    ModelEnumerator* e = record ? static_cast<ModelEnumerator*>(new RecordEnumerator(&log))
                                : new BacktrackEnumerator(7, &log);
    p.setEnumerator(e);
    // Either step can already find the formula unsatisfiable. The search is then skipped and the
    // log stays empty, which callers read as no models. The enumerator is initialised after the
    // variables are loaded and before the constraints are closed.
    if (oracle::load(s, f, vars)) {
        e->init(s, numModels);
        if (s.endAddConstraints()) solve(s, p);
    }
    // The count is overwritten by each call, not added up.
    nonModels = log.nonModels;
    return log.models;
}

struct Instance {
    oracle::Cnf f;
    int vars;
};

// Random formulas of 5 to 20 variables near the threshold, so that both
// answers occur, and pigeonhole formulas of both answers.
std::vector<Instance> searchInstances() {
    // The variable count is pigeons times holes, one per pair. The first two formulas have one
    // pigeon too many and are unsatisfiable; the last two have a hole for each pigeon.
    std::vector<Instance> out = {{oracle::pigeonhole(4, 3), 12},
                                 {oracle::pigeonhole(5, 4), 20},
                                 {oracle::pigeonhole(3, 3), 9},
                                 {oracle::pigeonhole(4, 4), 16}};
    oracle::Rng rng(20240611u);
    for (int i = 0; i != 300; ++i) {
        // The size cycles with period 16 and the kind with period 3. As these share no factor,
        // each kind meets each size from 5 to 20 within 48 rounds.
        const int n = 5 + i % 16;
        switch (i % 3) {
        case 0:
            // Multiplying before dividing keeps the ratio of 4.3 clauses per variable: 5 variables
            // give 215 / 10 = 21 clauses, where 43 / 10 taken first would give 20.
            out.push_back({oracle::randomCnf(rng, n, n * 43 / 10, 3, 3), n});
            break;
        case 1:
            out.push_back({oracle::randomCnf(rng, n, n * 10, 4, 4), n});
            break;
        default:
            out.push_back({oracle::randomCnf(rng, n, n * 3, 1, 5), n});
            break;
        }
    }
    return out;
}

class LookbackSearch : public ::testing::Test {
protected:
    // The seed is global, and some configurations make random decisions. Restoring it afterwards
    // keeps these tests from changing the behaviour of others in the same process.
    void SetUp() override { seed = randSeed_g; }
    void TearDown() override { randSeed_g = seed; }
    uint32 seed = 1;
};

TEST_F(LookbackSearch, DecidesGeneratedFormulasLikeBruteForce) {
    const std::vector<Instance> instances = searchInstances();
    int sat = 0, unsat = 0;
    for (size_t i = 0; i != instances.size(); ++i) {
        const Instance& in = instances[i];
        const bool expected = oracle::bruteForceSat(in.f, in.vars);
        (expected ? sat : unsat) += 1;
        for (const SearchConfig& cfg : kConfigs) {
            SCOPED_TRACE(::testing::Message() << "instance " << i << " " << cfg.name << "\n"
                                              << oracle::toDimacs(in.f, in.vars));
            int nonModels = 0;
            std::vector<uint64_t> models = solveWith(cfg, in.f, in.vars, 1, false, nonModels);
            // With a limit of one model the log holds one entry or none, so its size is the
            // answer. The check on nonModels then makes sure that the entry really satisfies the
            // formula.
            ASSERT_EQ(models.size(), expected ? 1u : 0u);
            ASSERT_EQ(nonModels, 0);
        }
    }
    // Guards against a generator change that leaves nearly all 304 instances with the same answer,
    // in which case the comparison above would prove little.
    EXPECT_GT(sat, 60);
    EXPECT_GT(unsat, 60);
}

TEST_F(LookbackSearch, LargerPigeonholeIsRefuted) {
    for (const SearchConfig& cfg : kConfigs) {
        SCOPED_TRACE(cfg.name);
        int nonModels = 0;
        // With 42 variables brute force is out of reach, but the answer is known by counting:
        // seven pigeons do not fit in six holes, while six do.
        EXPECT_TRUE(solveWith(cfg, oracle::pigeonhole(7, 6), 42, 1, false, nonModels).empty());
        std::vector<uint64_t> m = solveWith(cfg, oracle::pigeonhole(6, 6), 36, 1, false, nonModels);
        EXPECT_EQ(m.size(), 1u);
        EXPECT_EQ(nonModels, 0);
    }
}

TEST_F(LookbackSearch, EnumeratesEveryModelExactlyOnce) {
    oracle::Rng rng(7);
    for (int i = 0; i != 40; ++i) {
        const int vars = rng.range(3, 12);
        // At most 12 variables means at most 4096 assignments, so the oracle can list all models.
        // Few clauses give many models and clauses of length 1 fix variables early, both of which
        // exercise the enumerators.
        const oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(vars / 2, vars * 3), 1, 4);
        const std::vector<uint64_t> expected = oracle::allModels(f, vars);
        for (const SearchConfig& cfg : kConfigs) {
            for (bool record : {false, true}) {
                SCOPED_TRACE(::testing::Message() << cfg.name << (record ? " record\n" : "\n")
                                                  << oracle::toDimacs(f, vars));
                int nonModels = 0;
                std::vector<uint64_t> got = solveWith(cfg, f, vars, 0, record, nonModels);
                // Models arrive in search order, which differs between configurations. Sorting
                // without removing duplicates matters: a model reported twice makes the vectors
                // differ.
                std::sort(got.begin(), got.end());
                ASSERT_EQ(got, expected);
                ASSERT_EQ(nonModels, 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The corvane executable with the heuristic options

using LookbackCli = cli::ExecutableTest;

TEST_F(LookbackCli, EnumerationWithEachHeuristicIsExact) {
    const std::vector<std::vector<std::string>> optionSets = {
        {"--heuristic=vsids"},
        {"--heuristic=vmtf"},
        {"--heuristic=vsids", "--loops-in-heu=1", "--solution-recording"},
        {"--heuristic=vmtf", "--vmtf-mtf=1", "--restarts=1"},
    };
    oracle::Rng rng(11);
    for (int i = 0; i != 12; ++i) {
        const int vars = rng.range(3, 12);
        const oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(vars / 2, vars * 3), 1, 4);
        const std::vector<uint64_t> expected = oracle::allModels(f, vars);
        const std::string dimacs = oracle::toDimacs(f, vars);
        // Taken by value because the arguments are extended below; a reference would add the extra
        // options again for each formula.
        for (std::vector<std::string> args : optionSets) {
            SCOPED_TRACE(::testing::Message() << args[0] << " " << args.size() << "\n" << dimacs);
            // Asks for all models. Inserting at the front happens after the trace message is
            // built, so args[0] still names the heuristic there.
            args.insert(args.begin(), {"-n", "0"});
            cli::Outcome r = cli::runCorvane(args, dimacs);
            // The exit code is 10 when there is a model and 20 when there is none, even though the
            // search runs on after the first model until all are found.
            ASSERT_EQ(r.exitCode, expected.empty() ? 20 : 10) << r.out;
            std::vector<uint64_t> got = cli::printedMasks(r.out, vars);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        }
    }
}

} // namespace
} // namespace Brelt
