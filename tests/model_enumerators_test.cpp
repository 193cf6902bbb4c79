// Model enumeration: every model exactly once by backtracking and by solution
// recording, model limits, assumptions, projection, and restarts during
// enumeration.

#include "clause.h"
#include "model_enumerators.h"
#include "program_builder.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/model_log.h"
#include "support/test_literals.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Brelt {
namespace {

using oracle::ModelLog;

enum Kind { backtrackKind, recordKind };

struct EnumSetup {
    Kind kind;
    // makeEnumerator reads this for backtrackKind only, so the zero in the record entry has no
    // effect.
    unsigned projectOpts; // backtracking enumerator only
    const char* name;
};

// The order matters because tests pick entries by position: 0 is backtracking with options 7, 1 is
// backtracking with options 0, and 9 is recording. Insert new entries at the end. The value 15
// lies above the largest option value and ends up as 7.
const EnumSetup kEnumerators[] = {
    {backtrackKind, 7, "backtrack 7"},   {backtrackKind, 0, "backtrack 0"},
    {backtrackKind, 1, "backtrack 1"},   {backtrackKind, 2, "backtrack 2"},
    {backtrackKind, 3, "backtrack 3"},   {backtrackKind, 4, "backtrack 4"},
    {backtrackKind, 5, "backtrack 5"},   {backtrackKind, 6, "backtrack 6"},
    {backtrackKind, 15, "backtrack 15"}, {recordKind, 0, "record"},
};

// Returns a raw pointer to a heap object. Enumeration passes it on to its SolveParams and does not
// delete it itself.
ModelEnumerator* makeEnumerator(const EnumSetup& e) {
    if (e.kind == recordKind) return new RecordEnumerator();
    return new BacktrackEnumerator(e.projectOpts);
}

// Names of variables: a non-empty name projects the variable, unless it
// starts with "_"; an empty name is ignored.
typedef std::map<Var, std::string> Names;

// One enumeration run: formula, symbol table, enumerator, solve.
struct Enumeration {
    // Leaves the solver ready to search. The symbol table and the projection switch must be in
    // place before init, which works out the projected variables from them. A numModels of 0 sets
    // no limit. The formula is kept by reference here, so it must outlive the object; callers hold
    // it in a local declared earlier.
    Enumeration(const oracle::Cnf& a_f, int a_vars, const EnumSetup& setup, bool project,
                const Names& names, uint64 numModels = 0)
        : f(a_f), vars(a_vars), log(a_f) {
        loaded = oracle::load(s, f, vars);
        AtomIndex* index = new AtomIndex();
        for (const auto& n : names) {
            // The new entry is appended, so it is the last one and its literal can be set by
            // index. This has to happen before sortUnsorted, which may move entries.
            index->addUnsorted(n.first, n.second);
            (*index)[index->size() - 1].second.lit = posLit(n.first);
        }
        index->sortUnsorted();
        s.strategies.setSymTab(index);
        e = makeEnumerator(setup);
        e->setEnableProjection(project);
        e->setReport(&log);
        p.setEnumerator(e);
        e->init(s, numModels);
        // The short circuit skips endAddConstraints when loading has already failed. The flag
        // keeps either failure for the tests to check.
        loaded = loaded && s.endAddConstraints();
    }
    // Does not look at the loaded flag, so callers assert it first. A false result means that no
    // models are left under these assumptions, not that the formula has none.
    bool solveUnder(const std::vector<int>& assumptions) {
        LitVec a;
        for (int x : assumptions) a.push_back(lit(x));
        return solve(s, a, p);
    }
    // Gives true when the search stopped with models remaining. False stands both for an exhausted
    // search and for a formula that failed to load, which is why most tests assert loaded
    // separately.
    bool solveAll() { return loaded && solve(s, p); }

    const oracle::Cnf& f;
    int vars;
    Solver s;
    SolveParams p;
    ModelEnumerator* e;
    ModelLog log;
    bool loaded;
};

// The distinct restrictions of the formula's models to the variables of mask
// (all variables for an all-ones mask).
std::multiset<uint64_t> expectedModels(const oracle::Cnf& f, int vars, uint64_t mask,
                                       const std::vector<int>& assumptions = {}) {
    // A set merges models that agree on the mask: with mask 011, the models 011 and 111 both
    // become 011 and count once.
    std::set<uint64_t> out;
    for (uint64_t m : oracle::allModels(f, vars)) {
        bool ok = true;
        // Variable v is bit v - 1 of a model. For the assumption -3, bit 2 is compared with 0, so
        // models in which variable 3 is true are dropped.
        for (int a : assumptions) ok = ok && (((m >> (std::abs(a) - 1)) & 1) == uint64_t(a > 0));
        if (ok) out.insert(m & mask);
    }
    // Each value occurs once here, while reported() keeps repeats. Comparing the two multisets
    // therefore fails on a missing model, on an extra one and on one reported twice.
    return std::multiset<uint64_t>(out.begin(), out.end());
}

// Masks without removing duplicates, so two reported models that differ only outside the mask show
// up as a repeated value.
std::multiset<uint64_t> reported(const ModelLog& log, uint64_t mask) {
    std::multiset<uint64_t> out;
    for (uint64_t m : log.models) out.insert(m & mask);
    return out;
}

struct Formula {
    const char* name;
    oracle::Cnf f;
    int vars;
};

// The fixed cases cover free variables, facts at level 0 and unsatisfiability. The clauses of the
// parity case forbid every even number of true variables among the first four; the 8 odd
// assignments times the free variable 5 give 16 models. The pigeonhole case loads but has no
// model, so its expected multiset is empty.
std::vector<Formula> formulas() {
    std::vector<Formula> out = {
        {"no clauses", {}, 4},
        {"one long clause", {{1, 2, 3, 4, 5}}, 5},
        {"units and a chain", {{2}, {-2, -3}, {3, 4, 5}, {-5, 6}}, 6},
        {"parity of four",
         {{1, 2, 3, 4},
          {-1, -2, 3, 4},
          {-1, 2, -3, 4},
          {-1, 2, 3, -4},
          {1, -2, -3, 4},
          {1, -2, 3, -4},
          {1, 2, -3, -4},
          {-1, -2, -3, -4}},
         5},
        {"pigeonhole 3 into 2", oracle::pigeonhole(3, 2), 6},
    };
    // One generator serves all sizes in turn, so changing or inserting a size also changes the
    // formulas drawn after it.
    oracle::Rng rng(2024);
    const int sizes[][2] = {{9, 14}, {10, 20}, {10, 28}, {11, 24}, {12, 30}};
    for (const auto& sz : sizes) {
        out.push_back({"random", oracle::randomCnf(rng, sz[0], sz[1], 2, 5), sz[0]});
    }
    return out;
}

// ---------------------------------------------------------------------------
// Enumeration of all models

TEST(ModelEnumeration, EveryModelExactlyOnce) {
    for (const Formula& fm : formulas()) {
        for (const EnumSetup& setup : kEnumerators) {
            SCOPED_TRACE(std::string(fm.name) + " / " + setup.name);
            Enumeration r(fm.f, fm.vars, setup, false, {});
            ASSERT_TRUE(r.loaded);
            EXPECT_FALSE(r.solveAll());
            EXPECT_EQ(r.log.nonModels, 0);
            // With all bits set in the mask nothing is merged, so this compares complete
            // assignments.
            EXPECT_EQ(reported(r.log, ~uint64_t(0)), expectedModels(fm.f, fm.vars, ~uint64_t(0)));
            EXPECT_TRUE(r.log.complete);
            EXPECT_EQ(r.s.stats.models, r.log.models.size());
        }
    }
}

// The clause has 31 models over five variables, well above the limit of 3, so the search must stop
// early and report itself incomplete. Collecting the models in a set shows that the three are
// distinct.
TEST(ModelEnumeration, NumberOfModelsLimitsTheSearch) {
    const oracle::Cnf f = {{1, 2, 3, 4, 5}};
    for (const EnumSetup& setup : {kEnumerators[0], kEnumerators[9]}) {
        SCOPED_TRACE(setup.name);
        Enumeration r(f, 5, setup, false, {}, 3);
        EXPECT_TRUE(r.solveAll()); // models remain
        EXPECT_FALSE(r.log.complete);
        EXPECT_EQ(std::set<uint64_t>(r.log.models.begin(), r.log.models.end()).size(), 3u);
        EXPECT_EQ(r.log.nonModels, 0);
    }
}

TEST(ModelEnumeration, UnderAssumptions) {
    oracle::Rng rng(99);
    const oracle::Cnf f = oracle::randomCnf(rng, 9, 12, 2, 4);
    const std::vector<std::vector<int>> assumptionSets = {{1}, {-2, 3}, {4, -5, 6}};
    for (const EnumSetup& setup : {kEnumerators[0], kEnumerators[9]}) {
        for (const auto& as : assumptionSets) {
            SCOPED_TRACE(std::string(setup.name) + " under " + std::to_string(as[0]));
            Enumeration r(f, 9, setup, false, {});
            ASSERT_TRUE(r.loaded);
            EXPECT_FALSE(r.solveUnder(as));
            EXPECT_EQ(r.log.nonModels, 0);
            EXPECT_EQ(reported(r.log, ~uint64_t(0)), expectedModels(f, 9, ~uint64_t(0), as));
            // The assumptions must not outlive the call: both the root level and the decision
            // level are back at 0 once enumeration ends.
            EXPECT_EQ(r.s.rootLevel(), 0u);
            EXPECT_EQ(r.s.decisionLevel(), 0u);
        }
    }
}

// The recording enumerator excludes a model found at decision level 1 by
// the opposite of that decision, a fact at level 0.
TEST(ModelEnumeration, RecordedNogoodOfTheFirstDecisionIsAFact) {
    const oracle::Cnf f = {};
    Enumeration r(f, 1, kEnumerators[9], false, {});
    EXPECT_FALSE(r.solveAll());
    EXPECT_EQ(r.log.models.size(), 2u);
    // If the first model made variable 1 true, its nogood is the fact that 1 is false, and the
    // other way round. The second model then follows from that fact alone, and the assignment
    // remains after solving because it belongs to level 0.
    EXPECT_EQ(r.s.value(1), trueValue(r.log.models[0] & 1 ? negLit(1) : posLit(1)));
    EXPECT_EQ(r.s.level(1), 0u);
}

TEST(ModelEnumeration, SolutionNogoodsSimplifyAtLevelZero) {
    const oracle::Cnf f = {};
    Enumeration r(f, 8, kEnumerators[9], false, {});
    ASSERT_TRUE(r.loaded);
    // Two models, each excluded by a nogood over more than three decisions.
    for (int i = 0; i != 2; ++i) {
        // The search is driven by hand instead of through solve, so that the recorded nogoods can
        // be inspected after exactly two models. The call to backtrackFromModel excludes the
        // current model and must succeed before the next search.
        ASSERT_EQ(r.s.search(~uint64(0), 1000, 0.0, false), value_true);
        ASSERT_GT(r.s.decisionLevel(), 4u);
        ASSERT_TRUE(r.e->backtrackFromModel(r.s));
    }
    // The cast is valid because entry 9 creates a RecordEnumerator.
    RecordEnumerator* e = static_cast<RecordEnumerator*>(r.e);
    ASSERT_EQ(e->numSolutions(), 2u);
    // Both nogoods consist of positive literals (the decisions were negative):
    // a false literal only shortens them, a true one makes them obsolete.
    r.s.undoUntil(0);
    // This makes the literal 2 false. The nogoods may lose it but still exclude their models, so
    // the count stays at 2.
    ASSERT_TRUE(r.s.addUnary(lit(-2)));
    ASSERT_TRUE(r.s.propagate());
    EXPECT_FALSE(e->simplify(r.s, false));
    EXPECT_EQ(e->numSolutions(), 2u);
    // Literal 1 occurs in both nogoods, so this single fact satisfies both and the count falls
    // from 2 to 0. Even then simplify returns false.
    ASSERT_TRUE(r.s.addUnary(lit(1)));
    ASSERT_TRUE(r.s.propagate());
    EXPECT_FALSE(e->simplify(r.s, false));
    EXPECT_EQ(e->numSolutions(), 0u);
}

// ---------------------------------------------------------------------------
// Projection

struct ProjectionCase {
    const char* name;
    Names names;
};

const ProjectionCase kProjections[] = {
    {"first three", {{1, "a"}, {2, "b"}, {3, "c"}}},
    {"spread with hidden", {{2, "b"}, {4, "d"}, {5, "_e"}, {7, "g"}, {8, ""}}},
    {"one variable", {{3, "c"}, {1, "_a"}}},
    {"two variables named twice", {{6, "f"}, {1, "a"}, {6, "f2"}}},
    {"high variables", {{9, "i"}, {8, "h"}, {7, "g"}, {6, "f"}, {5, "e"}}},
};

// Sets bit v - 1 for each projected variable v within the formula. For the names on 2, 4, 5, 7 and
// 8 in the case with hidden names, only 2, 4 and 7 count, giving 2 + 8 + 64 = 74.
uint64_t projectionMask(const Names& names, int vars) {
    uint64_t mask = 0;
    for (const auto& n : names) {
        if (!n.second.empty() && n.second[0] != '_' && int(n.first) <= vars) {
            mask |= uint64_t(1) << (n.first - 1);
        }
    }
    return mask;
}

TEST(Projection, EveryProjectedModelExactlyOnce) {
    for (const Formula& fm : formulas()) {
        // The projections name variables up to 9, so smaller formulas are left out and just the
        // random ones remain.
        if (fm.vars < 9) continue;
        for (const ProjectionCase& pc : kProjections) {
            for (const EnumSetup& setup : kEnumerators) {
                SCOPED_TRACE(std::string(fm.name) + " / " + pc.name + " / " + setup.name);
                Enumeration r(fm.f, fm.vars, setup, true, pc.names);
                ASSERT_TRUE(r.loaded);
                EXPECT_FALSE(r.solveAll());
                EXPECT_EQ(r.log.nonModels, 0);
                // Variables fixed at level 0 before the search are not projected
                // but cannot vary either, so they do not change the expectation.
                uint64_t mask = projectionMask(pc.names, fm.vars);
                EXPECT_EQ(reported(r.log, mask), expectedModels(fm.f, fm.vars, mask));
            }
        }
    }
}

TEST(Projection, ProjectedAndFrozenVariables) {
    // Variable 2 is fixed before the search.
    const oracle::Cnf f = {{2}, {1, 3, 4}};
    const Names names = {{4, "d"}, {1, "a"}, {3, "_c"}, {2, "b"}, {4, "d2"}, {5, ""}};
    Enumeration r(f, 5, kEnumerators[0], true, names);
    ASSERT_TRUE(r.loaded);
    ASSERT_NE(r.e->projectedVars(), nullptr);
    EXPECT_EQ(std::vector<Var>(r.e->projectedVars()->begin(), r.e->projectedVars()->end()),
              (std::vector<Var>{1, 4}));
    // Freezing is wider than projection: a hidden name and a variable already fixed are frozen
    // too, while an empty name has no effect. Projection leaves out both the hidden variable 3 and
    // the fixed variable 2.
    for (Var v : {1u, 2u, 3u, 4u}) EXPECT_TRUE(r.s.frozen(v)) << v;
    EXPECT_FALSE(r.s.frozen(5));
    for (Var v : {1u, 4u}) EXPECT_TRUE(r.s.project(v)) << v;
    for (Var v : {2u, 3u, 5u}) EXPECT_FALSE(r.s.project(v)) << v;
    EXPECT_TRUE(r.e->ignoreSymmetric());
}

TEST(Projection, NothingToProjectGivesOneModel) {
    const oracle::Cnf f = {{1, 2, 3}};
    for (const EnumSetup& setup : {kEnumerators[0], kEnumerators[9]}) {
        SCOPED_TRACE(setup.name);
        Enumeration r(f, 3, setup, true, {{1, "_a"}, {2, ""}});
        ASSERT_TRUE(r.loaded);
        // Variables are numbered from 1, so the entry 0 is a placeholder: projection is on, but
        // there is nothing to project. All seven models of the clause then look the same, and one
        // is reported.
        EXPECT_EQ(std::vector<Var>(r.e->projectedVars()->begin(), r.e->projectedVars()->end()),
                  (std::vector<Var>{0}));
        EXPECT_FALSE(r.solveAll());
        EXPECT_EQ(r.log.models.size(), 1u);
        EXPECT_EQ(r.log.nonModels, 0);
    }
}

TEST(Projection, WithoutSymbolTableProjectsNothing) {
    const oracle::Cnf f = {{1, 2}};
    Enumeration r(f, 2, kEnumerators[0], true, {});
    r.s.strategies.setSymTab(nullptr);
    // The constructor has already called init with an empty table. A second call is needed for the
    // enumerator to take notice that the table is gone.
    r.e->init(r.s, 0);
    EXPECT_FALSE(r.solveAll());
    EXPECT_EQ(r.log.models.size(), 1u);
}

TEST(Projection, OptionsAreCutToSeven) {
    // The pair 8 and 7 shows that values are capped and not masked: taking the low three bits of 8
    // would give 0.
    const unsigned cases[][2] = {{15, 7}, {8, 7}, {7, 7}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        BacktrackEnumerator* e = new BacktrackEnumerator(c[0]);
        EXPECT_EQ(e->projectOptions(), c[1]);
        // No SolveParams receives this enumerator, so the test disposes of it.
        e->destroy();
    }
}

TEST(Projection, ProgressSavingSwitchedOnByOption) {
    oracle::Rng rng(5);
    const oracle::Cnf f = oracle::randomCnf(rng, 10, 15, 2, 4);
    const Names names = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}};
    for (unsigned opts : {0u, 2u}) {
        EnumSetup setup{backtrackKind, opts, "backtrack"};
        Enumeration r(f, 10, setup, true, names);
        ASSERT_TRUE(r.loaded);
        EXPECT_FALSE(r.solveAll());
        // Option value 2 makes the enumerator change a strategy of the solver itself, and the
        // setting is still there after the search. With value 0 it stays 0.
        EXPECT_EQ(r.s.strategies.saveProgress, opts == 2 ? 1 : 0) << opts;
    }
}

// ---------------------------------------------------------------------------
// Restarts during enumeration

struct RestartVariant {
    const char* name;
    // The first flag goes to the enumerator, the other three to the solve parameters.
    bool restartOnModel, resetRestarts, boundedRestarts, localRestarts;
};

TEST(EnumerationRestarts, EnumerationStaysComplete) {
    const RestartVariant variants[] = {
        {"restart on model", true, false, false, false},
        {"reset restarts", false, true, false, false},
        {"bounded restarts", false, false, true, false},
        {"bounded local restarts", false, true, true, true},
    };
    oracle::Rng rng(31);
    const oracle::Cnf f = oracle::randomCnf(rng, 12, 34, 2, 4);
    const Names names = {{1, "a"}, {3, "c"}, {5, "e"}, {7, "g"}, {9, "i"}};
    for (const RestartVariant& v : variants) {
        for (const EnumSetup& setup : {kEnumerators[0], kEnumerators[1], kEnumerators[9]}) {
            for (bool project : {false, true}) {
                SCOPED_TRACE(std::string(v.name) + " / " + setup.name +
                             (project ? " / project" : ""));
                Enumeration r(f, 12, setup, project, names);
                ASSERT_TRUE(r.loaded);
                r.e->setRestartOnModel(v.restartOnModel);
                r.p.resetRestarts = v.resetRestarts;
                r.p.boundedRestarts = v.boundedRestarts;
                r.p.localRestarts = v.localRestarts;
                // A low base and slow growth make restarts frequent, so that many of them fall
                // between models, where a lost or repeated model would show.
                r.p.restartBase = 1;
                r.p.restartInc = 1.1;
                EXPECT_FALSE(r.solveAll());
                EXPECT_EQ(r.log.nonModels, 0);
                uint64_t mask = project ? projectionMask(names, 12) : ~uint64_t(0);
                EXPECT_EQ(reported(r.log, mask), expectedModels(f, 12, mask));
            }
        }
    }
}

// A model after which the enumerator holds a backtrack level ends all
// restarts, unless restarts are bounded by that level.
TEST(EnumerationRestarts, BoundedRestarts) {
    // Seven pigeons in seven holes give one model per permutation, so the result can be checked by
    // count alone.
    const oracle::Cnf f = oracle::pigeonhole(7, 7);
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded);
        Enumeration r(f, 49, kEnumerators[0], false, {});
        ASSERT_TRUE(r.loaded);
        r.p.restartBase = 1;
        r.p.boundedRestarts = bounded;
        struct RestartsAtModels : public Enumerator::Report {
            void reportModel(const Solver& s, const Enumerator&) override {
                // Notes how many restarts had happened when each model was found; the first entry
                // is the count before any backtrack level was held.
                restarts.push_back(s.stats.restarts);
            }
            void reportSolution(const Solver&, const Enumerator&, bool) override {}
            std::vector<uint64> restarts;
        } log;
        r.e->setReport(&log);
        EXPECT_FALSE(r.solveAll());
        EXPECT_EQ(log.restarts.size(), 5040u); // 7!
        ASSERT_FALSE(log.restarts.empty());
        if (bounded) {
            // Restarts must go on after the first model when bounded. Otherwise the final count
            // equals the one seen at the first model.
            EXPECT_GT(r.s.stats.restarts, log.restarts.front());
        } else {
            EXPECT_EQ(r.s.stats.restarts, log.restarts.front());
        }
    }
}

} // namespace
} // namespace Brelt
