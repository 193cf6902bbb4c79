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
    {"SolutionRecording", {"--solution-recording"}},
    {"RestartOnModel", {"--restart-on-model"}},
    {"Vsids", {"--heuristic=vsids"}},
    {"HeuristicNone", {"--heuristic=none", "--restarts=no"}},
    {"TransAll", {"--trans-ext=all"}},
    {"TransAllNoEq", {"--trans-ext=all", "--eq=0"}},
    {"TransChoice", {"--trans-ext=choice"}},
    {"TransCard", {"--trans-ext=card"}},
    {"TransWeightBackprop", {"--trans-ext=weight", "--backprop"}},
    {"TransInteg", {"--trans-ext=integ"}},
    {"TransDynamic", {"--trans-ext=dynamic", "--eq=0"}},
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

INSTANTIATE_TEST_SUITE_P(OptionSets, LpDifferential, ::testing::ValuesIn(kOptionSets),
                         [](const ::testing::TestParamInfo<OptionSet>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace Brelt
