// Loop formulas: propagation, reasons and watches on hand-made assignments,
// simplification at level 0, deletion, and searches that prune exactly like
// the clauses a formula stands for.

#include "clause.h"
#include "heuristics.h"
#include "loop_formula.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/constraint_oracle.h"
#include "support/test_literals.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

// The formula of body literals B1 .. Bn and atom literals x1 .. xk, as
// DIMACS literals: the clauses (B1 v .. v Bn v xi).
struct Lf {
    std::vector<int> bodies;
    std::vector<int> atoms;
};

oracle::Cnf clausesOf(const Lf& f) {
    oracle::Cnf out;
    for (int x : f.atoms) {
        out.push_back(f.bodies);
        out.back().push_back(x);
    }
    return out;
}

std::string describe(const Lf& f) {
    std::string r = "bodies";
    for (int b : f.bodies) r += " " + std::to_string(b);
    r += " atoms";
    for (int x : f.atoms) r += " " + std::to_string(x);
    return r;
}

// Creates the formula as the unfounded-set check does and hands it to the
// solver's learnt database; bodyLits[watch] is the watched body literal.
LoopFormula* addFormula(Solver& s, const Lf& f, uint32 watch) {
    LitVec b;
    for (int x : f.bodies) b.push_back(lit(x));
    LoopFormula* lf =
        LoopFormula::newLoopFormula(s, b.size() + f.atoms.size(), b.begin(), b.size(), watch);
    for (int x : f.atoms) lf->addAtom(lit(x), s);
    lf->updateHeuristic(s);
    s.addLearnt(lf, lf->size(), Constraint_t::typeLoop);
    return lf;
}

// A formula over distinct variables from 1..vars, with random signs; with
// shared, an atom literal may be the complement of a body literal.
Lf randomFormula(oracle::Rng& rng, int vars, int n, int k, bool shared = false) {
    std::vector<int> pool;
    for (int v = 1; v <= vars; ++v) pool.push_back(v);
    auto draw = [&] {
        const int j = rng.range(0, int(pool.size()) - 1);
        const int v = pool[j];
        pool.erase(pool.begin() + j);
        return rng.next() & 1 ? v : -v;
    };
    Lf f;
    for (int i = 0; i != n; ++i) f.bodies.push_back(draw());
    std::vector<int> bodies = f.bodies;
    for (int i = 0; i != k; ++i) {
        if (shared && !bodies.empty() && rng.range(0, 2) == 0) {
            const int j = rng.range(0, int(bodies.size()) - 1);
            f.atoms.push_back(-bodies[j]);
            bodies.erase(bodies.begin() + j);
        } else {
            f.atoms.push_back(draw());
        }
    }
    return f;
}

bool decide(Solver& s, int x) { return s.assume(lit(x)) && s.propagate(); }

} // namespace

// Bodies 1, 2, 3 and atom literals -4, -5; the third body is watched.
class LoopFormulaBasics : public ::testing::Test {
protected:
    void SetUp() override {
        addVars(s, 5);
        lf = addFormula(s, f, 2);
        ASSERT_TRUE(s.endAddConstraints());
    }
    const Lf f{{1, 2, 3}, {-4, -5}};
    Solver s;
    LoopFormula* lf = nullptr;
};

TEST_F(LoopFormulaBasics, FalseBodiesForceEveryAtomLiteral) {
    ASSERT_TRUE(decide(s, -1) && decide(s, -2) && decide(s, -3));
    for (int x : {-4, -5}) {
        EXPECT_TRUE(s.isTrue(lit(x)));
        EXPECT_EQ(s.reason(std::abs(x)), Antecedent(lf));
        EXPECT_EQ(asSet(reasonOf(s, lit(x))), (std::set<int>{-1, -2, -3}));
    }
    EXPECT_TRUE(lf->locked(s));
}

TEST_F(LoopFormulaBasics, TrueAtomForcesTheLastBody) {
    ASSERT_TRUE(decide(s, 4) && decide(s, -1) && decide(s, -2));
    EXPECT_TRUE(s.isTrue(lit(3)));
    EXPECT_EQ(asSet(reasonOf(s, lit(3))), (std::set<int>{4, -1, -2}));
    EXPECT_TRUE(lf->locked(s));
}

TEST_F(LoopFormulaBasics, TrueAtomPartKeepsAFalseWatch) {
    ASSERT_TRUE(decide(s, -4) && decide(s, -5) && decide(s, -3));
    EXPECT_TRUE(s.hasWatch(lit(-3), lf));
    EXPECT_FALSE(s.hasWatch(lit(-1), lf) || s.hasWatch(lit(-2), lf));
    LitVec freeLits;
    EXPECT_TRUE(lf->isSatisfied(s, freeLits));
    EXPECT_FALSE(lf->locked(s));
}

TEST_F(LoopFormulaBasics, OpenFormulaListsItsFreeLiterals) {
    ASSERT_TRUE(decide(s, -1) && decide(s, 4));
    LitVec freeLits;
    EXPECT_FALSE(lf->isSatisfied(s, freeLits));
    EXPECT_EQ(asSet(freeLits), (std::set<int>{2, 3, -5}));
    ASSERT_TRUE(decide(s, 2));
    EXPECT_TRUE(lf->isSatisfied(s, freeLits));
}

TEST_F(LoopFormulaBasics, ReasonRaisesActivityAndDecreaseHalvesIt) {
    const uint32 a0 = lf->activity();
    EXPECT_EQ(a0, f.atoms.size()); // the atoms plus no restarts yet
    ASSERT_TRUE(decide(s, -1) && decide(s, -2) && decide(s, -3));
    reasonOf(s, lit(-4));
    reasonOf(s, lit(-5));
    EXPECT_EQ(lf->activity(), a0 + 2);
    lf->decreaseActivity();
    EXPECT_EQ(lf->activity(), (a0 + 2) / 2);
}

// Level-0 simplification: a true body removes the formula; with two bodies
// left it becomes one ternary clause per atom; a false atom literal leaves
// the clause of the bodies.
TEST(LoopFormula, SimplifyAtLevelZero) {
    struct Case {
        const char* name;
        std::vector<int> facts;
        uint32 learnts, binary, ternary; // afterwards
        oracle::Cnf rest;                // the clauses left to enforce
    };
    const Lf f{{1, 2, 3, 4}, {-5, -6}};
    const Case cases[] = {
        {"true body", {2}, 0, 0, 0, {}},
        {"true atom literals", {-5, -6}, 0, 0, 0, {}},
        {"two bodies left", {-1, -3}, 0, 0, 2, {{2, 4, -5}, {2, 4, -6}}},
        {"false atom literal", {5}, 1, 0, 0, {{1, 2, 3, 4}}},
        {"false atom literal, two bodies left", {5, -1, -2}, 0, 1, 0, {{3, 4}}},
        {"nothing assigned", {}, 1, 0, 0, clausesOf(f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Solver s;
        addVars(s, 6);
        addFormula(s, f, 0);
        for (int x : c.facts) ASSERT_TRUE(s.addUnary(lit(x)));
        ASSERT_TRUE(s.endAddConstraints());
        EXPECT_EQ(s.numLearntConstraints(), c.learnts);
        EXPECT_EQ(s.numBinaryConstraints(), c.binary);
        EXPECT_EQ(s.numTernaryConstraints(), c.ternary);
        // What is left still propagates exactly the remaining clauses.
        const std::vector<int> facts = c.facts;
        const oracle::Cnf rest = c.rest;
        const oracle::Condition cond = [&](uint64_t m) {
            for (int x : facts) {
                if (!oracle::holds(x, m)) return false;
            }
            return oracle::holds(rest, m);
        };
        oracle::Rng rng(5);
        EXPECT_EQ(oracle::randomWalk(s, rng, 6, cond, 60), "");
    }
}

// Random formulas, some with literals fixed at level 0, under random
// decisions and backjumps: after every propagation nothing its clauses
// imply is left free, every reason is true and implies its literal, and
// every conflict is one.
TEST(LoopFormula, PropagatesLikeItsClauses) {
    oracle::Rng rng(17);
    for (int round = 0; round != 400; ++round) {
        const int n = rng.range(1, 5), k = rng.range(1, 4);
        const Lf f = randomFormula(rng, n + k, n, k, round % 3 == 0);
        std::vector<int> facts;
        if (round % 4 == 0)
            facts.push_back(rng.next() & 1 ? rng.range(1, n + k) : -rng.range(1, n + k));
        const oracle::Cnf cnf = clausesOf(f);
        SCOPED_TRACE(describe(f) + (facts.empty() ? "" : " fact " + std::to_string(facts[0])));
        const oracle::Condition cond = [&](uint64_t m) {
            return oracle::holds(cnf, m) && (facts.empty() || oracle::holds(facts[0], m));
        };
        Solver s;
        addVars(s, n + k);
        addFormula(s, f, rng.range(0, n - 1));
        bool ok = true;
        for (int x : facts) ok = ok && s.addUnary(lit(x));
        if (!(ok && s.endAddConstraints())) {
            EXPECT_TRUE(oracle::modelsOf(n + k, cond).empty());
            continue;
        }
        ASSERT_EQ(oracle::checkPropagated(s, n + k, cond), "");
        ASSERT_EQ(oracle::randomWalk(s, rng, n + k, cond, 50), "");
    }
}

// Created during search as the unfounded-set check creates it: every body
// false, the body of the highest level watched, every atom literal forced
// by the formula as it is added. Backjumps then undo the bodies.
TEST(LoopFormula, AssertingCreationDuringSearch) {
    oracle::Rng rng(23);
    for (int round = 0; round != 300; ++round) {
        const int n = rng.range(1, 5), k = rng.range(1, 4), vars = n + k + 2;
        const Lf f = randomFormula(rng, vars, n, k);
        SCOPED_TRACE(describe(f));
        Solver s;
        addVars(s, vars);
        ASSERT_TRUE(s.endAddConstraints());
        std::vector<int> order = f.bodies;
        for (size_t i = 1; i < order.size(); ++i) std::swap(order[i], order[rng.range(0, int(i))]);
        for (int b : order) {
            if (s.isFalse(lit(b))) continue;
            ASSERT_TRUE(decide(s, -b));
        }
        uint32 watch = 0;
        for (uint32 i = 1; i != f.bodies.size(); ++i) {
            if (s.level(std::abs(f.bodies[i])) > s.level(std::abs(f.bodies[watch]))) watch = i;
        }
        LitVec b;
        for (int x : f.bodies) b.push_back(lit(x));
        LoopFormula* lf = LoopFormula::newLoopFormula(s, n + k, b.begin(), n, watch);
        for (int x : f.atoms) {
            lf->addAtom(lit(x), s);
            ASSERT_TRUE(s.force(lit(x), Antecedent(lf)));
        }
        lf->updateHeuristic(s);
        s.addLearnt(lf, lf->size(), Constraint_t::typeLoop);
        ASSERT_TRUE(s.propagate());
        const oracle::Cnf cnf = clausesOf(f);
        const oracle::Condition cond = [&](uint64_t m) { return oracle::holds(cnf, m); };
        ASSERT_EQ(oracle::checkPropagated(s, vars, cond), "");
        ASSERT_EQ(oracle::randomWalk(s, rng, vars, cond, 50), "");
    }
}

// Learnt-nogood deletion keeps a formula while it is the reason of an
// assignment and removes it, watches and all, once it is not.
TEST(LoopFormula, DeletionSparesLockedFormulas) {
    Solver s;
    addVars(s, 8);
    LoopFormula* a = addFormula(s, Lf{{1, 2}, {-3, -4}}, 0);
    addFormula(s, Lf{{5, 6}, {-7, -8}}, 0);
    ASSERT_TRUE(s.endAddConstraints());
    ASSERT_TRUE(decide(s, -1) && decide(s, -2));
    ASSERT_TRUE(s.isTrue(lit(-3)) && s.reason(3) == Antecedent(a));
    s.reduceLearnts(1.0f);
    ASSERT_EQ(s.numLearntConstraints(), 1u);
    EXPECT_EQ(&s.getLearnt(0), a);
    for (int x : {-5, -6, 7, 8}) EXPECT_EQ(s.numWatches(lit(x)), 0u) << x;
    // The removed formula no longer propagates.
    ASSERT_TRUE(decide(s, -5) && decide(s, -6));
    EXPECT_EQ(s.value(7), value_free);
    s.undoUntil(0);
    EXPECT_FALSE(a->locked(s));
    s.reduceLearnts(1.0f);
    EXPECT_EQ(s.numLearntConstraints(), 0u);
    for (int x = 1; x <= 8; ++x) EXPECT_EQ(s.numWatches(lit(x)) + s.numWatches(lit(-x)), 0u) << x;
    ASSERT_TRUE(decide(s, -1) && decide(s, -2));
    EXPECT_EQ(s.value(3), value_free);
}

// Random clause sets with loop formulas as learnt nogoods enumerate exactly
// the models of the clause sets with each formula's clauses added; so they
// prune exactly what those clauses prune.
TEST(LoopFormula, SearchPrunesLikeItsClauses) {
    oracle::Rng rng(41);
    for (int round = 0; round != 200; ++round) {
        const int vars = rng.range(7, 10);
        oracle::Cnf cnf = oracle::randomCnf(rng, vars, rng.range(0, vars / 2), 1, 3);
        std::vector<Lf> formulas;
        for (int i = rng.range(1, 3); i != 0; --i) {
            formulas.push_back(
                randomFormula(rng, vars, rng.range(1, 4), rng.range(1, 3), round % 3 == 0));
        }
        oracle::Cnf all = cnf;
        std::string text = oracle::toDimacs(cnf, vars);
        for (const Lf& f : formulas) {
            const oracle::Cnf c = clausesOf(f);
            all.insert(all.end(), c.begin(), c.end());
            text += describe(f) + "\n";
        }
        SCOPED_TRACE(text);
        const std::vector<uint64_t> expected =
            oracle::modelsOf(vars, [&](uint64_t m) { return oracle::holds(all, m); });
        const bool record = round % 2 == 0;
        std::vector<uint64_t> withFormulas, withClauses;
        {
            Solver s;
            if (round % 3 == 0) s.strategies.setHeuristic(new BreltBerkmin());
            if (oracle::load(s, cnf, vars)) {
                for (const Lf& f : formulas)
                    addFormula(s, f, rng.range(0, int(f.bodies.size()) - 1));
                withFormulas = oracle::enumerateAll(s, record, true);
            }
        }
        {
            Solver s;
            if (oracle::load(s, all, vars)) withClauses = oracle::enumerateAll(s, record, true);
        }
        EXPECT_EQ(withFormulas, expected);
        EXPECT_EQ(withClauses, expected);
    }
}
