// The program writer: the exact text of small preprocessed programs, and
// generated programs that, written and read back, keep their named answer
// sets; --pre through the executable.

#include "program_builder.h"
#include "support/cli_runner.h"
#include "support/lp_oracle.h"
#include "support/solve_job.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

// The program as written after preprocessing with the options and --pre.
std::string written(const std::string& text, std::vector<std::string> args) {
    Job job;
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
            const std::string text = oracle::toLparse(p);
            const std::string out = written(text, opts);
            const std::vector<oracle::NameSet> want = oracle::namedSets(p, oracle::answerSets(p));
            if (out.empty()) {
                // Found to have no answer set while preprocessing.
                ASSERT_TRUE(want.empty()) << text;
                continue;
            }
            Job job;
            ASSERT_TRUE(runProgram(job, out, {})) << out;
            ASSERT_EQ(sortedNamedModels(job), want) << "program " << i << "\n"
                                                    << text << "written:\n"
                                                    << out;
        }
    }
}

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
