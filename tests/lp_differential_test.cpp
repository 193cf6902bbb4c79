// Answer sets of generated logic programs, enumerated through the option
// table, the lparse reader, the builder, preprocessing and the translation
// exactly as the application drives them, against the brute-force oracle.

#include "program_builder.h"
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
// preprocessing treat specially; three in four may have positive loops, and
// half of the programs get planted ones. Without headsInBodies, every
// program may have loops, none has a rule with its head in its body, and
// there is no compute statement (nor integrity constraints, which use it).
oracle::Program makeProgram(uint32_t index, bool headsInBodies = true) {
    oracle::Rng rng(104729u * index + 3u);
    const bool planted = index % 4 >= 2;
    oracle::LpGenOptions o;
    o.atoms = rng.range(2, planted ? 6 : 10);
    o.rings = planted ? 3 : 0;
    o.ringAtoms = 7;
    o.rules = rng.range(1, 16);
    o.maxBody = rng.range(1, 4);
    o.negativePercent = rng.range(0, 60);
    o.negativeInAggregates = rng.range(0, 1) == 0;
    o.zeroWeights = rng.range(0, 2) == 0;
    o.duplicateAtoms = headsInBodies && rng.range(0, 2) == 0;
    o.headsInBodies = headsInBodies && rng.range(0, 2) == 0;
    o.tight = headsInBodies && index % 4 == 0;
    o.constraints = headsInBodies ? rng.range(0, 2) : 0;
    o.computeAtoms = headsInBodies ? rng.range(0, 2) : 0;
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
    {"LoopsCommon", {"--loops=common"}},
    {"LoopsDistinct", {"--loops=distinct"}},
    {"LoopsShared", {"--loops=shared"}},
    {"LoopsNo", {"--loops=no"}},
    {"LoopsSharedNoEq", {"--loops=shared", "--eq=0"}},
    {"NoLookback", {"--no-lookback", "--heuristic=none", "--lookahead=no"}},
};

void PrintTo(const OptionSet& set, std::ostream* os) {
    *os << set.name;
    for (const std::string& a : set.args) *os << ' ' << a;
}

class LpDifferential : public ::testing::TestWithParam<OptionSet> {};

TEST_P(LpDifferential, AnswerSetsEqualBruteForce) {
    int mismatches = 0, withLoops = 0;
    for (int i = 0; i != sampleSize(); ++i) {
        const oracle::Program p = makeProgram(static_cast<uint32_t>(i));
        const std::string text = oracle::toLparse(p);
        Job job;
        std::vector<std::string> args = GetParam().args;
        args.push_back("-n");
        args.push_back("0");
        ASSERT_TRUE(job.configure(args)) << job.messages.error;
        job.run(text);
        const uint32 sccs = job.facade.api()->stats().sccs;
        withLoops += sccs != 0 && sccs != PrgNode::noScc;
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
    // Programs whose loops survive preprocessing, so that the check runs.
    EXPECT_GT(withLoops, sampleSize() / 10);
    RecordProperty("withLoops", withLoops);
}

INSTANTIATE_TEST_SUITE_P(OptionSets, LpDifferential, ::testing::ValuesIn(kOptionSets),
                         [](const ::testing::TestParamInfo<OptionSet>& param) {
                             return std::string(param.param.name);
                         });

// A rule that holds whatever is true: preprocessing makes its head true and
// then drops the rules that its negation blocks, which the brute-force
// estimate of the derivable atoms does not know (atoms that the compute
// statement makes true or false would do the same).
bool hasFact(const oracle::Program& p) {
    for (const oracle::Rule& r : p.rules) {
        const bool empty = r.body.pos.empty() && r.body.neg.empty();
        if (r.type == oracle::RuleType::basic && empty) return true;
        if ((r.type == oracle::RuleType::cardinality || r.type == oracle::RuleType::weight) &&
            r.bound <= 0)
            return true;
    }
    return false;
}

// Without the unfounded-set check the models are the supported models. An
// atom that only its own loop could derive gets no variable, so they are the
// supported models within the atoms derivable from outside the loops.
TEST(LpSupportedModels, EqualBruteForce) {
    int mismatches = 0, checked = 0;
    for (int i = 0; i != sampleSize(); ++i) {
        const oracle::Program p = makeProgram(static_cast<uint32_t>(i), false);
        if (hasFact(p)) continue;
        ++checked;
        const std::string text = oracle::toLparse(p);
        Job job;
        ASSERT_TRUE(job.configure({"--supp-models", "-n", "0"})) << job.messages.error;
        job.run(text);
        std::vector<std::set<std::string>> got = job.namedModels;
        std::sort(got.begin(), got.end());
        const oracle::AtomSet derivable = oracle::possiblySupported(p);
        std::vector<oracle::AtomSet> supported;
        for (const oracle::AtomSet m : oracle::supportedModels(p)) {
            if ((m & ~derivable) == 0) supported.push_back(m);
        }
        const std::vector<oracle::NameSet> want = oracle::namedSets(p, supported);
        if (got != want || job.facade.more() || job.partialModel) {
            ADD_FAILURE() << "program " << i << ": " << got.size() << " supported models, expected "
                          << want.size() << "\n"
                          << text;
            if (++mismatches == 3) break;
        }
    }
    EXPECT_GT(checked, sampleSize() / 10);
}

} // namespace
} // namespace Brelt
