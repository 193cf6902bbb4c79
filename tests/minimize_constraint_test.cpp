#include "minimize_constraint.h"
#include "solver.h"
#include "support/cnf_oracle.h"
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

} // namespace
} // namespace Brelt
