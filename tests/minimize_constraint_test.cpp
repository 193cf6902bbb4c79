// The minimize constraint: what it forces against the optima level by level,
// its reasons checked against brute force, and optimization through the
// solve loop (bounds, all optima, offsets, the heuristic).

#include "heuristics.h"
#include "minimize_constraint.h"
#include "model_enumerators.h"
#include "satelite.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/model_log.h"
#include "support/test_literals.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Brelt {
namespace {

using oracle::ModelLog;

// ---------------------------------------------------------------------------
// Objectives and their brute-force optimum, independent of the solver

struct Term {
    int lit; // as in DIMACS
    int weight;
};
typedef std::vector<std::vector<Term>> Objective; // level 0 first
typedef std::vector<int64_t> Cost;                // compares lexicographically

bool holds(uint64_t mask, int x) { return ((mask >> (std::abs(x) - 1)) & 1) == uint64_t(x > 0); }
// Variable 0 is true in every assignment.
bool holds(uint64_t mask, Literal p) {
    return p.var() == 0 ? !p.sign() : holds(mask, p.sign() ? -int(p.var()) : int(p.var()));
}

Cost costOf(const Objective& obj, uint64_t mask) {
    Cost c;
    for (const auto& level : obj) {
        int64_t sum = 0;
        for (const Term& t : level) {
            if (holds(mask, t.lit)) sum += t.weight;
        }
        c.push_back(sum);
    }
    return c;
}

struct Optimum {
    bool sat = false;
    Cost cost;
    std::set<uint64_t> models; // all models of that cost
};

Optimum bruteForce(const oracle::Cnf& f, int vars, const Objective& obj) {
    Optimum best;
    for (uint64_t m : oracle::allModels(f, vars)) {
        Cost c = costOf(obj, m);
        if (!best.sat || c < best.cost) {
            best.sat = true;
            best.cost = c;
            best.models.clear();
        }
        if (c == best.cost) best.models.insert(m);
    }
    return best;
}

Objective randomObjective(oracle::Rng& rng, int vars, const std::vector<int>& weights) {
    Objective obj(rng.range(1, 3));
    for (auto& level : obj) {
        const int n = rng.range(1, 2 * vars);
        for (int i = 0; i != n; ++i) {
            const int v = rng.range(1, vars);
            level.push_back({rng.next() & 1 ? v : -v, weights[rng.next() % weights.size()]});
        }
    }
    return obj;
}

const std::vector<int> kSmallWeights = {0, 1, 1, 2, 3, 5, -1, -4};
// Sums far beyond the 32-bit range, and the one weight whose negation is no int.
// Small weights make ties with the optimum frequent.
const std::vector<int> kTieWeights = {1, 1, 1, 2, -1};
const std::vector<int> kBigWeights = {INT_MAX, INT_MAX - 1, 1 << 30, INT_MIN, 7, 0};

struct Instance {
    std::string name;
    oracle::Cnf f;
    int vars;
    Objective obj;
};

std::vector<Instance> instances() {
    oracle::Rng rng(7321);
    std::vector<Instance> out;
    for (int i = 0; i != 30; ++i) {
        const int vars = rng.range(9, 14);
        oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(2 * vars, 5 * vars), 3, 4);
        const bool big = i % 5 == 4;
        out.push_back({(big ? "big weights " : "random ") + std::to_string(i), f, vars,
                       randomObjective(rng, vars, big ? kBigWeights : kSmallWeights)});
    }
    for (int i = 0; i != 3; ++i) {
        out.push_back({"larger " + std::to_string(i), oracle::randomCnf(rng, 16, 56, 3, 3), 16,
                       randomObjective(rng, 16, kSmallWeights)});
    }
    out.push_back({"no clauses", {}, 6, randomObjective(rng, 6, kSmallWeights)});
    // Literals fixed before the search count at once or not at all.
    out.push_back({"units",
                   {{1}, {-2}, {3, 4}, {-4, 5}},
                   5,
                   {{{1, 3}, {-2, 2}, {2, 5}, {3, 1}, {4, 1}}, {{-1, 2}, {4, 3}, {-5, 1}}}});
    out.push_back({"pigeonhole 3 into 2", oracle::pigeonhole(3, 2), 6,
                   randomObjective(rng, 6, kSmallWeights)});
    return out;
}

// ---------------------------------------------------------------------------
// The library side

struct Destroy {
    void operator()(Constraint* c) const { c->destroy(); }
};
typedef std::unique_ptr<MinimizeConstraint, Destroy> MiniPtr;

MiniPtr makeMinimize(Solver& s, const Objective& obj, bool heuristic = false) {
    MiniPtr m(new MinimizeConstraint());
    for (const auto& level : obj) {
        WeightLitVec wl;
        for (const Term& t : level) wl.push_back(WeightLiteral{lit(t.lit), t.weight});
        m->minimize(s, wl, heuristic);
    }
    return m;
}

// The values of the best model as an output prints them.
Cost printedValues(const MinimizeConstraint& m) {
    Cost out;
    for (uint32 i = 0; i != m.numRules(); ++i) {
        int64 v = m.optimum(i);
        if (i + 1 == m.numRules() && m.mode() == 0 && v != MinimizeConstraint::noOptimum) ++v;
        out.push_back(v);
    }
    return out;
}

// The optima as a cost: models must not be lexicographically greater.
Cost bound(const MinimizeConstraint& m) {
    Cost out;
    for (uint32 i = 0; i != m.numRules(); ++i) out.push_back(m.optimum(i));
    return out;
}

// ---------------------------------------------------------------------------
// Propagation, optima and model counts, step by step

// Assigns each literal that is still free as a decision and propagates it.
void decide(Solver& s, const std::vector<int>& xs) {
    for (int x : xs) {
        if (s.value(lit(x).var()) != value_free) continue;
        s.assume(lit(x));
        ASSERT_TRUE(s.propagate()) << x;
    }
}

TEST(MinimizeConstraint, ForcesWhatWouldExceedTheOptimum) {
    Solver s;
    addVars(s, 3);
    MiniPtr m = makeMinimize(s, {{{1, 3}, {2, 2}, {3, 1}}});
    ASSERT_TRUE(s.endAddConstraints());
    // The model with 1 and 3 true costs 4; the next one must cost at most 3.
    decide(s, {1, -2, 3});
    EXPECT_EQ(m->setModel(s), 2u); // below the level of the last counted literal
    EXPECT_EQ(m->optimum(0), 3);
    EXPECT_EQ(m->models(), 1u);
    s.undoUntil(0);
    ASSERT_TRUE(m->backpropagate(s));
    EXPECT_EQ(s.value(1), value_free); // 0 + 3 is allowed
    decide(s, {3});
    EXPECT_TRUE(s.isFalse(lit(1)));    // 1 + 3 is too much
    EXPECT_EQ(s.value(2), value_free); // 1 + 2 is allowed
    LitVec r;
    m->reason(lit(-1), r);
    EXPECT_EQ(std::vector<Literal>(r.begin(), r.end()), std::vector<Literal>{lit(3)});
}

// A literal forced on a level where nothing was counted is forced again once
// that level is undone and a counted literal calls for it.
TEST(MinimizeConstraint, ForcingResumesAfterUndo) {
    Solver s;
    addVars(s, 3);
    MiniPtr m = makeMinimize(s, {{{1, 2}, {2, 1}}});
    ASSERT_TRUE(s.endAddConstraints());
    decide(s, {1, -2, 3});
    m->setModel(s); // cost 2: at most 1 from now on
    s.undoUntil(0);
    decide(s, {3});
    ASSERT_TRUE(m->backpropagate(s));
    EXPECT_TRUE(s.isFalse(lit(1)));
    s.undoUntil(0);
    decide(s, {2});
    EXPECT_TRUE(s.isFalse(lit(1)));
}

TEST(MinimizeConstraint, LessSignificantLevelsDecideOnlyOnATie) {
    Solver s;
    addVars(s, 4);
    MiniPtr m = makeMinimize(s, {{{1, 1}, {2, 1}}, {{3, 5}, {4, 4}}});
    ASSERT_TRUE(s.endAddConstraints());
    decide(s, {1, 2, 3, -4});
    m->setModel(s); // costs (2, 5)
    EXPECT_EQ(bound(*m), (Cost{2, 4}));
    EXPECT_EQ(printedValues(*m), (Cost{2, 5}));
    s.undoUntil(0);
    ASSERT_TRUE(m->backpropagate(s));
    // With level 0 at its optimum, level 1 must stay below 5.
    decide(s, {1, 2});
    EXPECT_TRUE(s.isFalse(lit(3)));
    EXPECT_EQ(s.value(4), value_free);
    // A better level 0 lifts every bound of level 1.
    s.undoUntil(0);
    decide(s, {-2, 1, 3, 4});
    m->setModel(s); // costs (1, 9)
    EXPECT_EQ(bound(*m), (Cost{1, 8}));
    EXPECT_EQ(m->models(), 1u);
}

// A literal that would make its level tie with the optimum is harmful only
// if a less significant level already exceeds its optimum; its reason then
// holds the literals of that level too.
TEST(MinimizeConstraint, TieForcingReachesTheDecidingLevel) {
    Solver s;
    addVars(s, 4);
    MiniPtr m = makeMinimize(s, {{{1, 1}, {2, 1}}, {{3, 1}, {4, 1}}});
    ASSERT_TRUE(s.endAddConstraints());
    decide(s, {1, -2, 3, -4});
    m->setModel(s); // costs (1, 1): the next model must not exceed (1, 0)
    s.undoUntil(0);
    ASSERT_TRUE(m->backpropagate(s));
    decide(s, {-3});
    EXPECT_EQ(s.value(1), value_free); // (1, 0) is allowed
    s.undoUntil(0);
    decide(s, {3});
    for (int x : {-1, -2}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(s.isTrue(lit(x))); // (1, 1) is not
        LitVec r;
        m->reason(lit(x), r);
        EXPECT_EQ(std::vector<Literal>(r.begin(), r.end()), std::vector<Literal>{lit(3)});
    }
}

TEST(MinimizeConstraint, AllOptimaCountModelsOfTheCurrentOptimum) {
    Solver s;
    addVars(s, 3);
    MiniPtr m = makeMinimize(s, {{{1, 2}, {2, 2}, {3, 1}}});
    m->setMode(1);
    ASSERT_TRUE(s.endAddConstraints());
    // Costs 2, 2, then 1: the count starts again with the better optimum.
    const std::pair<std::vector<int>, uint64> steps[] = {
        {{1, -2, -3}, 1}, {{-1, 2, -3}, 2}, {{-1, -2, 3}, 1}};
    for (const auto& step : steps) {
        decide(s, step.first);
        EXPECT_EQ(m->setModel(s), s.decisionLevel() - 1);
        EXPECT_EQ(m->models(), step.second);
        s.undoUntil(0);
    }
    EXPECT_EQ(m->optimum(0), 1);
    EXPECT_EQ(printedValues(*m), Cost{1});
}

// Fixed literals count at once or drop out, zero weights are ignored and
// negative weights stand for the complement plus a constant.
TEST(MinimizeConstraint, LevelsFromTheGivenLiterals) {
    const Objective obj = {{{-1, 2}, {2, 3}, {1, 1}, {5, 4}, {7, 2}, {6, 9}, {4, 0}},
                           {{3, -2}, {-4, 1}, {2, 0}}};
    for (bool heuristic : {false, true}) {
        SCOPED_TRACE(heuristic);
        Solver s;
        addVars(s, 7);
        ASSERT_TRUE(s.addUnary(lit(7)));
        ASSERT_TRUE(s.addUnary(lit(-6)));
        s.setSavedValue(5, value_true);
        MiniPtr m = makeMinimize(s, obj, heuristic);
        EXPECT_EQ(m->numRules(), 2u);
        EXPECT_EQ(m->sum(0), 2);  // 7 is true
        EXPECT_EQ(m->sum(1), -2); // the offset of 3's weight -2
        for (int x : {1, -1, 2, 5, -3, -4}) EXPECT_TRUE(s.hasWatch(lit(x), m.get())) << x;
        for (int x : {3, 4, 6, 7, -7}) EXPECT_FALSE(s.hasWatch(lit(x), m.get())) << x;
        for (Var v : {1u, 2u, 3u, 4u, 5u}) EXPECT_TRUE(s.frozen(v)) << v;
        for (Var v : {6u, 7u}) EXPECT_FALSE(s.frozen(v)) << v;
        // The first watched occurrence decides; a saved value stays.
        const ValueRep saved[] = {value_free, value_true, value_false, value_true,
                                  value_true, value_true, value_free,  value_free};
        for (Var v = 1; v <= 7; ++v) {
            const ValueRep want = heuristic || v == 5 ? saved[v] : value_free;
            EXPECT_EQ(s.savedValue(v), want) << v;
        }
    }
}

TEST(MinimizeConstraint, SetOptimumFailsBelowTheFixedSums) {
    Solver s;
    addVars(s, 3);
    ASSERT_TRUE(s.addUnary(lit(1)));
    MiniPtr m = makeMinimize(s, {{{1, 5}, {2, 1}}, {{3, 2}, {-1, 3}}});
    EXPECT_FALSE(m->setOptimum(0, 4));
    EXPECT_EQ(m->optimum(0), MinimizeConstraint::noOptimum);
    EXPECT_TRUE(m->setOptimum(0, 5));
    EXPECT_TRUE(m->setOptimum(1, 0)); // level 1 is at 0: fixed 1 makes -1 false
    EXPECT_FALSE(m->setOptimum(2, 0));
    // A tie on level 0 lets level 1 decide.
    Solver t;
    addVars(t, 3);
    ASSERT_TRUE(t.addUnary(lit(1)));
    ASSERT_TRUE(t.addUnary(lit(3)));
    MiniPtr n = makeMinimize(t, {{{1, 5}, {2, 1}}, {{3, 2}}});
    EXPECT_TRUE(n->setOptimum(1, 1)); // level 0 unbounded
    EXPECT_FALSE(n->setOptimum(0, 5));
    EXPECT_TRUE(n->setOptimum(0, 6));
}

// ---------------------------------------------------------------------------
// Reasons and conflicts against brute force

// Every assignment of variables 1..vars in which all of ps hold satisfies pred.
template <class Pred> bool forAllExtensions(int vars, const LitVec& ps, Pred pred) {
    for (uint64_t mask = 0; mask != (uint64_t(1) << vars); ++mask) {
        bool all = true;
        for (Literal p : ps) all = all && holds(mask, p);
        if (all && !pred(mask)) return false;
    }
    return true;
}

bool violatesCnf(const oracle::Cnf& f, uint64_t mask) {
    for (const auto& cl : f) {
        bool sat = false;
        for (int x : cl) sat = sat || holds(mask, x);
        if (!sat) return true;
    }
    return false;
}

// The literals fixed on level 0 before trail position end: facts that a
// reason or conflict may leave out, since the solver drops them from every
// nogood anyway.
LitVec facts(const Solver& s, uint32 end) {
    LitVec out;
    for (uint32 i = 0; i != end && s.level(s.trail()[i].var()) == 0; ++i)
        out.push_back(s.trail()[i]);
    return out;
}

// Every literal the constraint forced is implied by its reason under the
// current optima alone, and every reason literal precedes it on the trail.
void checkReasons(const Solver& s, int vars, const Objective& obj, MinimizeConstraint& m) {
    const Cost b = bound(m);
    std::vector<uint32> pos(s.numVars() + 1, 0);
    for (uint32 i = 0; i != s.trail().size(); ++i) pos[s.trail()[i].var()] = i;
    for (uint32 i = 0; i != s.trail().size(); ++i) {
        const Literal p = s.trail()[i];
        const Antecedent& a = s.reason(p.var());
        if (a.isNull() || a.type() != Antecedent::generic || a.constraint() != &m) continue;
        LitVec r;
        m.reason(p, r);
        for (Literal q : r) {
            EXPECT_TRUE(s.isTrue(q));
            EXPECT_LT(pos[q.var()], i);
        }
        LitVec premises = facts(s, i);
        for (Literal q : r) premises.push_back(q);
        premises.push_back(~p);
        EXPECT_TRUE(
            forAllExtensions(vars, premises, [&](uint64_t x) { return b < costOf(obj, x); }))
            << "reason of " << (p.sign() ? "-" : "") << p.var();
    }
}

// A conflict is a nogood of the formula and the optima.
void checkConflict(const Solver& s, const oracle::Cnf& f, int vars, const Objective& obj,
                   const MinimizeConstraint& m) {
    const Cost b = bound(m);
    for (Literal q : s.conflict()) EXPECT_TRUE(s.isTrue(q));
    LitVec premises = facts(s, s.trail().size());
    for (Literal q : s.conflict()) premises.push_back(q);
    EXPECT_TRUE(forAllExtensions(
        vars, premises, [&](uint64_t x) { return violatesCnf(f, x) || b < costOf(obj, x); }));
}

// Random decisions, the solver's conflict resolution and the constraint's own
// backtracking after each model: an optimizer without the enumerators.
TEST(MinimizeReasons, ForcedLiteralsAndConflictsAreImpliedByTheOptima) {
    oracle::Rng rng(4242);
    for (int round = 0; round != 40; ++round) {
        SCOPED_TRACE(round);
        const int vars = rng.range(4, 7);
        const oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(0, 2 * vars), 2, 3);
        const Objective obj = randomObjective(rng, vars, round % 2 ? kTieWeights : kSmallWeights);
        const Optimum best = bruteForce(f, vars, obj);
        Solver s;
        bool ok = oracle::load(s, f, vars);
        MiniPtr m = makeMinimize(s, obj);
        ok = ok && s.endAddConstraints();
        Cost last;
        while (ok) {
            if (!s.propagate()) {
                checkConflict(s, f, vars, obj, *m);
                if (!s.resolveConflict()) break;
                continue;
            }
            checkReasons(s, vars, obj, *m);
            if (s.numFreeVars() != 0) {
                Var v;
                do v = Var(rng.range(1, vars));
                while (s.value(v) != value_free);
                s.assume(Literal(v, rng.next() & 1));
                continue;
            }
            const uint64_t mask = oracle::maskOf(oracle::modelOf(s));
            const Cost c = costOf(obj, mask);
            EXPECT_FALSE(violatesCnf(f, mask));
            EXPECT_FALSE(bound(*m) < c);
            if (!last.empty()) {
                EXPECT_LT(c, last);
            }
            last = c;
            if (!m->backtrackFromModel(s)) break;
        }
        EXPECT_EQ(!last.empty(), best.sat);
        if (best.sat) {
            EXPECT_EQ(last, best.cost);
        }
    }
}

// Tightening the optima on a model without going back: backpropagate itself
// resolves the assignment that now exceeds them, by a learnt nogood.
TEST(MinimizeReasons, BackpropagateResolvesAnAssignmentWorseThanTheOptima) {
    for (const Instance& in : instances()) {
        SCOPED_TRACE(in.name);
        const Optimum best = bruteForce(in.f, in.vars, in.obj);
        Solver s;
        const bool loaded = oracle::load(s, in.f, in.vars);
        MiniPtr m = makeMinimize(s, in.obj);
        if (!loaded || !s.endAddConstraints()) {
            EXPECT_FALSE(best.sat);
            continue;
        }
        std::vector<Cost> costs;
        while (s.search(~uint64(0), 1000, 0.0, false) == value_true) {
            const Cost c = costOf(in.obj, oracle::maskOf(oracle::modelOf(s)));
            if (!costs.empty()) {
                ASSERT_LT(c, costs.back());
            }
            costs.push_back(c);
            m->setModel(s);
            if (!m->backpropagate(s)) break;
            uint32 level = 0;
            EXPECT_FALSE(m->conflict(level));
        }
        ASSERT_EQ(!costs.empty(), best.sat);
        if (best.sat) {
            EXPECT_EQ(costs.back(), best.cost);
        }
    }
}

// ---------------------------------------------------------------------------
// Optimization through solve() and the enumerators

enum Kind { backtrackKind, recordKind };

struct SolveSetup {
    const char* name;
    Kind kind;
    bool restartOnModel;
    bool satelite;
    bool berkmin;
    uint32 restartBase;
    bool modelPhases = false;
};

const SolveSetup kSetups[] = {
    {"backtrack", backtrackKind, false, false, false, 100},
    {"record", recordKind, false, false, false, 100},
    {"backtrack, restart on model", backtrackKind, true, false, false, 100},
    {"record, berkmin, restart on model", recordKind, true, false, true, 100},
    {"record, berkmin, restart after every conflict", recordKind, false, false, true, 1},
    {"backtrack, satelite", backtrackKind, false, true, false, 100},
    {"backtrack, model phases", backtrackKind, false, false, false, 100, true},
    {"record, berkmin, model phases, restart after every conflict", recordKind, false, false, true,
     1, true},
};

// One optimization run in the order a front end takes: problem, minimize
// constraint, mode and bounds, enumerator, end of the problem.
struct Optimization {
    Optimization(const Instance& in, const SolveSetup& st, int mode, const Cost& bounds = {})
        : log(in.f) {
        if (st.satelite) s.strategies.setSatPrePro(new SatElite());
        if (st.berkmin) s.strategies.setHeuristic(new BreltBerkmin());
        loaded = oracle::load(s, in.f, in.vars);
        m = makeMinimize(s, in.obj);
        m->setMode(mode);
        for (uint32 i = 0; i != bounds.size(); ++i)
            boundsSet = boundsSet && m->setOptimum(i, bounds[i]);
        m->simplify(s, false);
        ModelEnumerator* e = st.kind == recordKind
                                 ? static_cast<ModelEnumerator*>(new RecordEnumerator())
                                 : new BacktrackEnumerator();
        e->setReport(&log);
        e->setMinimize(m.get());
        e->setRestartOnModel(st.restartOnModel);
        e->setModelPhases(st.modelPhases);
        p.setEnumerator(e);
        p.restartBase = st.restartBase;
        e->init(s, 0);
        loaded = loaded && s.endAddConstraints();
    }
    // Solves; false once the search space is exhausted (or nothing to search).
    bool run() { return loaded && boundsSet && solve(s, p); }
    std::vector<Cost> costs(const Objective& obj) const {
        std::vector<Cost> out;
        for (uint64_t mask : log.models) out.push_back(costOf(obj, mask));
        return out;
    }

    Solver s;
    MiniPtr m;
    SolveParams p;
    ModelLog log;
    bool loaded = false;
    bool boundsSet = true;
};

// Optimizing, every model is better than the one before and the last one is
// optimal. Enumerating all optima, models never get worse, and those of the
// final optimum are exactly the optimal models, each once.
TEST(Optimization, ModelsEndInTheOptimum) {
    for (const Instance& in : instances()) {
        const Optimum best = bruteForce(in.f, in.vars, in.obj);
        for (int mode : {0, 1}) {
            for (const SolveSetup& st : kSetups) {
                SCOPED_TRACE(in.name + " / " + st.name + " / mode " + std::to_string(mode));
                Optimization o(in, st, mode);
                EXPECT_FALSE(o.run());
                if (!o.loaded) {
                    EXPECT_FALSE(best.sat);
                    continue;
                }
                EXPECT_TRUE(o.log.complete);
                EXPECT_EQ(o.log.nonModels, 0);
                const std::vector<Cost> costs = o.costs(in.obj);
                ASSERT_EQ(!costs.empty(), best.sat);
                if (!best.sat) continue;
                std::multiset<uint64_t> optimal;
                for (size_t i = 0; i != costs.size(); ++i) {
                    if (i > 0) {
                        EXPECT_TRUE(mode == 0 ? costs[i] < costs[i - 1]
                                              : !(costs[i - 1] < costs[i]))
                            << i;
                    }
                    if (costs[i] == best.cost) optimal.insert(o.log.models[i]);
                }
                EXPECT_EQ(costs.back(), best.cost);
                EXPECT_EQ(printedValues(*o.m), best.cost);
                if (mode == 0) {
                    EXPECT_EQ(optimal.size(), 1u);
                    EXPECT_EQ(best.models.count(o.log.models.back()), 1u);
                    EXPECT_EQ(o.m->models(), 1u);
                } else {
                    EXPECT_EQ(optimal,
                              std::multiset<uint64_t>(best.models.begin(), best.models.end()));
                    EXPECT_EQ(o.m->models(), best.models.size());
                }
            }
        }
    }
}

// Bounds given before the search: the prefix of the optimum's cost over the
// first `levels` levels (0 = all), the last of them moved by delta.
struct BoundCase {
    const char* name;
    uint32 levels;
    int64 delta;
};

const BoundCase kBounds[] = {
    {"the optimum", 0, 0},         {"just below the optimum", 0, -1}, {"first level only", 1, 0},
    {"first level, below", 1, -1}, {"first level, above", 1, 3},
};

TEST(Optimization, InitialBoundRestrictsTheSearch) {
    for (const Instance& in : instances()) {
        const Optimum best = bruteForce(in.f, in.vars, in.obj);
        if (!best.sat) continue;
        for (const BoundCase& bc : kBounds) {
            Cost bounds(best.cost.begin(),
                        best.cost.begin() + (bc.levels ? bc.levels : best.cost.size()));
            bounds.back() += bc.delta;
            Cost padded = bounds;
            padded.resize(best.cost.size(), MinimizeConstraint::noOptimum);
            const bool reachable = !(padded < best.cost);
            for (int mode : {0, 1}) {
                for (const SolveSetup& st : {kSetups[0], kSetups[1]}) {
                    SCOPED_TRACE(in.name + " / " + bc.name + " / " + st.name + " / mode " +
                                 std::to_string(mode));
                    Optimization o(in, st, mode, bounds);
                    EXPECT_FALSE(o.run());
                    const std::vector<Cost> costs = o.costs(in.obj);
                    for (const Cost& c : costs) EXPECT_FALSE(padded < c);
                    if (!reachable) {
                        EXPECT_TRUE(costs.empty());
                        continue;
                    }
                    EXPECT_TRUE(o.boundsSet);
                    ASSERT_FALSE(costs.empty());
                    EXPECT_EQ(costs.back(), best.cost);
                    EXPECT_EQ(o.m->models(), mode == 0 ? 1u : best.models.size());
                }
            }
        }
    }
}

// Without the constraint in the enumerator (the objective ignored) every model
// counts, and a constraint that knows no optimum never prunes.
TEST(Optimization, IgnoredObjectiveEnumeratesEveryModel) {
    const std::vector<Instance> all = instances();
    for (size_t i = 0; i != 8; ++i) {
        const Instance& in = all[i];
        for (Kind kind : {backtrackKind, recordKind}) {
            SCOPED_TRACE(in.name + (kind == recordKind ? " / record" : " / backtrack"));
            Solver s;
            ModelLog log(in.f);
            const bool loaded = oracle::load(s, in.f, in.vars);
            MiniPtr m = makeMinimize(s, in.obj);
            SolveParams p;
            ModelEnumerator* e = kind == recordKind
                                     ? static_cast<ModelEnumerator*>(new RecordEnumerator())
                                     : new BacktrackEnumerator();
            e->setReport(&log);
            p.setEnumerator(e);
            e->init(s, 0);
            EXPECT_FALSE(loaded && s.endAddConstraints() && solve(s, p));
            const std::vector<uint64_t> expected = oracle::allModels(in.f, in.vars);
            EXPECT_EQ(std::multiset<uint64_t>(log.models.begin(), log.models.end()),
                      std::multiset<uint64_t>(expected.begin(), expected.end()));
            EXPECT_EQ(m->optimum(0), MinimizeConstraint::noOptimum);
        }
    }
}

TEST(Optimization, SymmetricModelsMatterOnlyForAllOptima) {
    const struct {
        bool withMinimize;
        int mode;
        bool ignore;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, 1, false}};
    for (const auto& c : cases) {
        Solver s;
        addVars(s, 2);
        MiniPtr m = makeMinimize(s, {{{1, 1}}});
        m->setMode(c.mode);
        for (Enumerator* e : {static_cast<Enumerator*>(new NullEnum()),
                              static_cast<Enumerator*>(new BacktrackEnumerator())}) {
            if (c.withMinimize) e->setMinimize(m.get());
            EXPECT_EQ(e->ignoreSymmetric(), c.ignore) << c.withMinimize << c.mode;
            e->destroy();
        }
    }
}

// A constant given as an offset and one that comes from negative weights
// shift the sums alike: the values are those of the objective as written.
TEST(Optimization, OffsetsShiftTheValues) {
    const struct {
        const char* name;
        Objective obj;
        int64 offset;
    } cases[] = {{"offset", {{{-1, 1}, {-2, 2}}}, -3},
                 {"negative weights", {{{1, -1}, {2, -2}}}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Solver s;
        addVars(s, 2);
        MiniPtr m = makeMinimize(s, c.obj);
        m->adjustSum(0, c.offset);
        EXPECT_EQ(m->sum(0), -3);
        BacktrackEnumerator* e = new BacktrackEnumerator();
        SolveParams p;
        p.setEnumerator(e);
        e->setMinimize(m.get());
        e->init(s, 0);
        ASSERT_TRUE(s.endAddConstraints());
        EXPECT_FALSE(solve(s, p));
        EXPECT_EQ(printedValues(*m), Cost{-3});
    }
}

// With the objective in the heuristic, every decision on a minimize variable
// falsifies its literal: without clauses the first model is optimal.
TEST(Optimization, HeuristicPrefersTheCheapValues) {
    const Objective obj = {{{-1, 3}, {-2, 1}, {3, 2}}, {{-4, 5}, {1, 1}}};
    for (bool heuristic : {false, true}) {
        SCOPED_TRACE(heuristic);
        Solver s;
        s.strategies.setHeuristic(new BreltBerkmin());
        const oracle::Cnf none;
        ModelLog log(none);
        addVars(s, 4);
        MiniPtr m = makeMinimize(s, obj, heuristic);
        BacktrackEnumerator* e = new BacktrackEnumerator();
        SolveParams p;
        p.setEnumerator(e);
        e->setReport(&log);
        e->setMinimize(m.get());
        e->init(s, 0);
        ASSERT_TRUE(s.endAddConstraints());
        EXPECT_FALSE(solve(s, p));
        ASSERT_FALSE(log.models.empty());
        EXPECT_EQ(costOf(obj, log.models.front()) == (Cost{0, 1}), heuristic);
        EXPECT_EQ(costOf(obj, log.models.back()), (Cost{0, 1}));
    }
}

// After a model with restart on model, the search starts again at the root
// and the minimize constraint makes the first decision.
TEST(Optimization, RestartOnModelDecidesAMinimizeLiteral) {
    Solver s;
    addVars(s, 4);
    MiniPtr m = makeMinimize(s, {{{1, 1}, {2, 1}}, {{3, 1}, {4, 2}}});
    RecordEnumerator* e = new RecordEnumerator();
    SolveParams p;
    p.setEnumerator(e);
    e->setMinimize(m.get());
    e->setRestartOnModel(true);
    e->init(s, 0);
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(lit(4));
    ASSERT_EQ(s.search(~uint64(0), 100, 0.0, false), value_true);
    ASSERT_TRUE(e->backtrackFromModel(s));
    ASSERT_EQ(s.decisionLevel(), 1u);
    EXPECT_EQ(s.decision(1), lit(-3)); // the first free literal of the last level
    EXPECT_TRUE(s.isFalse(lit(4)));    // 2 on level 1 is too much, at the root already
}

// With model phases, plain optimization leaves a model for the root level,
// with no backtrack level left to hold off restarts; the minimize constraint
// decides first, and the saved phases are the model, again after each best
// step of rephasing. Enumerating all optima backtracks from the model as
// before.
TEST(Optimization, ModelPhasesRestartFromTheModel) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Solver s;
        addVars(s, 4);
        MiniPtr m = makeMinimize(s, {{{1, 1}, {2, 1}, {3, 1}, {4, 2}}});
        m->setMode(mode);
        BacktrackEnumerator* e = new BacktrackEnumerator();
        SolveParams p;
        p.setEnumerator(e);
        e->setMinimize(m.get());
        e->setModelPhases(true);
        e->init(s, 0);
        ASSERT_TRUE(s.endAddConstraints());
        ASSERT_TRUE(s.assume(lit(4)) && s.propagate());
        ASSERT_TRUE(s.assume(lit(3)) && s.propagate());
        ASSERT_EQ(s.search(~uint64(0), 100, 0.0, false), value_true);
        std::vector<ValueRep> model;
        for (Var v = 1; v <= 4; ++v) model.push_back(s.value(v));
        ASSERT_TRUE(e->backtrackFromModel(s));
        if (mode != 0) {
            EXPECT_GT(s.backtrackLevel(), 0u);
            continue;
        }
        EXPECT_EQ(s.backtrackLevel(), 0u);
        ASSERT_EQ(s.decisionLevel(), 1u);
        EXPECT_EQ(s.decision(1), lit(-4)); // the heaviest literal of the last level
        auto savedModel = [&] {
            for (Var v = 1; v <= 4; ++v) {
                if (s.savedValue(v) != model[v - 1]) return false;
            }
            return true;
        };
        s.undoUntil(0);
        EXPECT_TRUE(savedModel());
        // The cycle without walks: best, original, best, inverted.
        const bool afterStep[] = {true, false, true, false};
        for (bool expected : afterStep) {
            s.rephase();
            EXPECT_EQ(savedModel(), expected);
        }
    }
}

} // namespace
} // namespace Brelt
