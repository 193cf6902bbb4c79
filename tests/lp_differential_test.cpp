// Answer sets of generated logic programs, enumerated through the option
// table, the lparse reader, the builder, preprocessing and the translation
// exactly as the application drives them, against the brute-force oracle.

#include "program_builder.h"
#include "support/lp_oracle.h"
#include "support/sample_size.h"
#include "support/solve_job.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace Brelt {
namespace {

int sampleSize() { return oracle::sampleSize("CORVANE_LP_PROGRAMS", 3000); }

// Programs of every rule type with the features that simplification and
// preprocessing treat specially; unless tight programs are asked for, three
// in four may have positive loops and half get planted ones. For
// optimization, programs of the same kinds with one to three priority levels
// of minimize statements (negative and duplicate literals, zero weights).
enum class Programs { any, tight, optimize };
oracle::Program makeProgram(uint32_t index, Programs kind = Programs::any) {
    const bool optimize = kind == Programs::optimize;
    oracle::Rng rng(optimize ? 15485863u * index + 5u : 104729u * index + 3u);
    const bool planted = kind != Programs::tight && index % 4 >= 2;
    oracle::LpGenOptions o;
    o.atoms = rng.range(2, planted ? 6 : 10);
    o.rings = planted ? 3 : 0;
    o.ringAtoms = 7;
    o.rules = rng.range(1, 16);
    o.maxBody = rng.range(1, 4);
    o.negativePercent = rng.range(0, 60);
    o.negativeInAggregates = rng.range(0, 1) == 0;
    o.zeroWeights = rng.range(0, 2) == 0;
    o.duplicateAtoms = rng.range(0, 2) == 0;
    o.headsInBodies = rng.range(0, 2) == 0;
    o.tight = kind == Programs::tight || index % 4 == 0;
    o.constraints = rng.range(0, 2);
    o.computeAtoms = rng.range(0, 2);
    if (optimize) o.minimizeLevels = rng.range(1, 3);
    return oracle::randomProgram(rng, o);
}

const OptionSet kOptionSets[] = {
    {"Default", {}},
    {"NoEq", {"--eq=0"}},
    {"EqBackprop", {"--eq=5", "--backprop"}},
    {"EqFixpoint", {"--eq=-1"}},
    {"EqOnePassBackprop", {"--eq=1", "--backprop"}},
    {"SolutionRecording", {"--solution-recording"}},
    {"RestartOnModel", {"--restart-on-model"}},
    {"ModelPhases", {"--model-phases"}},
    {"Vsids", {"--heuristic=vsids"}},
    {"HeuristicNone", {"--heuristic=none", "--restarts=no"}},
    {"NoLookbackUnit", {"--no-lookback"}},
    {"NoLookbackUnitBody", {"--no-lookback", "--lookahead=body"}},
    {"NoLookbackUnitHybrid", {"--no-lookback", "--lookahead=hybrid"}},
    {"NoLookbackUnitNant", {"--no-lookback", "--nant"}},
    {"UnitWithLookback", {"--heuristic=unit", "--lookahead=body"}},
    {"AtomLookahead", {"--lookahead=atom"}},
    {"BodyLookahead", {"--lookahead=body"}},
    {"HybridLookahead", {"--lookahead=hybrid"}},
    {"AtomLookaheadVsids", {"--heuristic=vsids", "--lookahead=atom"}},
    {"BodyLookaheadVsids", {"--heuristic=vsids", "--lookahead=body"}},
    {"HybridLookaheadVsids", {"--heuristic=vsids", "--lookahead=hybrid"}},
    {"AtomLookaheadVmtf", {"--heuristic=vmtf", "--lookahead=atom"}},
    {"BodyLookaheadVmtf", {"--heuristic=vmtf", "--lookahead=body"}},
    {"HybridLookaheadVmtf", {"--heuristic=vmtf", "--lookahead=hybrid"}},
    {"InitialLookahead", {"--initial-lookahead=3"}},
    {"InitialBodyLookaheadVmtf", {"--heuristic=vmtf", "--lookahead=body", "--initial-lookahead=2"}},
    {"TransAll", {"--trans-ext=all"}},
    {"TransAllNoEq", {"--trans-ext=all", "--eq=0"}},
    {"TransChoice", {"--trans-ext=choice"}},
    {"TransCard", {"--trans-ext=card"}},
    {"TransWeightBackprop", {"--trans-ext=weight", "--backprop"}},
    {"TransInteg", {"--trans-ext=integ"}},
    {"TransDynamic", {"--trans-ext=dynamic", "--eq=0"}},
    {"LoopsCommon", {"--loops=common"}},
    {"LoopsDistinct", {"--loops=distinct"}},
    {"LoopsShared", {"--loops=shared"}},
    {"LoopsNo", {"--loops=no"}},
    {"LoopsSharedNoEq", {"--loops=shared", "--eq=0"}},
    {"NoLookback", {"--no-lookback", "--heuristic=none", "--lookahead=no"}},
    {"RestartsOff", {"--restarts=no"}},
    {"DeletionOff", {"--deletion=no"}},
    {"RestartsAndDeletionOffVmtf", {"--restarts=no", "--deletion=no", "--heuristic=vmtf"}},
    {"SatConfiguration", {"--configuration=sat"}},
    {"ClassicConfiguration", {"--configuration=classic"}},
    // The program configuration (the default) with its glue reduction,
    // rephasing and walks due within a few dozen conflicts.
    {"ProgramShortIntervals",
     {"--configuration=program", "--glue-reduce=2,1", "--rephase=1", "--walk=3"}},
    {"GlueReduce", {"--glue-reduce=3,1", "--glue-tiers=0,2"}},
    {"GlueRestarts", {"--glue-restarts=1.0", "--restart-blocking=1.0"}},
    {"SaveProgressAll", {"--save-progress=all"}},
    // Rephase and walk intervals short enough for programs of a few dozen conflicts.
    {"TargetPhase", {"--target-phase=yes"}},
    {"RephaseWalk", {"--save-progress=all", "--rephase=1", "--walk=3"}},
    {"SatPhases", {"--configuration=sat", "--target-phase=yes", "--rephase=1", "--walk=5"}},
    // Vivification at every restart, a first tier demoted after one idle
    // reduction, and subsumption of recent learnt clauses.
    {"VivifyRecording", {"--vivify=1,1000", "--restarts=1,1", "--solution-recording"}},
    {"VivifyTiersVsids",
     {"--vivify=1,1000", "--restarts=2", "--glue-reduce=2,1", "--glue-tiers=1,6",
      "--heuristic=vsids", "--solution-recording"}},
    {"Tier1Idle", {"--glue-reduce=2,1", "--glue-tiers=3,4", "--tier1-idle=1"}},
    {"SatPreproElimGrowGates", {"--sat-prepro", "--elim-grow=8", "--elim-gates"}},
    {"SubsumeRecentRecording", {"--subsume-recent=20", "--solution-recording"}},
    {"Modes", {"--modes=5", "--stable-restarts=2"}},
    {"ModesReuseTrailVsids",
     {"--heuristic=vsids", "--modes=10,1.5", "--stable-restarts=4", "--reuse-trail",
      "--restarts=2"}},
    {"ReuseTrailVmtf", {"--heuristic=vmtf", "--reuse-trail", "--restarts=2"}},
    {"SatModesReuseTrail",
     {"--configuration=sat", "--modes=10,1.5", "--stable-restarts=4", "--reuse-trail"}},
};

// Whether positive loops of the job's program survived preprocessing, so
// that the unfounded-set check had to run.
bool loopsSurvived(const Job& job) {
    const uint32 sccs = job.facade.api() ? job.facade.api()->stats().sccs : 0;
    return sccs != 0 && sccs != PrgNode::noScc;
}

// Runs p under args and compares its answer sets with brute force; loops
// tells whether loopsSurvived. Returns the mismatch, or "" when there is
// none.
std::string compareWithOracle(const oracle::Program& p, std::vector<std::string> args,
                              bool& loops) {
    const std::string text = oracle::toLparse(p);
    Job job;
    args.push_back("-n");
    args.push_back("0");
    if (!job.configure(args)) return "options rejected: " + job.messages.error;
    job.run(text);
    loops = loopsSurvived(job);
    std::vector<std::set<std::string>> got = job.namedModels;
    std::sort(got.begin(), got.end());
    const std::vector<oracle::NameSet> want = oracle::namedSets(p, oracle::answerSets(p));
    const bool complete = !job.facade.more();
    if (got == want && complete && !job.partialModel) return "";
    return std::to_string(got.size()) + " answer sets, expected " + std::to_string(want.size()) +
           (complete ? "" : " (search incomplete)") + "\n" + text;
}

class LpDifferential : public ::testing::TestWithParam<OptionSet> {};

TEST_P(LpDifferential, AnswerSetsEqualBruteForce) {
    int mismatches = 0, withLoops = 0;
    for (int i = 0; i != sampleSize(); ++i) {
        bool loops = false;
        const std::string mismatch =
            compareWithOracle(makeProgram(static_cast<uint32_t>(i)), GetParam().args, loops);
        if (!mismatch.empty()) {
            ADD_FAILURE() << "program " << i << ": " << mismatch;
            if (++mismatches == 3) break;
        }
        withLoops += loops;
    }
    // Programs whose loops survive preprocessing, so that the check runs.
    EXPECT_GT(withLoops, sampleSize() / 20);
    RecordProperty("withLoops", withLoops);
}

// Optimizing, each model is lexicographically better than the one before
// and the last is the optimum; with all optima, the models of the optimum
// are exactly the optimal answer sets.
TEST_P(LpDifferential, OptimaEqualBruteForce) {
    int mismatches = 0, optimized = 0, withLoops = 0;
    for (int i = 0; i != sampleSize(); ++i) {
        const oracle::Program p = makeProgram(static_cast<uint32_t>(i), Programs::optimize);
        const std::string text = oracle::toLparse(p);
        const std::vector<int64_t> want = oracle::optimum(p);
        std::string why;
        Job job;
        ASSERT_TRUE(job.configure(GetParam().args)) << job.messages.error;
        job.run(text);
        withLoops += loopsSurvived(job);
        const std::vector<std::vector<int64_t>>& c = job.costs;
        if (job.facade.more()) why = "search incomplete";
        for (size_t k = 1; k < c.size() && why.empty(); ++k) {
            if (!(c[k] < c[k - 1])) why = "a model is not better than the one before";
        }
        if (why.empty() && (c.empty() ? !want.empty() : c.back() != want)) why = "optimum differs";
        if (why.empty() && !want.empty()) {
            ++optimized;
            Job all;
            std::vector<std::string> args = GetParam().args;
            args.push_back("--opt-all");
            ASSERT_TRUE(all.configure(args));
            all.run(text);
            std::vector<oracle::NameSet> got;
            for (size_t k = 0; k != all.costs.size(); ++k) {
                if (all.costs[k] == want) got.push_back(all.namedModels[k]);
            }
            std::sort(got.begin(), got.end());
            if (all.facade.more() || got != oracle::namedSets(p, oracle::optimalAnswerSets(p))) {
                why = "--opt-all: the models of the optimum differ";
            }
        }
        if (!why.empty()) {
            ADD_FAILURE() << "program " << i << ": " << why << "\n" << text;
            if (++mismatches == 3) break;
        }
    }
    EXPECT_GT(optimized, sampleSize() / 3);
    EXPECT_GT(withLoops, sampleSize() / 20);
    RecordProperty("withLoops", withLoops);
}

// Each projection of the answer sets onto the visible named atoms is
// enumerated exactly once, by both enumerators.
TEST(LpProjection, EveryProjectionOnce) {
    for (const char* mode : {"--project", "--solution-recording"}) {
        int checked = 0;
        for (int i = 0; i != sampleSize() / 4; ++i) {
            const oracle::Program p = makeProgram(static_cast<uint32_t>(i));
            const std::string text = oracle::toLparse(p);
            Job job;
            std::vector<std::string> args = {"--project"};
            if (std::string(mode) != "--project") args.push_back(mode);
            if (!runProgram(job, text, args)) continue;
            ++checked;
            std::vector<oracle::NameSet> got;
            for (const std::set<std::string>& m : job.namedModels) {
                got.push_back(oracle::visibleNames(m));
            }
            std::sort(got.begin(), got.end());
            const std::set<oracle::NameSet> want = oracle::projections(p, oracle::answerSets(p));
            ASSERT_EQ(got, std::vector<oracle::NameSet>(want.begin(), want.end()))
                << mode << " program " << i << "\n"
                << text;
        }
        EXPECT_GT(checked, sampleSize() / 8);
    }
}

// Aggregates of up to nine literals under every transformation: only they
// need auxiliary atoms, which the small programs above never do.
TEST(LpTransformation, LargeAggregatesKeepTheAnswerSets) {
    const char* const kModes[] = {"--trans-ext=all", "--trans-ext=card", "--trans-ext=weight",
                                  "--trans-ext=integ", "--trans-ext=dynamic"};
    for (const char* mode : kModes) {
        uint32_t auxAtoms = 0;
        for (int i = 0; i != sampleSize() / 4; ++i) {
            oracle::Rng rng(15485863u * static_cast<uint32_t>(i) + 11u);
            oracle::LpGenOptions o;
            o.atoms = rng.range(6, 12);
            o.rules = rng.range(2, 8);
            o.maxBody = rng.range(5, 9);
            o.basicRules = 1;
            o.cardinalityRules = 3;
            o.weightRules = 3;
            o.maxWeight = rng.range(1, 5);
            o.negativePercent = rng.range(0, 40);
            o.tight = true;
            o.constraints = rng.range(0, 1);
            const oracle::Program p = oracle::randomProgram(rng, o);
            const std::string text = oracle::toLparse(p);
            Job job;
            ASSERT_TRUE(runProgram(job, text, {mode})) << text;
            ASSERT_EQ(sortedNamedModels(job), oracle::namedSets(p, oracle::answerSets(p)))
                << mode << " program " << i << "\n"
                << text;
            if (const TransformStats* t = job.facade.api()->stats().trans.get()) {
                auxAtoms += t->auxAtoms;
            }
        }
        EXPECT_GT(auxAtoms, 0u) << mode;
    }
}

// Rule simplification treats a body with an atom and its negation specially
// (a conjunction never holds, an aggregate needs only one of the two), which
// the oracle's notion of derivable atoms does not follow.
bool hasContradictoryBody(const oracle::Program& p) {
    for (const oracle::Rule& r : p.rules) {
        for (const oracle::WeightedAtom& x : r.body.pos) {
            for (const oracle::WeightedAtom& y : r.body.neg) {
                if (x.atom == y.atom) return true;
            }
        }
    }
    return false;
}

// Supported models of any program, positive loops included: the completion's
// models among the atoms that rules can derive (preprocessing makes the
// others false), for programs without heads in their own bodies (whose rules
// simplification drops), without contradictory bodies and without compute
// statements (a false compute atom takes away support that preprocessing then
// no longer derives from).
TEST(LpSupportedModels, EqualTheCompletionsModels) {
    for (int i = 0; i != sampleSize() / 2; ++i) {
        oracle::Rng rng(7717u * static_cast<uint32_t>(i) + 1u);
        oracle::LpGenOptions o;
        o.atoms = rng.range(2, 9);
        o.rules = rng.range(1, 14);
        o.tight = false;
        o.headsInBodies = false;
        o.duplicateAtoms = rng.range(0, 1) == 0;
        const oracle::Program p = oracle::randomProgram(rng, o);
        if (hasContradictoryBody(p)) continue;
        const std::string text = oracle::toLparse(p);
        Job job;
        ASSERT_TRUE(runProgram(job, text, {"--supp-models"}));
        std::vector<std::set<std::string>> got = job.namedModels;
        std::sort(got.begin(), got.end());
        const oracle::AtomSet derivable = oracle::possiblySupported(p);
        std::vector<oracle::AtomSet> supported;
        for (oracle::AtomSet m : oracle::supportedModels(p)) {
            if ((m & ~derivable) == 0) supported.push_back(m);
        }
        ASSERT_EQ(got, oracle::namedSets(p, supported)) << "program " << i << "\n" << text;
    }
}

// Brave and cautious consequences, by default and in the searches that
// treat a model or a conflict differently, are the union and the
// intersection of the named atoms of the answer sets; a program without
// answer set is unsatisfiable. The configurations run on programs with
// positive loops too, where the program configuration adds its loop part.
TEST(LpConsequences, EqualTheUnionAndIntersectionOfAnswerSets) {
    struct Mode {
        const char* option;
        oracle::NameSet (*expected)(const oracle::Program&);
    };
    const Mode modes[] = {{"--brave", oracle::braveConsequences},
                          {"--cautious", oracle::cautiousConsequences}};
    const struct {
        std::vector<std::string> args;
        Programs kind;
    } variants[] = {{{}, Programs::tight},
                    {{}, Programs::any},
                    {{"--configuration=classic"}, Programs::any},
                    {{"--glue-reduce=2,1", "--rephase=1", "--walk=3"}, Programs::any},
                    {{"--no-lookback"}, Programs::tight},
                    {{"--restart-on-model"}, Programs::tight},
                    {{"--heuristic=vmtf", "--lookahead=hybrid"}, Programs::tight}};
    for (const Mode& mode : modes) {
        for (const auto& variant : variants) {
            int unsat = 0, several = 0, loops = 0;
            for (int i = 0; i != sampleSize(); ++i) {
                const oracle::Program p = makeProgram(static_cast<uint32_t>(i), variant.kind);
                const std::string text = oracle::toLparse(p);
                Job job;
                std::vector<std::string> args = variant.args;
                args.push_back(mode.option);
                ASSERT_TRUE(job.configure(args)) << job.messages.error;
                job.run(text);
                loops += loopsSurvived(job);
                const std::size_t answers = oracle::answerSets(p).size();
                const bool none = answers == 0;
                unsat += none;
                several += answers > 1;
                const BreltFacade::Result want =
                    none ? BreltFacade::resultUnsat : BreltFacade::resultSat;
                ASSERT_EQ(job.facade.result(), want) << mode.option << " program " << i << "\n"
                                                     << text;
                ASSERT_FALSE(job.facade.more());
                if (!none) {
                    ASSERT_EQ(job.markedNames(), mode.expected(p))
                        << mode.option << " program " << i << "\n"
                        << text;
                }
            }
            EXPECT_GT(unsat, 0);
            EXPECT_GT(several, sampleSize() / 10);
            if (variant.kind == Programs::any) {
                EXPECT_GT(loops, sampleSize() / 10);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OptionSets, LpDifferential, ::testing::ValuesIn(kOptionSets),
                         [](const ::testing::TestParamInfo<OptionSet>& param) {
                             return std::string(param.param.name);
                         });

// Small programs on which preprocessing lost answer sets or made some up,
// each with the options that showed it.
struct Regression {
    const char* name;
    std::vector<std::string> args;
    oracle::Program program;
};

oracle::Program withAtoms(int n, std::vector<oracle::Rule> rules) {
    oracle::Program p;
    for (int a = 1; a <= n; ++a) p.addAtom("p" + std::to_string(a));
    p.rules = std::move(rules);
    return p;
}

std::vector<Regression> regressions() {
    using namespace oracle;
    std::vector<Regression> out;
    // 2 :- 1{not 2}. 2 :- 1. 1 :- 2 [not 2=3, 1=3]. 2 :- 1 [not 2=1, 1=2].
    // 1 :- 2. with 1 in B+: 1 and 2 only support each other. Once 1 is merged
    // into 2, the bodies {2} and {1} are one, and 2 needs it as its support.
    Program loop =
        withAtoms(2, {cardinality(2, 1, {}, {2}), basic(2, {1}), weight(1, 2, {{1, 3}}, {{2, 3}}),
                      weight(2, 1, {{1, 2}}, {{2, 1}}), basic(1, {2})});
    loop.names[2] = "";
    loop.computePos = {1};
    out.push_back({"atoms supporting each other", {"--eq=5", "--backprop"}, loop});
    // {1} :- 4. {4}. 2. 3 :- 1. 1 :- 1{1, not 2}.: the last body becomes {1}
    // and merges with the body of 3; 1 is no support of itself.
    const Program selfSupport = withAtoms(4, {choice({1}, {4}), choice({4}), basic(2, {}),
                                              basic(3, {1}), cardinality(1, 1, {1}, {2})});
    out.push_back({"merged body needing its head", {"--eq=1"}, selfSupport});
    // {2}. {3}. 1 :- 2. 1 :- 3. 4 :- not 1. 5 :- not 4.: 5 has the literal of
    // 1 but not its supports.
    const Program alias = withAtoms(5, {choice({2}), choice({3}), basic(1, {2}), basic(1, {3}),
                                        basic(4, {}, {1}), basic(5, {}, {4})});
    out.push_back({"atom with the literal of an atom with two rules", {}, alias});
    out.push_back({"atom with the literal of an atom with two rules, one pass", {"--eq=1"}, alias});
    // 7 :- 1 [not 7=1, 8=1] is the only source of 7 in the loop {7, 8, 9, 11, 12},
    // counting its element not 7. A failed-literal test falsifies not 7 and
    // ends in a conflict: the element must not stay counted out while 7
    // keeps the body as its source, or the loop's atoms become true at
    // level 0 without support. No answer set.
    Program lost = withAtoms(
        12, {choice({6}, {}, {3, 2}), weight(3, 3, {{3, 2}, {4, 1}}), cardinality(4, 0, {5, 2}),
             basic(3, {5}), basic(4, {3, 2}), cardinality(5, 2, {6}), basic(6, {3, 4}),
             weight(7, 1, {{8, 1}}, {{7, 1}}), cardinality(8, 1, {9, 6}), cardinality(9, 1, {7, 2}),
             cardinality(9, 2, {10, 7}), basic(10, {11}), cardinality(11, 2, {12, 8}),
             basic(12, {9}, {5}), basic(12, {}, {8}), basic(8, {}, {12}), weight(1, 2, {{5, 2}}),
             basic(1, {}, {4})});
    lost.computeNeg = {1, 6};
    out.push_back({"aggregate element lost in a failed-literal test", {"--lookahead=atom"}, lost});
    // 3 :- 1 [not 2=1, 2=1]. 2 :- 1{4, 3}. {4} :- 5. 4 :- not 1. 1 :- not 4.:
    // the loop {2, 3} holds only through 4, an element of the aggregate that
    // occurs in no other constraint. Variable elimination may remove 4; the
    // check would then never see it false and keep the loop without support.
    const Program element =
        withAtoms(5, {weight(3, 1, {{2, 1}}, {{2, 1}}), cardinality(2, 1, {4, 3}), choice({4}, {5}),
                      basic(4, {}, {1}), basic(1, {}, {4})});
    out.push_back({"aggregate element eliminated by the SAT preprocessor",
                   {"--sat-prepro=20,25,120"},
                   element});
    return out;
}

TEST(LpRegression, AnswerSetsEqualBruteForce) {
    for (const Regression& r : regressions()) {
        SCOPED_TRACE(r.name);
        bool loops = false;
        EXPECT_EQ(compareWithOracle(r.program, r.args, loops), "");
    }
}

// The learnt-nogood limit grows with the problem size, which for a program
// counts the variables of its completion: one per atom and per body, also
// where the false bodies share one fixed variable.
TEST(LpProblemSize, CountsAVariablePerFalseBody) {
    // {a, b, c, d}. and an integrity constraint on every pair: 4 atoms and 6
    // false bodies; the 6 binary clauses are fewer.
    std::string text = "3 4 1 2 3 4 0 0\n";
    for (int x = 1; x <= 4; ++x) {
        for (int y = x + 1; y <= 4; ++y) {
            text += "1 5 2 0 " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
    }
    text += "0\n1 a\n2 b\n3 c\n4 d\n0\nB+\n0\nB-\n5\n0\n1\n";
    Job job;
    ASSERT_TRUE(runProgram(job, text, {}));
    EXPECT_EQ(job.config.solve.problemSize, 6u);
    EXPECT_EQ(job.namedModels.size(), 5u); // no atom, or one of four
}

} // namespace
} // namespace Brelt
