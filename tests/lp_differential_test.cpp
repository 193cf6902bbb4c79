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
// preprocessing treat specially; every fourth one may have positive loops.
oracle::Program makeProgram(uint32_t index) {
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
    o.tight = index % 4 != 0;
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
    {"EqOnePassBackprop", {"--eq=1", "--backprop"}},
    {"SolutionRecording", {"--solution-recording"}},
    {"RestartOnModel", {"--restart-on-model"}},
    {"Vsids", {"--heuristic=vsids"}},
    {"HeuristicNone", {"--heuristic=none", "--restarts=no"}},
};

void PrintTo(const OptionSet& set, std::ostream* os) {
    *os << set.name;
    for (const std::string& a : set.args) *os << ' ' << a;
}

// Runs p under args and compares its answer sets with brute force. Only a
// program with positive loops left after preprocessing may be refused, and
// only with the message saying so; refused is set then. Returns the
// mismatch, or "" when there is none.
std::string compareWithOracle(const oracle::Program& p, std::vector<std::string> args,
                              bool& refused) {
    const std::string text = oracle::toLparse(p);
    Job job;
    args.push_back("-n");
    args.push_back("0");
    refused = false;
    if (!job.configure(args)) return "options rejected: " + job.messages.error;
    try {
        job.run(text);
    } catch (const BreltError& e) {
        refused = true;
        if (std::string(e.what()).find("not tight") == std::string::npos) return e.what();
        return oracle::isTight(p) ? "tight program refused\n" + text : "";
    }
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
    int mismatches = 0, checked = 0, nonTight = 0;
    for (int i = 0; i != sampleSize(); ++i) {
        bool refused = false;
        const std::string mismatch =
            compareWithOracle(makeProgram(static_cast<uint32_t>(i)), GetParam().args, refused);
        if (!mismatch.empty()) {
            ADD_FAILURE() << "program " << i << ": " << mismatch;
            if (++mismatches == 3) break;
        }
        ++(refused ? nonTight : checked);
    }
    EXPECT_GT(checked, sampleSize() / 2);
    RecordProperty("refusedNonTight", nonTight);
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
    return out;
}

TEST(LpRegression, AnswerSetsEqualBruteForce) {
    for (const Regression& r : regressions()) {
        SCOPED_TRACE(r.name);
        bool refused = false;
        EXPECT_EQ(compareWithOracle(r.program, r.args, refused), "");
        // Preprocessing leaves no positive loop in these programs.
        EXPECT_FALSE(refused);
    }
}

} // namespace
} // namespace Brelt
