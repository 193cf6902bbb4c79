// The program writer: the exact text of small preprocessed programs, and
// generated programs that, written and read back, keep their named answer
// sets and optima under every transformation of extended rules; --pre
// through the executable.

#include "program_builder.h"
#include "support/cli_runner.h"
#include "support/lp_oracle.h"
#include "support/sample_size.h"
#include "support/solve_job.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

// The program as written by job after preprocessing with the options and
// --pre; empty when preprocessing found that there is no answer set.
std::string written(Job& job, const std::string& text, std::vector<std::string> args) {
    // Writing needs the minimize statements, not the minimize constraint.
    args.insert(args.end(), {"--pre", "--opt-ignore"});
    EXPECT_TRUE(job.configure(args)) << job.messages.error;
    job.run(text);
    std::ostringstream os;
    if (job.facade.api() && job.facade.result() != BreltFacade::resultUnsat) {
        job.facade.api()->writeProgram(os);
    }
    return os.str();
}

std::string written(const std::string& text, std::vector<std::string> args) {
    Job job;
    return written(job, text, std::move(args));
}

// What differs between p and the program written from it with args, read
// back and solved: the named answer sets (auxiliary atoms have no name)
// or, with minimize statements, the optimum and the answer sets that reach
// it; "" when nothing does.
// transformed counts the cardinality rules that the writing job replaced by
// basic rules.
std::string roundTripMismatch(const oracle::Program& p, const std::vector<std::string>& args,
                              uint32& transformed) {
    const std::string text = oracle::toLparse(p);
    Job writer;
    const std::string out = written(writer, text, args);
    if (const ProgramBuilder* prg = writer.facade.api(); prg && prg->stats().trans) {
        transformed = prg->stats().trans->rules[cardinalityRule];
    }
    const std::vector<oracle::NameSet> want = oracle::namedSets(p, oracle::answerSets(p));
    const std::string shown = "\n" + text + "written:\n" + out;
    if (out.empty()) return want.empty() ? "" : "no program written" + shown;
    Job all;
    if (!runProgram(all, out, {"--opt-ignore"})) return "written program refused" + shown;
    const std::vector<std::set<std::string>> got = sortedNamedModels(all);
    if (got != want) {
        return std::to_string(got.size()) + " answer sets, expected " +
               std::to_string(want.size()) + shown;
    }
    if (p.minimize.empty() || want.empty()) return "";
    Job opt;
    if (!opt.configure({"--opt-all"})) return "options rejected: " + opt.messages.error;
    opt.run(out);
    if (opt.facade.more() || opt.costs.empty()) return "optimization incomplete" + shown;
    const std::vector<int64_t> best = oracle::optimum(p);
    if (*std::min_element(opt.costs.begin(), opt.costs.end()) != best) {
        return "the optimum differs" + shown;
    }
    std::vector<oracle::NameSet> optimal;
    for (size_t k = 0; k != opt.costs.size(); ++k) {
        if (opt.costs[k] == best) optimal.push_back(opt.namedModels[k]);
    }
    std::sort(optimal.begin(), optimal.end());
    if (optimal != oracle::namedSets(p, oracle::optimalAnswerSets(p))) {
        return "the optimal answer sets differ" + shown;
    }
    return "";
}

struct WriterCase {
    const char* what;
    const char* input;
    const char* expected;
    const char* withoutEq = nullptr; // if it differs under --eq=0
};

const WriterCase kCases[] = {
    {"b :- a. merges b into a; the body {a} then needs its own head and is dropped",
     "3 1 1 0 0\n1 2 1 0 1\n0\n1 a\n2 b\n0\nB+\n0\nB-\n0\n1\n",
     "3 1 1 0 0 \n1 2 1 0 1 \n0\n1 a\n2 b\n0\nB+\n0\nB-\n0\n1\n"},
    {"a fact is true, an atom false by the compute statement has no variable and no name",
     "1 1 0 0\n3 1 2 0 0\n0\n1 a\n2 b\n0\nB+\n0\nB-\n2\n0\n1\n",
     "1 1 0 0 \n0\n1 a\n0\nB+\n1\n0\nB-\n2\n0\n1\n",
     // Only equivalence preprocessing gives the head of a fact its value.
     "1 1 0 0 \n0\n1 a\n0\nB+\n0\nB-\n2\n0\n1\n"},
    {"an integrity constraint keeps the false atom 1 as its head",
     "3 2 2 3 0 0\n1 1 2 0 2 3\n0\n2 a\n3 b\n0\nB+\n0\nB-\n1\n0\n1\n",
     "3 2 2 3 0 0 \n1 1 2 0 2 3 \n0\n2 a\n3 b\n0\nB+\n0\nB-\n1\n0\n1\n"},
    {"a :- b, not a. with a open: the false body gets a new false atom 3 as head",
     "3 2 1 2 0 0\n1 1 2 1 1 2\n0\n1 a\n2 b\n0\nB+\n0\nB-\n0\n1\n",
     "3 2 1 2 0 0 \n1 3 2 1 1 2 \n0\n1 a\n2 b\n0\nB+\n0\nB-\n3\n0\n1\n"},
    {"cardinality and weight bodies: negative goals first, the weights in the same order",
     "3 3 1 2 3 0 0\n2 4 3 1 2 2 1 3\n5 5 3 3 1 2 1 3 1 2 2\n0\n4 d\n5 e\n0\nB+\n0\nB-\n0\n1\n",
     "3 3 1 2 3 0 0 \n2 4 3 1 2 2 1 3 \n5 5 3 3 1 2 1 3 1 2 2 \n0\n4 d\n5 e\n0\nB+\n0\nB-\n0\n1\n"},
    {"minimize statements, the one read first first",
     "3 3 1 2 3 0 0\n6 0 2 1 2 1 4 5\n6 0 1 0 3 7\n0\n1 a\n0\nB+\n0\nB-\n0\n1\n",
     "6 0 2 1 2 1 4 5 \n6 0 1 0 3 7 \n3 3 1 2 3 0 0 \n0\n1 a\n0\nB+\n0\nB-\n0\n1\n"},
};

} // namespace

TEST(ProgramWriter, WritesThePreprocessedProgram) {
    for (const WriterCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.input, {"--eq=0"}), c.withoutEq ? c.withoutEq : c.expected);
        EXPECT_EQ(written(c.input, {"--eq=5"}), c.expected);
    }
}

// Generated programs of every rule type, written after preprocessing and
// read back, against the brute-force answer sets of the original.
TEST(ProgramWriter, WrittenProgramsKeepTheNamedAnswerSets) {
    const std::vector<std::vector<std::string>> kOptions = {
        {"--eq=0"}, {"--eq=5"}, {"--trans-ext=all"}, {"--eq=5", "--backprop"}};
    for (const std::vector<std::string>& opts : kOptions) {
        SCOPED_TRACE(opts.back());
        for (int i = 0; i != 800; ++i) {
            oracle::Rng rng(7919u * static_cast<uint32_t>(i) + 5u);
            oracle::LpGenOptions o;
            o.atoms = rng.range(2, 10);
            o.rules = rng.range(1, 14);
            o.maxBody = rng.range(1, 5);
            o.negativePercent = rng.range(0, 60);
            o.zeroWeights = rng.range(0, 2) == 0;
            o.duplicateAtoms = rng.range(0, 2) == 0;
            o.headsInBodies = rng.range(0, 2) == 0;
            o.tight = true;
            o.constraints = rng.range(0, 1);
            o.computeAtoms = rng.range(0, 1);
            const oracle::Program p = oracle::randomProgram(rng, o);
            uint32 transformed = 0;
            ASSERT_EQ(roundTripMismatch(p, opts, transformed), "") << "program " << i;
        }
    }
}

// {a1, ..., an}. :- k {a1, ..., an}.: the answer sets are the subsets of
// fewer than k atoms, also when the constraint becomes basic rules for its
// false head after preprocessing.
TEST(ProgramWriter, TransformedIntegrityConstraintsAreWritten) {
    struct Case {
        int atoms, bound;
        size_t answerSets;
    };
    const Case kCases[] = {{3, 2, 1 + 3}, {8, 3, 1 + 8 + 28}};
    for (const Case& c : kCases) {
        oracle::Program p;
        p.addAtom();
        std::vector<int> atoms;
        for (int a = 0; a != c.atoms; ++a) atoms.push_back(p.addAtom("a" + std::to_string(a)));
        p.rules = {oracle::choice(atoms), oracle::cardinality(1, c.bound, atoms)};
        p.computeNeg = {1};
        for (const char* mode : {"--trans-ext=integ", "--trans-ext=dynamic"}) {
            for (const char* eq : {"--eq=0", "--eq=5"}) {
                SCOPED_TRACE(std::string(mode) + " " + eq + " bound " + std::to_string(c.bound));
                const std::string out = written(oracle::toLparse(p), {mode, eq});
                Job job;
                ASSERT_TRUE(runProgram(job, out, {})) << out;
                EXPECT_EQ(job.namedModels.size(), c.answerSets) << out;
            }
        }
    }
}

namespace {

// Programs rich in what the transformations replace: cardinality and
// weight rules with up to ten body literals, many choice rules (so that
// preprocessing leaves the aggregates large), integrity constraints of each
// kind (in half of the programs one more cardinality constraint, which
// trans-ext=integ and dynamic transform after preprocessing), compute
// statements, minimize statements in a third; one in four may have
// positive loops.
oracle::Program extendedProgram(uint32_t index) {
    oracle::Rng rng(49979687u * index + 7u);
    oracle::LpGenOptions o;
    o.atoms = rng.range(6, 13);
    o.rules = rng.range(6, 18);
    o.basicRules = 3;
    o.cardinalityRules = 2;
    o.choiceRules = 6;
    o.weightRules = 2;
    o.maxBody = rng.range(4, 10);
    o.maxWeight = rng.range(1, 4);
    o.negativePercent = rng.range(0, 50);
    o.zeroWeights = rng.range(0, 3) == 0;
    o.duplicateAtoms = rng.range(0, 3) == 0;
    o.headsInBodies = rng.range(0, 3) == 0;
    o.tight = index % 4 != 0;
    o.constraints = rng.range(0, 2);
    o.cardinalityConstraints = rng.range(0, 1);
    o.computeAtoms = rng.range(0, 2);
    o.minimizeLevels = index % 3 == 0 ? rng.range(1, 2) : 0;
    return oracle::randomProgram(rng, o);
}

const OptionSet kTransformations[] = {
    {"No", {"--trans-ext=no"}},           {"NoNoEq", {"--trans-ext=no", "--eq=0"}},
    {"All", {"--trans-ext=all"}},         {"AllNoEq", {"--trans-ext=all", "--eq=0"}},
    {"Choice", {"--trans-ext=choice"}},   {"ChoiceNoEq", {"--trans-ext=choice", "--eq=0"}},
    {"Card", {"--trans-ext=card"}},       {"CardNoEq", {"--trans-ext=card", "--eq=0"}},
    {"Weight", {"--trans-ext=weight"}},   {"WeightNoEq", {"--trans-ext=weight", "--eq=0"}},
    {"Integ", {"--trans-ext=integ"}},     {"IntegNoEq", {"--trans-ext=integ", "--eq=0"}},
    {"Dynamic", {"--trans-ext=dynamic"}}, {"DynamicNoEq", {"--trans-ext=dynamic", "--eq=0"}},
};

class WrittenProgram : public ::testing::TestWithParam<OptionSet> {};

} // namespace

TEST_P(WrittenProgram, KeepsTheAnswerSetsAndOptima) {
    const int n = oracle::sampleSize("CORVANE_LP_PROGRAMS", 4000);
    int mismatches = 0, transformedPrograms = 0;
    for (int i = 0; i != n; ++i) {
        uint32 transformed = 0;
        const std::string mismatch = roundTripMismatch(extendedProgram(static_cast<uint32_t>(i)),
                                                       GetParam().args, transformed);
        if (!mismatch.empty()) {
            ADD_FAILURE() << "program " << i << ": " << mismatch;
            if (++mismatches == 3) break;
        }
        transformedPrograms += transformed > 0;
    }
    // Modes that transform cardinality rules meet them often.
    const std::string mode = GetParam().args[0];
    if (mode != "--trans-ext=no" && mode != "--trans-ext=choice") {
        EXPECT_GT(transformedPrograms, n / 10);
    }
    RecordProperty("transformedPrograms", transformedPrograms);
}

INSTANTIATE_TEST_SUITE_P(Transformations, WrittenProgram, ::testing::ValuesIn(kTransformations),
                         [](const ::testing::TestParamInfo<OptionSet>& param) {
                             return std::string(param.param.name);
                         });

using ProgramWriterCli = cli::ExecutableTest;

TEST_F(ProgramWriterCli, PreOptionOfTheExecutable) {
    const WriterCase& c = kCases[2];
    cli::Outcome r = cli::runCorvane({"--pre"}, c.input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.expected);
    // No answer set: a fixed program without one.
    const std::string unsat = "1 1 0 0\n0\n1 a\n0\nB+\n0\nB-\n1\n0\n1\n";
    r = cli::runCorvane({"--pre"}, unsat);
    EXPECT_EQ(r.exitCode, 20);
    EXPECT_EQ(r.out, "0\n0\nB+\n1\n0\nB-\n1\n0\n0\n");
    EXPECT_EQ(cli::runCorvane({}, r.out).exitCode, 20);
    // Clauses are not written: the search is just not started.
    r = cli::runCorvane({"--pre"}, "p cnf 2 1\n1 2 0\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("\nc Search not started because of option '--pre'!\ns UNKNOWN\n"),
              std::string::npos)
        << r.out;
}
