// Answer sets of generated logic programs, enumerated through the option
// table, the lparse reader, the builder, preprocessing and the translation
// exactly as the application drives them, against the brute-force oracle.

#include "support/lp_oracle.h"
#include "support/solve_job.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Brelt {
namespace {

// Release builds run the full sample, builds with assertions a quarter.
// CORVANE_LP_PROGRAMS sets the count.
int sampleSize() {
    if (const char* env = std::getenv("CORVANE_LP_PROGRAMS")) return std::max(1, std::atoi(env));
#ifdef NDEBUG
    return 3000;
#else
    return 750;
#endif
}

// Programs of every rule type with the features that simplification and
// preprocessing treat specially; unless tight is asked for, every fourth one
// may have positive loops.
oracle::Program makeProgram(uint32_t index, bool tight = false) {
    oracle::Rng rng(104729u * index + 3u);
    oracle::LpGenOptions o;
    o.atoms = rng.range(2, 10);
    o.rules = rng.range(1, 16);
    o.maxBody = rng.range(1, 4);
    o.negativePercent = rng.range(0, 60);
    o.negativeInAggregates = rng.range(0, 1) == 0;
    o.zeroWeights = rng.range(0, 2) == 0;
    o.duplicateAtoms = rng.range(0, 2) == 0;
    o.headsInBodies = rng.range(0, 2) == 0;
    o.tight = tight || index % 4 != 0;
    o.constraints = rng.range(0, 2);
    o.computeAtoms = rng.range(0, 2);
    return oracle::randomProgram(rng, o);
}

struct OptionSet {
    const char* name;
    std::vector<std::string> args;
};

const OptionSet kOptionSets[] = {
    {"Default", {}},
    {"NoEq", {"--eq=0"}},
    {"EqBackprop", {"--eq=5", "--backprop"}},
    {"EqFixpoint", {"--eq=-1"}},
    {"SolutionRecording", {"--solution-recording"}},
    {"RestartOnModel", {"--restart-on-model"}},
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
};

void PrintTo(const OptionSet& set, std::ostream* os) {
    *os << set.name;
    for (const std::string& a : set.args) *os << ' ' << a;
}

class LpDifferential : public ::testing::TestWithParam<OptionSet> {};

TEST_P(LpDifferential, AnswerSetsEqualBruteForce) {
    int mismatches = 0, checked = 0, nonTight = 0;
    for (int i = 0; i != sampleSize(); ++i) {
        const oracle::Program p = makeProgram(static_cast<uint32_t>(i));
        const std::string text = oracle::toLparse(p);
        Job job;
        std::vector<std::string> args = GetParam().args;
        args.push_back("-n");
        args.push_back("0");
        ASSERT_TRUE(job.configure(args)) << job.messages.error;
        try {
            job.run(text);
        } catch (const BreltError& e) {
            // Only a program with positive loops left after preprocessing
            // may be refused, and only with this message.
            ASSERT_NE(std::string(e.what()).find("not tight"), std::string::npos) << e.what();
            ASSERT_FALSE(oracle::isTight(p)) << text;
            ++nonTight;
            continue;
        }
        ++checked;
        std::vector<std::set<std::string>> got = job.namedModels;
        std::sort(got.begin(), got.end());
        const std::vector<oracle::NameSet> want = oracle::namedSets(p, oracle::answerSets(p));
        const bool complete = !job.facade.more();
        if (got != want || !complete || job.partialModel) {
            ADD_FAILURE() << "program " << i << ": " << got.size() << " answer sets, expected "
                          << want.size() << (complete ? "" : " (search incomplete)") << "\n"
                          << text;
            if (++mismatches == 3) break;
        }
    }
    EXPECT_GT(checked, sampleSize() / 2);
    RecordProperty("refusedNonTight", nonTight);
}

// Runs the program text with the options; false if it was refused as not tight.
bool runProgram(Job& job, const std::string& text, std::vector<std::string> args) {
    args.push_back("-n");
    args.push_back("0");
    EXPECT_TRUE(job.configure(args)) << job.messages.error;
    try {
        job.run(text);
    } catch (const BreltError& e) {
        EXPECT_NE(std::string(e.what()).find("not tight"), std::string::npos) << e.what();
        return false;
    }
    EXPECT_FALSE(job.facade.more());
    return true;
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

// Brave and cautious consequences of tight programs, by default and in the
// searches that treat a model or a conflict differently, are the union and
// the intersection of the named atoms of the answer sets; a program without
// answer set is unsatisfiable.
TEST(LpConsequences, EqualTheUnionAndIntersectionOfAnswerSets) {
    struct Mode {
        const char* option;
        oracle::NameSet (*expected)(const oracle::Program&);
    };
    const Mode modes[] = {{"--brave", oracle::braveConsequences},
                          {"--cautious", oracle::cautiousConsequences}};
    const std::vector<std::string> variants[] = {
        {}, {"--no-lookback"}, {"--restart-on-model"}, {"--heuristic=vmtf", "--lookahead=hybrid"}};
    for (const Mode& mode : modes) {
        for (const std::vector<std::string>& variant : variants) {
            int unsat = 0, several = 0;
            for (int i = 0; i != sampleSize(); ++i) {
                const oracle::Program p = makeProgram(static_cast<uint32_t>(i), true);
                const std::string text = oracle::toLparse(p);
                Job job;
                std::vector<std::string> args = variant;
                args.push_back(mode.option);
                ASSERT_TRUE(job.configure(args)) << job.messages.error;
                job.run(text);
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
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OptionSets, LpDifferential, ::testing::ValuesIn(kOptionSets),
                         [](const ::testing::TestParamInfo<OptionSet>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace Brelt
