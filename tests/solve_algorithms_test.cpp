// The solve loop: restart sequences and low intervals of the average
// conflict level, budgets per search call, random probing, the learnt-nogood
// limit, model reports, assumptions, and the same search for the same seed.

#include "clause.h"
#include "heuristics.h"
#include "restart_policy.h"
#include "solve_algorithms.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/test_literals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace Brelt {
namespace {

const uint64 kUnlimited = std::numeric_limits<uint64>::max();

// Collects every reported model and the final outcome.
class ModelLog : public Enumerator::Report {
public:
    void reportModel(const Solver& s, const Enumerator&) override {
        models.push_back(oracle::modelOf(s));
    }
    void reportSolution(const Solver&, const Enumerator&, bool isComplete) override {
        ++solutions;
        complete = isComplete;
    }
    std::vector<std::vector<bool>> models;
    int solutions = 0;
    bool complete = false;
};

// Observes the solve loop from inside the search: at the first decision
// after each restart it records the conflicts so far. Consecutive marks
// differ by the conflict budget of the interval in between.
class RestartProbe : public SelectFirst {
public:
    Literal doSelect(Solver& s) override {
        if (marks.empty() || s.stats.restarts != seenRestarts) {
            seenRestarts = s.stats.restarts;
            marks.push_back(s.stats.conflicts);
        }
        return SelectFirst::doSelect(s);
    }
    // Budgets of the completed intervals, up to n of them.
    std::vector<uint64> budgets(size_t n) const {
        std::vector<uint64> out;
        for (size_t i = 1; i < marks.size() && out.size() < n; ++i) {
            out.push_back(marks[i] - marks[i - 1]);
        }
        return out;
    }
    std::vector<uint64> marks;
    uint64 seenRestarts = 0;
};

// A solver holding f whose decisions are made by probe (if given).
void loadSolver(Solver& s, const oracle::Cnf& f, int vars, RestartProbe* probe = nullptr) {
    if (probe) s.strategies.setHeuristic(probe);
    ASSERT_TRUE(oracle::load(s, f, vars));
    ASSERT_TRUE(s.endAddConstraints());
}

std::vector<uint64> budgetsOf(RestartSequence& seq, const std::vector<bool>& low) {
    std::vector<uint64> out{seq.firstBudget()};
    for (bool l : low) out.push_back(seq.intervalBudget(l));
    return out;
}

struct SequenceParams {
    double inc;
    uint32 base;
    uint32 outer;
    int precycle;
};

SolveParams* makeParams(const SequenceParams& q) {
    SolveParams* p = new SolveParams();
    p->restartInc = q.inc;
    p->restartBase = q.base;
    p->restartOuter = q.outer;
    p->precycle = q.precycle;
    return p;
}

// ---------------------------------------------------------------------------
// Restart sequence

struct SequenceCase {
    const char* name;
    SequenceParams params;
    std::vector<uint64> expected;
};

const SequenceCase kSequences[] = {
    {"luby 100",
     {0.0, 100, 0, 0},
     {100, 100, 200, 100, 100, 200, 400, 100, 100, 200, 100, 100, 200, 400, 800, 100}},
    // 100 * 1.5^6 = 1139 exceeds the outer bound 1000: back to 100, outer 1500;
    // in the second round 1139 fits and 1708 exceeds 1500.
    {"inner-outer 100,1.5,1000",
     {1.5, 100, 1000, 0},
     {100, 150, 225, 337, 506, 759, 100, 150, 225, 337, 506, 759, 1139, 100, 150}},
    {"geometric 100,1.5 precycle 3", {1.5, 100, 0, 3}, {100, 100, 100, 100, 150, 225, 337}},
    {"geometric 100,1.5 precycle 0", {1.5, 100, 0, 0}, {100, 150, 225, 337}},
    {"geometric 10,2", {2.0, 10, 0, 0}, {10, 20, 40, 80, 160}},
    {"restarts off", {1.5, 0, 0, 0}, {kUnlimited, kUnlimited, kUnlimited}},
};

TEST(RestartSequence, BudgetsWithoutLowIntervals) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SolveParams> p(makeParams(c.params));
        RestartSequence seq(*p);
        std::vector<bool> low(c.expected.size() - 1, false);
        EXPECT_EQ(budgetsOf(seq, low), c.expected);
    }
}

struct LowCase {
    const char* name;
    int lowFunction;
    SequenceParams params;
    std::vector<bool> low; // per closed interval
    std::vector<uint64> expected;
};

const LowCase kLowCases[] = {
    // 0: a low interval repeats the current budget.
    {"curr", 0, {1.5, 100, 0, 0}, {false, true, true, false}, {100, 150, 150, 150, 225}},
    // A low interval consumes a precycle step.
    {"curr precycle", 0, {1.5, 100, 0, 2}, {true, false, false}, {100, 100, 100, 150}},
    // 1: the limit at the present index, then one step back (not below 0).
    {"prev",
     1,
     {1.5, 100, 0, 0},
     {false, true, true, true, false, false},
     {100, 150, 225, 150, 100, 100, 150}},
    // While precycling, a low interval repeats the budget.
    {"prev precycle",
     1,
     {1.5, 100, 0, 2},
     {true, true, false, false, false},
     {100, 100, 100, 100, 150, 225}},
    // 2: floor(base * (idx - 1) * grow), idx not below 1.
    {"linear down",
     2,
     {2.0, 100, 0, 0},
     {false, false, true, true, true, false, false},
     {100, 200, 400, 400, 200, 200, 200, 400}},
    // 3: floor(base * (idx + 1) * grow).
    {"linear up", 3, {2.0, 100, 0, 0}, {false, true, true, false}, {100, 200, 600, 800, 1600}},
    // The linear variants scale by grow, which is 0 for Luby.
    {"linear luby", 2, {0.0, 100, 0, 0}, {false, true}, {100, 100, 0}},
    {"unknown value acts as curr", 7, {1.5, 100, 0, 0}, {false, true}, {100, 150, 150}},
};

TEST(RestartSequence, LowFunctions) {
    for (const LowCase& c : kLowCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SolveParams> p(makeParams(c.params));
        p->lowFunction = c.lowFunction;
        RestartSequence seq(*p);
        EXPECT_EQ(budgetsOf(seq, c.low), c.expected);
    }
}

TEST(RestartSequence, ResetStartsFromTheBeginning) {
    SolveParams p;
    RestartSequence seq(p);
    EXPECT_EQ(budgetsOf(seq, {false, false}), (std::vector<uint64>{100, 150, 225}));
    seq.reset();
    EXPECT_EQ(seq.intervalBudget(false), 100u);
    EXPECT_EQ(seq.intervalBudget(false), 150u);
}

// ---------------------------------------------------------------------------
// Average conflict level

TEST(AverageConflictLevel, LowIntervalsAndClosing) {
    SolverStatistics st;
    st.conflicts = 10;
    st.sumLevels = 50;
    EXPECT_FLOAT_EQ(intervalAcl(st), 5.0f);
    EXPECT_FALSE(isLowInterval(st, 0.8f)); // the first interval is never low
    closeInterval(st);
    EXPECT_FLOAT_EQ(st.prevACL, 5.0f);
    EXPECT_EQ(st.sumLevels, 0u);
    EXPECT_EQ(st.cflMark, 10u);

    st.conflicts = 20;
    st.sumLevels = 39; // 3.9 < 0.8 * 5
    EXPECT_TRUE(isLowInterval(st, 0.8f));
    st.sumLevels = 40; // 4.0 is not below 4.0
    EXPECT_FALSE(isLowInterval(st, 0.8f));
    EXPECT_FALSE(isLowInterval(st, 0.0f));

    st.conflicts = 10; // an interval without conflicts has no ACL
    st.sumLevels = 0;
    EXPECT_TRUE(std::isnan(intervalAcl(st)));
    EXPECT_FALSE(isLowInterval(st, 0.8f));
    EXPECT_FALSE(isLowInterval(st, 1000.0f));
}

// ---------------------------------------------------------------------------
// Restarts observed through solve

struct SolveBudgetCase {
    const char* name;
    SequenceParams params;
    int lowFunction;
    float aclFactor;
    std::vector<uint64> expected;
};

// aclFactor 0 never finds a low interval; 1000 finds every interval after
// the first one low.
const SolveBudgetCase kSolveBudgets[] = {
    {"luby 100", {0.0, 100, 0, 0}, 0, 0.0f, {100, 100, 200, 100, 100, 200, 400, 100}},
    {"inner-outer 10,1.5,50", {1.5, 10, 50, 0}, 0, 0.0f, {10, 15, 22, 33, 50, 10, 15, 22, 33}},
    {"precycle 3", {1.5, 100, 0, 3}, 0, 0.0f, {100, 100, 100, 100, 150, 225}},
    {"precycle 0", {1.5, 100, 0, 0}, 0, 0.0f, {100, 150, 225, 337}},
    {"always low, curr", {1.5, 100, 0, 0}, 0, 1000.0f, {100, 150, 150, 150, 150}},
    {"always low, prev", {1.5, 100, 0, 0}, 1, 1000.0f, {100, 150, 225, 150, 100, 100}},
    {"always low, linear up", {2.0, 50, 0, 0}, 3, 1000.0f, {50, 100, 300, 400, 500}},
};

TEST(SolveRestarts, BudgetsPerSearchCall) {
    for (const SolveBudgetCase& c : kSolveBudgets) {
        SCOPED_TRACE(c.name);
        Solver s;
        RestartProbe* probe = new RestartProbe();
        loadSolver(s, oracle::pigeonhole(10, 9), 90, probe);
        std::unique_ptr<SolveParams> p(makeParams(c.params));
        p->lowFunction = c.lowFunction;
        p->aclFactor = c.aclFactor;
        EXPECT_FALSE(solve(s, *p));
        EXPECT_EQ(probe->marks.front(), 0u);
        EXPECT_EQ(probe->budgets(c.expected.size()), c.expected);
        EXPECT_EQ(probe->marks.size(), s.stats.restarts + 1);
    }
}

TEST(SolveRestarts, BaseZeroRunsOneSearch) {
    Solver s;
    RestartProbe* probe = new RestartProbe();
    loadSolver(s, oracle::pigeonhole(8, 7), 56, probe);
    SolveParams p;
    p.restartBase = 0;
    EXPECT_FALSE(solve(s, p));
    EXPECT_GT(s.stats.conflicts, 100u);
    EXPECT_EQ(s.stats.restarts, 0u);
    EXPECT_EQ(probe->marks.size(), 1u);
}

TEST(SolveRestarts, RandomProbingPrecedesTheSequence) {
    uint32 savedSeed = randSeed_g;
    Solver s;
    RestartProbe* probe = new RestartProbe();
    loadSolver(s, oracle::pigeonhole(10, 9), 90, probe);
    SolveParams p;
    p.randRuns = 50;
    p.randConflicts = 20;
    p.aclFactor = 0.0f;
    EXPECT_FALSE(solve(s, p));
    randSeed_g = savedSeed;
    // Probing decides at random only, so the first decision of the main
    // heuristic comes after 50 runs of 20 conflicts, none counted as restart.
    ASSERT_GE(probe->marks.size(), 4u);
    EXPECT_EQ(probe->marks.front(), 1000u);
    EXPECT_EQ(probe->budgets(3), (std::vector<uint64>{100, 150, 225}));
    EXPECT_EQ(probe->marks.size(), s.stats.restarts + 1);
}

// Records the mode at each restart mark of RestartProbe.
class ModeProbe : public RestartProbe {
public:
    Literal doSelect(Solver& s) override {
        const size_t n = marks.size();
        Literal p = RestartProbe::doSelect(s);
        if (marks.size() != n) stable.push_back(s.stableMode());
        return p;
    }
    std::vector<bool> stable;
};

TEST(SolveRestarts, SearchModesAlternateWithGrowingPhases) {
    Solver s;
    ModeProbe* probe = new ModeProbe();
    loadSolver(s, oracle::pigeonhole(10, 9), 90, probe);
    s.strategies.modeFirst = 10;
    s.strategies.modeGrowth = 2.0;
    s.strategies.stableBase = 4;
    s.strategies.restartMargin = 1.0; // glue restarts, in focused phases only
    SolveParams p;
    p.restartBase = 0;
    EXPECT_FALSE(solve(s, p));
    // Phases of 10, 20, 40, 80 conflicts: focused until 10, stable until 30
    // with Luby restarts of 4, 4, 8, 4 conflicts, focused until 70, stable
    // until 150 where the sequence goes on: 4, 4, 8, 16, 4, 4, ...
    const std::vector<uint64> stableMarks = {10, 14, 18, 26, 30, 70, 74, 78, 86, 102, 106, 110};
    const std::vector<bool> stableAt = {true, true, true, true, false, true,
                                        true, true, true, true, true,  true};
    ASSERT_GE(probe->marks.size(), 14u);
    std::vector<uint64> marks;
    std::vector<bool> modes;
    // Glue restarts within the focused phase from 30 to 70 add marks there.
    for (size_t i = 1; i != probe->marks.size() && marks.size() != stableMarks.size(); ++i) {
        const uint64 m = probe->marks[i];
        if (m > 30 && m < 70) {
            EXPECT_FALSE(probe->stable[i]) << m;
            continue;
        }
        marks.push_back(m);
        modes.push_back(probe->stable[i]);
    }
    EXPECT_EQ(marks, stableMarks);
    EXPECT_EQ(modes, stableAt);
    EXPECT_GE(s.stats.modes.switches, 4u);
}

// At each restart: the level the heuristic names and where on the trail the
// undo that follows starts (the trail size if nothing is undone).
class ReuseProbe : public BreltVsids {
public:
    uint32 reusableLevel(Solver& s) override {
        const uint32 level = BreltVsids::reusableLevel(s);
        kept.push_back(level);
        pending = level < s.decisionLevel();
        expected.push_back(pending ? s.levelStart(level + 1) : s.trail().size());
        undone.push_back(s.trail().size());
        return level;
    }
    void undoUntil(const Solver& s, uint32 st) override {
        if (pending) undone.back() = st;
        pending = false;
        BreltVsids::undoUntil(s, st);
    }
    std::vector<uint32> kept, expected, undone;
    bool pending = false;
};

TEST(SolveRestarts, TrailReuseUndoesOnlyTheLevelsAboveTheOneKept) {
    Solver s;
    ReuseProbe* probe = new ReuseProbe();
    s.strategies.setHeuristic(probe);
    ASSERT_TRUE(oracle::load(s, oracle::pigeonhole(9, 8), 72));
    ASSERT_TRUE(s.endAddConstraints());
    s.strategies.reuseTrail = true;
    std::unique_ptr<SolveParams> p(makeParams({0.0, 8, 0, 0}));
    EXPECT_FALSE(solve(s, *p));
    ASSERT_GT(probe->kept.size(), 10u);
    EXPECT_EQ(probe->kept.size(), s.stats.restarts);
    EXPECT_EQ(probe->undone, probe->expected);
    EXPECT_GT(std::count_if(probe->kept.begin(), probe->kept.end(), [](uint32 l) { return l > 0; }),
              0);
}

// ---------------------------------------------------------------------------
// Learnt-database size

TEST(SolveParamsTest, ComputeReduceBase) {
    Solver s;
    ASSERT_TRUE(oracle::load(s, {{1, 2, 3, 4, 5}, {-1, -2}, {2, 3}, {-4, 5, 6}}, 6));
    // 4 constraints, 6 variables.
    SolveParams p;
    EXPECT_DOUBLE_EQ(p.computeReduceBase(s), 1666.0); // floor(5000 / 3)
    p.problemSize = 2;
    EXPECT_DOUBLE_EQ(p.computeReduceBase(s), 4.0 / 3.0); // min(constraints, vars) / 3
    p.problemSize = 6;
    p.reduceBase = 2.5;
    EXPECT_DOUBLE_EQ(p.computeReduceBase(s), 2.0);
    // Learnt constraints beyond the limit are added to it.
    for (int i = 0; i != 3; ++i) {
        LitVec c;
        for (int x : {1, 2, 3, 4, 5 + i % 2}) c.push_back(lit(i == 2 ? -x : x));
        ASSERT_TRUE(ClauseCreator::createClause(s, Constraint_t::typeConflict, c, 1));
    }
    ASSERT_EQ(s.numLearntConstraints(), 3u);
    EXPECT_DOUBLE_EQ(p.computeReduceBase(s), 5.0);
    p.noDeletion = true;
    EXPECT_DOUBLE_EQ(p.computeReduceBase(s), 4294967295.0);
}

// ---------------------------------------------------------------------------
// Solve results and the report

TEST(Solve, ReportsModelAndOutcome) {
    struct Case {
        const char* name;
        oracle::Cnf f;
        int vars;
        int models;
        bool result;
        bool complete;
    };
    const Case cases[] = {
        // A decision was needed: models may remain.
        {"sat by choice", {{1, 2}, {-1, 3}}, 3, 1, true, false},
        // Everything follows at level 0: no model remains.
        {"sat by propagation", {{1}, {-1, 2}}, 2, 1, false, true},
        {"unsat", oracle::pigeonhole(4, 3), 12, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Solver s;
        loadSolver(s, c.f, c.vars);
        SolveParams p;
        ModelLog log;
        p.enumerator->setReport(&log);
        EXPECT_EQ(solve(s, p), c.result);
        ASSERT_EQ(int(log.models.size()), c.models);
        for (const auto& m : log.models) EXPECT_TRUE(oracle::satisfies(c.f, m));
        EXPECT_EQ(log.solutions, 1);
        EXPECT_EQ(log.complete, c.complete);
        EXPECT_EQ(s.decisionLevel(), 0u);
        EXPECT_EQ(s.stats.models, uint64(c.models));
        // The statistics cover one call.
        p.enumerator->init(s, 1);
        solve(s, p);
        EXPECT_EQ(s.stats.models, uint64(c.models));
    }
}

TEST(Solve, NullEnumStaysOnTheFirstModel) {
    Solver s;
    loadSolver(s, {{1, 2, 3}}, 3);
    NullEnum e;
    ASSERT_EQ(s.search(kUnlimited, 100, 0.0, false), value_true);
    uint32 level = s.decisionLevel();
    ASSERT_GT(level, 0u);
    EXPECT_FALSE(e.backtrackFromModel(s));
    EXPECT_EQ(s.decisionLevel(), level);
    // With unlimited models the null enumerator cannot exclude one.
    e.init(s, 0);
    EXPECT_FALSE(e.backtrackFromModel(s));
    EXPECT_EQ(s.decisionLevel(), 0u);
}

TEST(Solve, OnModelCountsDownTheWantedModels) {
    Solver s;
    loadSolver(s, {{1, 2}}, 2);
    ModelLog log;
    NullEnum e(&log);
    ASSERT_EQ(s.search(kUnlimited, 100, 0.0, false), value_true);
    e.init(s, 2);
    EXPECT_TRUE(e.onModel(s));
    EXPECT_FALSE(e.onModel(s));
    e.init(s, 0);
    EXPECT_TRUE(e.onModel(s));
    EXPECT_TRUE(e.onModel(s));
    EXPECT_EQ(log.models.size(), 4u);
    EXPECT_EQ(e.remainingModels(), 0u);
}

TEST(Solve, ExistingConflictEndsAtOnce) {
    Solver s;
    loadSolver(s, {{1, 2}}, 2);
    LitVec c;
    c.push_back(posLit(0));
    s.setConflict(c);
    SolveParams p;
    ModelLog log;
    p.enumerator->setReport(&log);
    EXPECT_FALSE(solve(s, p));
    EXPECT_EQ(log.solutions, 0);
    EXPECT_EQ(s.decisionLevel(), 0u);
}

// ---------------------------------------------------------------------------
// Assumptions

// 3 follows from (1 v 2), but not by propagation alone.
const oracle::Cnf kFormula = {{1, 2}, {-1, 3}, {-2, 3}, {4, 5, -3}};

class Assumptions : public ::testing::Test {
protected:
    void SetUp() override {
        loadSolver(s, kFormula, 5);
        p.enumerator->setReport(&log);
    }
    // Each call wants one model; solving consumes the enumerator's count.
    bool solveUnder(std::initializer_list<int> as) {
        LitVec a;
        for (int x : as) a.push_back(lit(x));
        p.enumerator->init(s, 1);
        return solve(s, a, p);
    }
    Solver s;
    SolveParams p;
    ModelLog log;
};

TEST_F(Assumptions, ModelRespectsAssumptions) {
    EXPECT_TRUE(solveUnder({-4}));
    ASSERT_EQ(log.models.size(), 1u);
    EXPECT_FALSE(log.models[0][4]);
    EXPECT_TRUE(log.models[0][5]);
    EXPECT_FALSE(log.complete);
    EXPECT_EQ(s.rootLevel(), 0u);
    EXPECT_EQ(s.backtrackLevel(), 0u);
    EXPECT_EQ(s.decisionLevel(), 0u);
    // Here the assumptions fix every variable: the model lies on the root
    // level, so no further model can exist below it.
    EXPECT_FALSE(solveUnder({-1, -4}));
    ASSERT_EQ(log.models.size(), 2u);
    EXPECT_EQ(log.models[1], (std::vector<bool>{false, false, true, true, false, true}));
    EXPECT_TRUE(log.complete);
    for (const auto& m : log.models) EXPECT_TRUE(oracle::satisfies(kFormula, m));
}

TEST_F(Assumptions, UnsatUnderAssumptionsOnly) {
    EXPECT_FALSE(solveUnder({-3}));
    EXPECT_FALSE(solveUnder({-4, -5, 1}));
    EXPECT_TRUE(log.models.empty());
    // The formula itself stays satisfiable.
    EXPECT_TRUE(solveUnder({}));
    EXPECT_EQ(log.models.size(), 1u);
}

TEST_F(Assumptions, FalseAssumptionFailsWithoutSearch) {
    ClauseCreator cc(&s);
    ASSERT_TRUE(cc.start().add(lit(-4)).end());
    EXPECT_FALSE(solveUnder({1, 4}));
    EXPECT_EQ(log.solutions, 0);
    EXPECT_TRUE(solveUnder({1, 5}));
    EXPECT_EQ(log.solutions, 1);
    // A true assumption is skipped; the following ones still count (the
    // heuristic alone would make 1 false).
    EXPECT_TRUE(solveUnder({-4, 1}));
    ASSERT_EQ(log.models.size(), 2u);
    EXPECT_TRUE(log.models[1][1]);
}

TEST_F(Assumptions, EmptyListIsPlainSolve) {
    EXPECT_TRUE(solveUnder({}));
    Solver plain;
    loadSolver(plain, kFormula, 5);
    SolveParams q;
    ModelLog plainLog;
    q.enumerator->setReport(&plainLog);
    EXPECT_TRUE(solve(plain, q));
    EXPECT_EQ(log.models, plainLog.models);
    EXPECT_EQ(s.stats.choices, plain.stats.choices);
}

// Pigeonhole 4 into 3 with every clause guarded by 13: refuting it under 13
// takes search, and 14 occurs nowhere.
oracle::Cnf guardedPigeonhole() {
    oracle::Cnf f = oracle::pigeonhole(4, 3);
    for (auto& c : f) c.push_back(-13);
    return f;
}

// The assumptions behind the conflict that refutes them: found by
// propagation while assuming, before assuming (an assumption false at level
// 0) and by search below the assumptions.
TEST(FailedAssumptions, AreThoseTheRefutationRestsOn) {
    oracle::Cnf withUnit = kFormula;
    withUnit.push_back({-4});
    const struct {
        const char* name;
        oracle::Cnf f;
        int vars;
        std::vector<int> assumptions, failed;
    } cases[] = {
        {"propagation", kFormula, 5, {-4, -5, 1}, {-5, -4}},
        {"level 0", withUnit, 5, {1, 4}, {4}},
        {"search", guardedPigeonhole(), 14, {14, 13}, {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Solver s;
        loadSolver(s, c.f, c.vars);
        SolveParams p;
        LitVec assumptions, failed;
        for (int x : c.assumptions) assumptions.push_back(lit(x));
        EXPECT_FALSE(solve(s, assumptions, p, &failed));
        std::vector<int> got;
        for (Literal q : failed) got.push_back(q.sign() ? -int(q.var()) : int(q.var()));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.failed);
        // The solver is back at level 0 without assumptions, and its problem
        // satisfiable.
        EXPECT_TRUE(solve(s, LitVec(), p, &failed));
        EXPECT_TRUE(failed.empty());
    }
}

// ---------------------------------------------------------------------------
// Callbacks

// The stop callback is asked at every conflict: once it answers nonzero the
// solve ends without a model, reporting that models may remain, and the
// solver is back at level 0.
TEST(Callbacks, StopPollEndsTheSolve) {
    Solver s;
    loadSolver(s, oracle::pigeonhole(10, 9), 90);
    int polls = 0;
    s.setStopPoll([](void* n) { return ++*static_cast<int*>(n) > 50 ? 1 : 0; }, &polls);
    SolveParams p;
    ModelLog log;
    p.enumerator->setReport(&log);
    EXPECT_TRUE(solve(s, p));
    EXPECT_TRUE(log.models.empty());
    EXPECT_FALSE(log.complete);
    EXPECT_GT(polls, 50);
    EXPECT_GT(s.stats.conflicts, 0u);
    EXPECT_LE(s.stats.conflicts, 51u);
    EXPECT_EQ(s.decisionLevel(), 0u);
}

// The learn hook sees each learnt clause once, those of more literals than
// its limit not at all, and leaves the search as it is.
TEST(Callbacks, LearnHookSeesTheLearntClausesUpToItsSize) {
    struct Seen {
        std::vector<uint32> sizes;
        uint64 conflicts;
    };
    const auto run = [](uint32 maxSize) {
        Solver s;
        loadSolver(s, oracle::pigeonhole(6, 5), 30);
        Seen seen;
        s.setLearnHook(
            [](void* out, const LitVec& c) { static_cast<Seen*>(out)->sizes.push_back(c.size()); },
            &seen, maxSize);
        SolveParams p;
        EXPECT_FALSE(solve(s, p));
        EXPECT_EQ(seen.sizes.size() == s.stats.learnt, maxSize == UINT32_MAX);
        seen.conflicts = s.stats.conflicts;
        return seen;
    };
    const Seen all = run(UINT32_MAX), short3 = run(3);
    EXPECT_EQ(all.conflicts, short3.conflicts);
    std::vector<uint32> expected;
    std::copy_if(all.sizes.begin(), all.sizes.end(), std::back_inserter(expected),
                 [](uint32 n) { return n <= 3; });
    EXPECT_EQ(short3.sizes, expected);
    EXPECT_LT(expected.size(), all.sizes.size());
}

// ---------------------------------------------------------------------------
// Determinism

struct Trace {
    bool result;
    uint64 conflicts, choices, restarts, models;
    bool operator==(const Trace& o) const {
        return result == o.result && conflicts == o.conflicts && choices == o.choices &&
               restarts == o.restarts && models == o.models;
    }
};

Trace runRandomized(const oracle::Cnf& f, int vars, uint32 seed) {
    randSeed_g = seed;
    Solver s;
    s.strategies.randomWatches = true;
    EXPECT_TRUE(oracle::load(s, f, vars));
    EXPECT_TRUE(s.endAddConstraints());
    SolveParams p;
    p.restartBase = 20;
    p.randFreq = 0.2;
    p.randRuns = 3;
    p.randConflicts = 10;
    p.shuffleFirst = 2;
    p.shuffleNext = 2;
    p.reduceOnRestart = true;
    bool r = solve(s, p);
    return Trace{r, s.stats.conflicts, s.stats.choices, s.stats.restarts, s.stats.models};
}

TEST(Determinism, SameSeedSameSearch) {
    uint32 savedSeed = randSeed_g;
    oracle::Rng rng(7);
    int differing = 0;
    for (int i = 0; i != 4; ++i) {
        SCOPED_TRACE(i);
        oracle::Cnf f = oracle::randomCnf(rng, 80, 345, 3, 3);
        Trace a = runRandomized(f, 80, 12345);
        Trace b = runRandomized(f, 80, 12345);
        EXPECT_TRUE(a == b);
        EXPECT_GT(a.conflicts, 0u);
        // Another seed gives another search, but the same answer.
        Trace c = runRandomized(f, 80, 999);
        EXPECT_EQ(c.result, a.result);
        differing += !(c == a);
    }
    EXPECT_GT(differing, 0);
    randSeed_g = savedSeed;
}

} // namespace
} // namespace Brelt
