// SAT preprocessing: the elimination heap, the preprocessor's decisions on
// small clause sets, model extension, and randomized and end-to-end checks
// of every model against the original formula (with independent oracles).

#include "clause.h"
#include "model_enumerators.h"
#include "satelite.h"
#include "solve_algorithms.h"
#include "solver.h"
#include "support/cli_runner.h"
#include "support/cnf_oracle.h"
#include "support/test_literals.h"
#include "vek_lib/indexed_priority_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Brelt {
namespace {

// ---------------------------------------------------------------------------
// indexed_priority_queue

struct LessByCost {
    const std::vector<uint32_t>* cost;
    bool operator()(uint32_t a, uint32_t b) const { return (*cost)[a] < (*cost)[b]; }
};
typedef vek_lib::indexed_priority_queue<LessByCost> CostHeap;

TEST(IndexedPriorityQueue, PopsByCostAfterChangesInBothDirections) {
    oracle::Rng rng(7);
    std::vector<uint32_t> cost(300);
    for (uint32_t& c : cost) c = static_cast<uint32_t>(rng.range(0, 60));
    CostHeap q(LessByCost{&cost});
    for (uint32_t k = 0; k < 300; k += 2) q.push(k);
    EXPECT_EQ(q.size(), 150u);
    EXPECT_TRUE(q.is_in_queue(4));
    EXPECT_FALSE(q.is_in_queue(5));
    EXPECT_FALSE(q.is_in_queue(1000));
    for (uint32_t k = 0; k < 300; k += 6) {
        cost[k] = static_cast<uint32_t>(rng.range(0, 60));
        q.update(k);
    }
    for (uint32_t k = 2; k < 300; k += 10) {
        cost[k] += 40;
        q.increase(k);
    }
    for (uint32_t k = 4; k < 300; k += 10) {
        cost[k] /= 3;
        q.decrease(k);
    }
    uint32_t last = 0, popped = 0;
    while (!q.empty()) {
        const uint32_t k = q.top();
        EXPECT_EQ(k % 2, 0u);
        EXPECT_GE(cost[k], last);
        last = cost[k];
        q.pop();
        EXPECT_FALSE(q.is_in_queue(k));
        ++popped;
    }
    EXPECT_EQ(popped, 150u);
}

TEST(IndexedPriorityQueue, EqualCostsMoveOnlyWhenStrictlyCheaper) {
    std::vector<uint32_t> cost(6, 5);
    CostHeap q(LessByCost{&cost});
    for (uint32_t k = 0; k != 6; ++k) q.push(k);
    // Nothing sifts up among equals: the first key stays on top; after the
    // pop the last key takes its place and does not sink below equal children.
    EXPECT_EQ(q.top(), 0u);
    q.pop();
    EXPECT_EQ(q.top(), 5u);
    cost[3] = 1;
    q.decrease(3);
    EXPECT_EQ(q.top(), 3u);
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.is_in_queue(3));
    q.push(3);
    EXPECT_EQ(q.top(), 3u);
}

// ---------------------------------------------------------------------------
// Helpers

// A solver whose static clauses go through a SatElite preprocessor.
struct Prepro {
    Prepro(const oracle::Cnf& f, int vars, const std::vector<Var>& frozen = {}) {
        pre = new SatElite();
        s.strategies.setSatPrePro(pre);
        loaded = oracle::load(s, f, vars);
        for (Var v : frozen) s.setFrozen(v, true);
    }
    bool finish() { return loaded && s.endAddConstraints(); }

    Solver s;
    SatElite* pre; // owned by the solver
    bool loaded;
};

// Keeps the models it is told about, as model[v].
class OneModelLog : public Enumerator::Report {
public:
    void reportModel(const Solver& s, const Enumerator&) override {
        models.push_back(oracle::modelOf(s));
    }
    void reportSolution(const Solver&, const Enumerator&, bool) override {}
    std::vector<std::vector<bool>> models;
};

// Keeps every model it is told about, as a bit mask.
class ModelSet : public Enumerator::Report {
public:
    void reportModel(const Solver& s, const Enumerator&) override {
        models.push_back(oracle::maskOf(oracle::modelOf(s)));
    }
    void reportSolution(const Solver&, const Enumerator&, bool) override {}
    std::vector<uint64_t> models;
};

std::vector<int> seq(int from, int to) {
    std::vector<int> out;
    for (int x = from; x <= to; ++x) out.push_back(x);
    return out;
}

// A Prepro whose solver enumerates every model, all of them kept.
struct EnumeratingPrepro : Prepro {
    EnumeratingPrepro(const oracle::Cnf& f, int vars, const std::vector<Var>& frozen)
        : Prepro(f, vars, frozen) {
        BacktrackEnumerator* e = new BacktrackEnumerator();
        e->setReport(&log);
        params.setEnumerator(e);
        e->init(s, 0);
    }
    // The models, sorted; call after finish.
    std::vector<uint64_t> models() {
        solve(s, params);
        std::vector<uint64_t> got = log.models;
        std::sort(got.begin(), got.end());
        return got;
    }
    ModelSet log;
    SolveParams params;
};

std::vector<Var> range(Var from, Var to) {
    std::vector<Var> out;
    for (Var v = from; v <= to; ++v) out.push_back(v);
    return out;
}

// ---------------------------------------------------------------------------
// Elimination decisions

TEST(SatEliteElimination, ResolventCountDecides) {
    // x = 1 has three positive and two negative binary clauses; everything
    // else is frozen. Six non-tautological resolvents exceed the five
    // clauses of x; one tautological pair leaves five, which is allowed.
    const std::pair<oracle::Cnf, bool> kCases[] = {
        {{{1, 2}, {1, 3}, {1, 4}, {-1, 5}, {-1, 6}}, false},
        {{{1, 2}, {1, 3}, {1, 4}, {-1, 5}, {-1, -2}}, true},
    };
    for (const auto& [f, eliminated] : kCases) {
        Prepro p(f, 6, range(2, 6));
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.eliminated(1), eliminated);
        EXPECT_EQ(p.s.numEliminatedVars(), eliminated ? 1u : 0u);
        EXPECT_EQ(p.s.stats.eliminated, eliminated ? 1u : 0u);
        EXPECT_EQ(p.s.numConstraints(), 5u);
    }
}

// x = 1 occurs positively with each of 2..12 and negatively in `negatives`
// clauses that contain all of -2..-12, so every resolvent is a tautology.
oracle::Cnf occurrenceFormula(int negatives) {
    oracle::Cnf f;
    for (int k = 2; k <= 12; ++k) f.push_back({1, k});
    for (int j = 0; j != negatives; ++j) {
        std::vector<int> cl = {-1};
        for (int k = 2; k <= 12; ++k) cl.push_back(-k);
        cl.push_back(13 + j);
        f.push_back(cl);
    }
    return f;
}

TEST(SatEliteElimination, OccurrenceCutoffNeedsBothSignsAboveIt) {
    struct Case {
        int negatives;
        uint32 maxOcc;
        bool eliminated;
    };
    const Case kCases[] = {{3, 10, true}, {11, 10, false}, {11, UINT32_MAX, true}, {11, 11, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.negatives);
        Prepro p(occurrenceFormula(c.negatives), 12 + c.negatives, range(2, 12 + c.negatives));
        p.pre->maxOcc = c.maxOcc;
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.eliminated(1), c.eliminated);
    }
}

// x = 1 with `positives` clauses (1 k) and `negatives` clauses (-1 k), over
// distinct frozen variables k: positives * negatives resolvents, none of
// them tautological, against positives + negatives clauses.
oracle::Cnf productFormula(int positives, int negatives) {
    oracle::Cnf f;
    for (int k = 0; k != positives + negatives; ++k) f.push_back({k < positives ? 1 : -1, k + 2});
    return f;
}

TEST(SatEliteElimination, GrowingBoundRounds) {
    // Rounds with bounds 1, 2, 4, ... up to elimGrow follow the fixpoint
    // of bound 0; x needs a bound of positives * negatives minus its clauses.
    // A round is an iteration: none starts once the iterations are used up.
    struct Case {
        int positives, negatives;
        uint32 elimGrow;
        bool eliminated;
        uint32 maxIters = UINT32_MAX;
    };
    const Case kCases[] = {{2, 3, 0, false},   {2, 3, 1, true},    {3, 3, 2, false},
                           {3, 3, 3, true},    {3, 3, 4, true},    {3, 4, 4, false},
                           {3, 4, 5, true},    {2, 2, 0, true},    {2, 3, 1, false, 1},
                           {2, 3, 1, true, 2}, {3, 3, 4, false, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.positives << "x" << c.negatives << " grow "
                                        << c.elimGrow << " iterations " << c.maxIters);
        const int vars = 1 + c.positives + c.negatives;
        const oracle::Cnf f = productFormula(c.positives, c.negatives);
        EnumeratingPrepro p(f, vars, range(2, vars));
        p.s.strategies.elimGrow = c.elimGrow;
        p.pre->maxIters = c.maxIters;
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.eliminated(1), c.eliminated);
        EXPECT_EQ(p.s.numConstraints(),
                  uint32(c.eliminated ? c.positives * c.negatives : c.positives + c.negatives));
        EXPECT_EQ(p.models(), oracle::allModels(f, vars));
    }
}

TEST(SatEliteElimination, GateDefinitionsNeedOnlyGateTimesOtherResolvents) {
    // x = 1 is defined over frozen 2 and 3 and occurs in the other clauses
    // (1 4) (1 5) (-1 6) (-1 7). With the gate, the resolvents of its
    // clauses with the others suffice; without it, the other clauses also
    // resolve with each other and there are too many resolvents.
    const oracle::Cnf others = {{1, 4}, {1, 5}, {-1, 6}, {-1, 7}};
    struct Case {
        const char* name;
        oracle::Cnf definition;
        bool gates;
        uint32 clausesAfter; // 0: x is kept
    };
    const Case kCases[] = {
        // x <-> 2 & 3: (-2 -3 6) (-2 -3 7) (2 4) (3 4) (2 5) (3 5).
        {"and", {{-1, 2}, {-1, 3}, {1, -2, -3}}, true, 6},
        {"and", {{-1, 2}, {-1, 3}, {1, -2, -3}}, false, 0},
        // ~x <-> 2 & 3: the gate clauses hold the other sign of x.
        {"negated and", {{1, 2}, {1, 3}, {-1, -2, -3}}, true, 6},
        // x <-> 2: (-2 6) (-2 7) (2 4) (2 5).
        {"equivalence", {{-1, 2}, {1, -2}}, true, 4},
        {"equivalence", {{-1, 2}, {1, -2}}, false, 0},
        // (-1 3) is missing, so 1 is no gate output and stays.
        {"no gate", {{-1, 2}, {1, -2, -3}}, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.gates ? " with gates" : ""));
        oracle::Cnf f = c.definition;
        f.insert(f.end(), others.begin(), others.end());
        EnumeratingPrepro p(f, 7, range(2, 7));
        p.s.strategies.elimGates = c.gates;
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.eliminated(1), c.clausesAfter != 0);
        EXPECT_EQ(p.s.numConstraints(), c.clausesAfter != 0 ? c.clausesAfter : uint32(f.size()));
        EXPECT_EQ(p.models(), oracle::allModels(f, 7));
    }
}

// The clause (-1 from ... to).
std::vector<int> longNegative(int from, int to) {
    std::vector<int> c = seq(from, to);
    c.insert(c.begin(), -1);
    return c;
}

TEST(SatEliteElimination, ExtraEliminationsKeepResolventsShort) {
    // An elimination that only a round's bound or a gate allows makes no
    // resolvent longer than 20 literals; one the plain rule allows is made
    // whatever the length. Every variable but 1 is frozen.
    struct Case {
        const char* name;
        oracle::Cnf f;
        bool gates;
        uint32 elimGrow;
        bool eliminated;
    };
    const Case kCases[] = {
        // Plain rule: one resolvent (-2 3 ... 22) for three clauses.
        {"plain", {{-1, 2}, {1, -2}, longNegative(3, 22)}, true, 8, true},
        // x <-> 2 & 3: the gate resolvent (-2 -3 7 ... 25) has 21 literals,
        // (-2 -3 7 ... 24) 20.
        {"gate 21",
         {{-1, 2}, {-1, 3}, {1, -2, -3}, {1, 4}, {1, 5}, {-1, 6}, longNegative(7, 25)},
         true,
         0,
         false},
        {"gate 20",
         {{-1, 2}, {-1, 3}, {1, -2, -3}, {1, 4}, {1, 5}, {-1, 6}, longNegative(7, 24)},
         true,
         0,
         true},
        // Six resolvents for five clauses, the longest (2 6 ... 25) or (2 6 ... 24).
        {"round 21", {{1, 2}, {1, 3}, {-1, 4}, {-1, 5}, longNegative(6, 25)}, false, 1, false},
        {"round 20", {{1, 2}, {1, 3}, {-1, 4}, {-1, 5}, longNegative(6, 24)}, false, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Prepro p(c.f, 25, range(2, 25));
        p.s.strategies.elimGates = c.gates;
        p.s.strategies.elimGrow = c.elimGrow;
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.eliminated(1), c.eliminated);
    }
}

TEST(SatEliteElimination, PureVariablesOnlyWithoutEnumeration) {
    for (bool enumerate : {false, true}) {
        SCOPED_TRACE(enumerate);
        Prepro p({{1, 2}, {1, 3}, {1, 4, 5}, {-2, -3, 4}}, 5, {2, 3, 4, 5});
        p.pre->setEnumerate(enumerate);
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.eliminated(1), !enumerate);
        EXPECT_EQ(p.s.numConstraints(), enumerate ? 4u : 1u);
    }
}

TEST(SatEliteElimination, FrozenVariablesStay) {
    // Without frozen variables this chain of equivalences loses every
    // variable but one; a frozen variable stays whatever its cost.
    const oracle::Cnf chain = {{-1, 2}, {1, -2}, {-2, 3}, {2, -3}, {-3, 4}, {3, -4}};
    Prepro unfrozen(chain, 4);
    ASSERT_TRUE(unfrozen.finish());
    EXPECT_EQ(unfrozen.s.numEliminatedVars(), 3u);
    for (Var v = 1; v <= 4; ++v) {
        SCOPED_TRACE(v);
        Prepro p(chain, 4, {v});
        ASSERT_TRUE(p.finish());
        EXPECT_FALSE(p.s.eliminated(v));
        EXPECT_EQ(p.s.numEliminatedVars(), 3u);
    }
}

TEST(SatEliteSimplification, StrengthenedBinaryBecomesFact) {
    Prepro p({{1, 2}, {1, -2}, {-1, 2, 3, 4}}, 4, range(1, 4));
    ASSERT_TRUE(p.finish());
    EXPECT_TRUE(p.s.isTrue(lit(1)));
    EXPECT_EQ(p.s.level(1), 0u);
    // 1 satisfies (1 2); (-1 2 3 4) loses -1 and is subsumed by nothing.
    EXPECT_EQ(p.s.numConstraints(), 1u);
    EXPECT_FALSE(p.s.isTrue(lit(2)));
}

TEST(SatEliteSimplification, SubsumedAndStrengthenedClauses) {
    struct Case {
        const char* name;
        oracle::Cnf f;
        int vars;
        uint32 constraints, binary;
    };
    std::vector<int> strengthened = seq(2, 11);
    strengthened.insert(strengthened.begin(), -1);
    // Variables 1 and 2 in 40 further clauses each: (1 2) is compared only
    // with the clauses that hold both of its variables.
    oracle::Cnf crowded = {{1, 2, 3}, {-1, 2, 4}, {1, 2}};
    for (int k = 0; k != 40; ++k) {
        crowded.push_back({1, 10 + k, 50 + k});
        crowded.push_back({2, 90 + k, 130 + k});
    }
    const Case kCases[] = {
        // (1 2) subsumes two clauses and (4 -1) one.
        {"short", {{1, 2, 3, 4, 5}, {1, 2}, {2, 3, 1}, {-1, 4, 5, 6}, {4, -1}}, 6, 2, 2},
        // Clauses of more than nine literals are compared through marks:
        // 1..11 subsumes 1..12 and strengthens -1 2..11 to 2..11, which
        // then subsumes 1..11.
        {"long", {seq(1, 11), seq(1, 12), strengthened}, 12, 1, 0},
        // (1 2) subsumes (1 2 3) and strengthens (-1 2 4) to (2 4).
        {"crowded", crowded, 169, 82, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Prepro p(c.f, c.vars, range(1, Var(c.vars)));
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.numConstraints(), c.constraints);
        EXPECT_EQ(p.s.numBinaryConstraints(), c.binary);
        EXPECT_EQ(p.s.numAssignedVars(), 0u);
    }
}

TEST(SatEliteSimplification, ManyDestroyedClausesBeforeAnElimination) {
    // (4 5) subsumes 2000 clauses (4 5 w). Eliminating 1 then replaces
    // (1 2) and (-1 3) by (2 3) while the other occurrences of 2 and 3 stay.
    oracle::Cnf f = {{1, 2}, {-1, 3}, {4, 5}, {2, 6}, {2, 7}, {2, 8}, {3, 9}, {3, 10}, {3, 11}};
    for (int w = 12; w != 2012; ++w) f.push_back({4, 5, w});
    Prepro p(f, 2011, range(2, 11));
    SolveParams params;
    OneModelLog log;
    params.enumerator->setReport(&log);
    params.enumerator->init(p.s, 1);
    ASSERT_TRUE(p.finish());
    EXPECT_TRUE(p.s.eliminated(1));
    EXPECT_EQ(p.s.numEliminatedVars(), 1u);
    EXPECT_EQ(p.s.numConstraints(), 8u);
    EXPECT_EQ(p.s.numBinaryConstraints(), 8u);
    solve(p.s, params);
    ASSERT_EQ(log.models.size(), 1u);
    EXPECT_TRUE(oracle::satisfies(f, log.models[0]));
}

TEST(SatEliteSimplification, ClauseFalseAtTheStartFails) {
    // The clause is stored first; the facts that falsify it come later.
    Prepro p({{1, 2}, {-1}, {-2}}, 2);
    ASSERT_TRUE(p.loaded);
    EXPECT_FALSE(p.s.endAddConstraints());
}

TEST(SatEliteSimplification, AddClauseDropsDuplicatesAndTautologies) {
    Solver s;
    SatElite* pre = new SatElite();
    s.strategies.setSatPrePro(pre);
    for (int v = 0; v != 4; ++v) s.setFrozen(s.addVar(Var_t::atomVar), true);
    s.startAddConstraints();
    const std::vector<std::vector<int>> kClauses = {{1, 1, 2}, {3, -3, 1}, {4, 4}, {2, 1, 2, 1}};
    for (const auto& cl : kClauses) {
        LitVec lits;
        for (int x : cl) lits.push_back(lit(x));
        ASSERT_TRUE(pre->addClause(lits));
    }
    ASSERT_TRUE(s.endAddConstraints());
    EXPECT_TRUE(s.isTrue(lit(4)));
    // (1 2) twice: one subsumes the other; the tautology is gone.
    EXPECT_EQ(s.numConstraints(), 1u);
    EXPECT_EQ(s.numBinaryConstraints(), 1u);
}

std::vector<std::pair<int, uint32>> progressLog_g;
void recordProgress(SatPreprocessor::State st, uint32 n) { progressLog_g.push_back({st, n}); }

TEST(SatEliteLimits, IterationLimitAndProgress) {
    typedef std::vector<std::pair<int, uint32>> Log;
    // Eliminating 1 adds the resolvent (2 3), which waits in the queue for
    // the next iteration unless the iterations are unlimited.
    const std::pair<uint32, Log> kCases[] = {
        {UINT32_MAX, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}},
        {1, {{0, 0}, {1, 1}, {2, 1}, {4, 0}}},
        {2, {{0, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 0}}},
    };
    for (const auto& [maxIters, expected] : kCases) {
        SCOPED_TRACE(maxIters);
        progressLog_g.clear();
        Prepro p({{1, 2}, {-1, 3}}, 3, {2, 3});
        p.pre->maxIters = maxIters;
        p.pre->setProgressCallback(recordProgress);
        ASSERT_TRUE(p.finish());
        EXPECT_TRUE(p.s.eliminated(1));
        EXPECT_EQ(progressLog_g, expected);
    }
}

TEST(SatEliteLimits, TimeLimitStopsAfterABatchOfEliminations) {
    // A chain of 3000 equivalences loses all variables but one, one at a
    // time. The clock is read after every 1000th elimination.
    oracle::Cnf chain;
    for (int v = 1; v != 3000; ++v) {
        chain.push_back({-v, v + 1});
        chain.push_back({v, -(v + 1)});
    }
    const std::pair<int, uint32> kCases[] = {{-1, 2999}, {0, 1000}, {3600, 2999}};
    for (auto [maxTime, eliminated] : kCases) {
        SCOPED_TRACE(maxTime);
        progressLog_g.clear();
        Prepro p(chain, 3000);
        p.pre->maxTime = maxTime;
        p.pre->setProgressCallback(recordProgress);
        ASSERT_TRUE(p.finish());
        EXPECT_EQ(p.s.numEliminatedVars(), eliminated);
        ASSERT_FALSE(progressLog_g.empty());
        EXPECT_EQ(progressLog_g.back().first, eliminated == 1000 ? 4 : 3);
    }
}

// ---------------------------------------------------------------------------
// Model extension

TEST(SatEliteExtension, UnconstrainedVariablesEnumerateDepthFirst) {
    // 1 and 2 are eliminated, in this order; while 3 is true neither is
    // constrained, while 3 is false both are forced true.
    Prepro p({{1, 3}, {2, 3}}, 3, {3});
    ASSERT_TRUE(p.finish());
    ASSERT_TRUE(p.s.eliminated(1));
    ASSERT_TRUE(p.s.eliminated(2));
    Assignment a = p.s.assignment();
    a.words[3] = AssignWord::make(1, value_true);
    const std::pair<ValueRep, ValueRep> kExpected[] = {{value_true, value_true},
                                                       {value_false, value_true},
                                                       {value_true, value_false},
                                                       {value_false, value_false}};
    for (int i = 0; i != 4; ++i) {
        SCOPED_TRACE(i);
        p.pre->extendModel(a);
        EXPECT_EQ(a.value(1), kExpected[i].first);
        EXPECT_EQ(a.value(2), kExpected[i].second);
        EXPECT_EQ(p.pre->hasSymModel(), i != 3);
    }
    a.words[3] = AssignWord::make(1, value_false);
    p.pre->extendModel(a);
    EXPECT_EQ(a.value(1), value_true);
    EXPECT_EQ(a.value(2), value_true);
    EXPECT_FALSE(p.pre->hasSymModel());
    // clearModel ends an enumeration half way.
    a.words[3] = AssignWord::make(1, value_true);
    p.pre->extendModel(a);
    ASSERT_TRUE(p.pre->hasSymModel());
    p.pre->clearModel();
    EXPECT_FALSE(p.pre->hasSymModel());
    p.pre->extendModel(a);
    EXPECT_EQ(a.value(1), value_true);
    EXPECT_EQ(a.value(2), value_true);
}

TEST(SatEliteExtension, DependentVariableFollowsTheLaterOne) {
    // 2 = 1 is eliminated first (frozen 3 keeps the rest): its clauses
    // mention 1, which is eliminated later and decides 2.
    Prepro p({{-2, 1}, {2, -1}, {1, 3}}, 3, {3});
    ASSERT_TRUE(p.finish());
    ASSERT_EQ(p.s.numEliminatedVars(), 2u);
    Assignment a = p.s.assignment();
    a.words[3] = AssignWord::make(1, value_true);
    std::set<std::pair<ValueRep, ValueRep>> seen;
    do {
        p.pre->extendModel(a);
        EXPECT_EQ(a.value(1), a.value(2));
        seen.insert({a.value(1), a.value(2)});
    } while (p.pre->hasSymModel());
    EXPECT_EQ(seen.size(), 2u);
}

// ---------------------------------------------------------------------------
// Randomized checks against brute force

struct Limits {
    uint32 maxIters, maxOcc, elimGrow;
    bool elimGates;
    void apply(Prepro& p) const {
        p.pre->maxIters = maxIters;
        p.pre->maxOcc = maxOcc;
        p.s.strategies.elimGrow = elimGrow;
        p.s.strategies.elimGates = elimGates;
    }
};
const Limits kLimits[] = {{UINT32_MAX, UINT32_MAX, 0, false},
                          {1, UINT32_MAX, 0, false},
                          {UINT32_MAX, 2, 0, false},
                          {2, 0, 0, false},
                          {UINT32_MAX, UINT32_MAX, 8, false},
                          {UINT32_MAX, UINT32_MAX, 0, true},
                          {3, 4, 16, true}};
const uint32 kNumLimits = sizeof(kLimits) / sizeof(kLimits[0]);

TEST(SatEliteRandom, ModelsSatisfyTheOriginalFormula) {
    oracle::Rng rng(1234);
    int sat = 0, unsat = 0;
    uint32 eliminated = 0;
    for (int i = 0; i != 400; ++i) {
        const int vars = rng.range(3, 16);
        const int maxLen = rng.range(2, 6);
        const oracle::Cnf f =
            oracle::randomCnf(rng, vars, rng.range(vars, vars * 5), rng.range(1, maxLen), maxLen);
        std::vector<Var> frozen;
        for (Var v = 1; v <= Var(vars); ++v) {
            if (rng.next() % 5 == 0) frozen.push_back(v);
        }
        const bool isSat = !oracle::allModels(f, vars).empty();
        SCOPED_TRACE(oracle::toDimacs(f, vars));
        Prepro p(f, vars, frozen);
        kLimits[i % kNumLimits].apply(p);
        SolveParams params;
        OneModelLog log;
        params.enumerator->setReport(&log);
        params.enumerator->init(p.s, 1);
        if (p.finish()) solve(p.s, params);
        ASSERT_EQ(log.models.size(), isSat ? 1u : 0u);
        if (isSat) {
            EXPECT_TRUE(oracle::satisfies(f, log.models[0]));
        }
        for (Var v : frozen) EXPECT_FALSE(p.s.eliminated(v));
        (isSat ? sat : unsat) += 1;
        eliminated += p.s.numEliminatedVars();
    }
    // The set is mixed and the preprocessor had work to do.
    EXPECT_GT(sat, 100);
    EXPECT_GT(unsat, 100);
    EXPECT_GT(eliminated, 400u);
}

TEST(SatEliteRandom, EveryModelExactlyOnce) {
    oracle::Rng rng(99);
    uint32 eliminated = 0;
    for (int i = 0; i != 200; ++i) {
        // Some declared variables occur in no clause.
        const int vars = rng.range(2, 12);
        const int used = std::max(1, vars - rng.range(0, 2));
        const int maxLen = rng.range(2, 4);
        const oracle::Cnf f = oracle::randomCnf(rng, used, rng.range(1, used * 2), 2, maxLen);
        const std::vector<uint64_t> expected = oracle::allModels(f, vars);
        for (bool record : {false, true}) {
            SCOPED_TRACE(oracle::toDimacs(f, vars) + (record ? "record" : "backtrack"));
            Prepro p(f, vars);
            kLimits[i % kNumLimits].apply(p);
            ModelSet log;
            SolveParams params;
            ModelEnumerator* e = record ? static_cast<ModelEnumerator*>(new RecordEnumerator())
                                        : new BacktrackEnumerator();
            e->setReport(&log);
            params.setEnumerator(e);
            e->init(p.s, 0);
            if (p.finish()) solve(p.s, params);
            std::vector<uint64_t> got = log.models;
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
            eliminated += p.s.numEliminatedVars();
        }
    }
    EXPECT_GT(eliminated, 200u);
}

// Many clauses over few variables, all satisfied by a planted assignment:
// most of them are subsumed, and every model must still come out once.
TEST(SatEliteRandom, ManySubsumedClauses) {
    oracle::Rng rng(5);
    for (int i = 0; i != 4; ++i) {
        const int vars = 14;
        const uint32_t planted = rng.next();
        oracle::Cnf f;
        while (f.size() != 1500) {
            oracle::Cnf one = oracle::randomCnf(rng, vars, 1, 2, 6);
            bool sat = false;
            for (int l : one[0]) sat = sat || (((planted >> (std::abs(l) - 1)) & 1) == (l > 0));
            if (sat) f.push_back(one[0]);
        }
        SCOPED_TRACE(i);
        const std::vector<uint64_t> expected = oracle::allModels(f, vars);
        ASSERT_FALSE(expected.empty());
        Prepro p(f, vars);
        ModelSet log;
        SolveParams params;
        BacktrackEnumerator* e = new BacktrackEnumerator();
        e->setReport(&log);
        params.setEnumerator(e);
        e->init(p.s, 0);
        ASSERT_TRUE(p.finish());
        EXPECT_LT(p.s.numConstraints(), 300u);
        solve(p.s, params);
        std::vector<uint64_t> got = log.models;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

} // namespace
} // namespace Brelt

// ---------------------------------------------------------------------------
// End to end through the corvane executable

namespace {

using SatEliteCli = cli::ExecutableTest;

TEST_F(SatEliteCli, AllModelsOfTheOriginalFormulaExactlyOnce) {
    struct Case {
        oracle::Cnf f;
        int vars;
    };
    std::vector<Case> cases = {
        // 1 is eliminated and free whenever 2 and 3 are true.
        {{{1, 2}, {-1, 3}}, 3},
        // Variables 3 to 5 occur in no clause.
        {{{1, 2}, {-1, -2}}, 5},
        // The clauses of 3 are all subsumed by (1 2).
        {{{1, 2}, {1, 2, 3}, {1, 2, -3}}, 3},
        // A chain of equivalences: two models.
        {{{-1, 2}, {1, -2}, {-2, 3}, {2, -3}, {-3, 4}, {3, -4}}, 4},
        {oracle::pigeonhole(3, 2), 6},
    };
    oracle::Rng rng(31);
    for (int i = 0; i != 30; ++i) {
        const int vars = rng.range(3, 10);
        cases.push_back({oracle::randomCnf(rng, vars - 1, rng.range(2, vars * 3), 1, 4), vars});
    }
    for (const Case& c : cases) {
        const std::string dimacs = oracle::toDimacs(c.f, c.vars);
        SCOPED_TRACE(dimacs);
        const std::vector<uint64_t> expected = oracle::allModels(c.f, c.vars);
        cli::Outcome r = cli::runCorvane({"-n", "0", "--sat-prepro"}, dimacs);
        ASSERT_EQ(r.exitCode, expected.empty() ? 20 : 10) << r.out;
        std::vector<uint64_t> got;
        for (const auto& m : cli::printedModels(r.out, c.vars)) {
            EXPECT_TRUE(oracle::satisfies(c.f, m));
            got.push_back(oracle::maskOf(m));
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(SatEliteCli, StatsCountEliminatedVariablesUnlessBypassed) {
    // Of this chain of equivalences, 1 and 3 are eliminated; 2 is left
    // without clauses and stays.
    const char* clauses = "-1 2 0\n1 -2 0\n-2 3 0\n2 -3 0\n";
    struct Case {
        const char* header;
        const char* option;
        const char* eliminated;
    };
    // The sat configuration, the default for CNF, preprocesses; the classic one does not.
    const Case kCases[] = {{"p cnf 3 4\n", "--sat-prepro", "(Eliminated: 2)"},
                           {"p cnf 3 4\n", "--configuration=classic", "(Eliminated: 0)"},
                           {"p cnf 3 4\n", "--configuration=auto", "(Eliminated: 2)"},
                           {"p cnf 3 4\n", "--sat-prepro=no", "(Eliminated: 0)"},
                           {"p cnf 3 4000000\n", "--sat-prepro", "(Eliminated: 2)"},
                           {"p cnf 3 4000001\n", "--sat-prepro", "(Eliminated: 0)"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.header) + c.option);
        std::vector<std::string> args = {"-n", "0", "--stats", c.option};
        cli::Outcome r = cli::runCorvane(args, std::string(c.header) + clauses);
        ASSERT_EQ(r.exitCode, 10) << r.out;
        EXPECT_NE(r.out.find(c.eliminated), std::string::npos) << r.out;
        const auto models = cli::printedModels(r.out, 3);
        ASSERT_EQ(models.size(), 2u);
        for (const auto& m : models) EXPECT_TRUE(m[1] == m[2] && m[2] == m[3]);
    }
}

TEST_F(SatEliteCli, ProgressSpinnerAtVerbosityTwo) {
    const std::string chain = "p cnf 3 4\n-1 2 0\n1 -2 0\n-2 3 0\n2 -3 0\n";
    // One iteration: "|", then backspace and the spinner's second character,
    // erased at the end before the time completes the line.
    cli::Outcome r = cli::runCorvane({"--verbose=2", "--sat-prepro"}, chain);
    EXPECT_EQ(r.exitCode, 10);
    EXPECT_NE(r.out.find("c Preprocessing: |\b-\b0."), std::string::npos) << r.out;
    r = cli::runCorvane({"--verbose=2", "--configuration=classic"}, chain);
    EXPECT_NE(r.out.find("c Preprocessing: 0."), std::string::npos) << r.out;
    r = cli::runCorvane({"--sat-prepro"}, chain);
    EXPECT_EQ(r.out.find('|'), std::string::npos) << r.out;
}

TEST_F(SatEliteCli, BenchInstancesGiveVerifiedAnswers) {
    const char* files[][2] = {{"dubois50.cnf", "UNSAT"},       {"bf0432-007.cnf", "UNSAT"},
                              {"flat200-1.cnf", "SAT"},        {"logistics.c.cnf", "SAT"},
                              {"ewddr2-10-by-5-1.cnf", "SAT"}, {"bmc-ibm-13.cnf", "SAT"},
                              {"manol-pipe-f6b.cnf", "UNSAT"}};
    for (auto& [file, status] : files) {
        const std::string path = std::string(CORVANE_BENCH_SAT) + "/" + file;
        if (!std::ifstream(path)) GTEST_SKIP() << "benchmark set not found: " << path;
        SCOPED_TRACE(file);
        int vars;
        const oracle::Cnf f = cli::readCnf(cli::slurp(path), vars);
        cli::Outcome r = cli::runCorvane({"--sat-prepro", "--stats", path});
        const bool sat = std::string(status) == "SAT";
        ASSERT_EQ(r.exitCode, sat ? 10 : 20) << r.out;
        EXPECT_EQ(r.out.find("(Eliminated: 0)"), std::string::npos);
        if (sat) {
            const auto models = cli::printedModels(r.out, vars);
            ASSERT_EQ(models.size(), 1u);
            EXPECT_TRUE(oracle::satisfies(f, models[0]));
        }
    }
}

} // namespace
