// End-to-end tests of output that cannot be written: standard output on a
// full device or closed, the program written by --pre, the lemma file. Such a
// run has failed whatever it found: it ends at once with exit code 74 and one
// line on standard error naming the output and the system's reason. A pipe
// whose reader has gone still ends the run by SIGPIPE.

#include "support/cli_runner.h"
#include "support/cnf_oracle.h"
#include "support/lparse_programs.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using cli::Job;
using cli::Outcome;
using cli::Output;

// Far below the time an enumeration of all models would take, far above the
// time to notice the first failed write, also in the sanitizer build.
const double maxSeconds = 5.0;

const int writeErrorExit = 74;

std::string lostOutput(const std::string& name, int err) {
    return "brelt ERROR: writing " + name + ": " + std::strerror(err) + "\n";
}

class OutputErrors : public cli::ExecutableTest {
protected:
    static void SetUpTestSuite() {
        // The first three have about 10^12 models each.
        paths() = {
            {"cnf", file("many.cnf", "p cnf 40 1\n1 2 0\n")},
            {"lp", file("many.lp", lp::choiceProgram(40))},
            {"opb", file("many.opb", "* #variable= 40 #constraint= 1\n+1 x1 +1 x2 >= 1 ;\n")},
            {"hard", file("php13.cnf", oracle::toDimacs(oracle::pigeonhole(13, 12), 13 * 12))},
            {"lemmas", file("php7.cnf", oracle::toDimacs(oracle::pigeonhole(7, 6), 42))}};
    }
    static void TearDownTestSuite() {
        for (const auto& p : paths()) std::remove(p.second.c_str());
        paths().clear();
    }
    static std::map<std::string, std::string>& paths() {
        static std::map<std::string, std::string> all;
        return all;
    }
    static std::string file(const std::string& name, const std::string& text) {
        const std::string path = cli::tempPath(name);
        cli::writeFile(path, text);
        return path;
    }
    // A run whose standard output goes to o, /dev/full for a path.
    static Job writingTo(Output o, std::vector<std::string> args) {
        Job job{std::move(args), ""};
        job.output = o;
        if (o == Output::path) job.outputPath = "/dev/full";
        return job;
    }
};

TEST_F(OutputErrors, LostStandardOutputEndsTheRunAtOnce) {
    struct Sink {
        Output output;
        int err;
    };
    const Sink sinks[] = {{Output::path, ENOSPC}, {Output::closed, EBADF}};
    // One model with the status lines, and all models without them, so that
    // the first failed write is a model.
    const std::vector<std::vector<std::string>> modes = {{"-n", "1"}, {"-n", "0", "--verbose=0"}};
    std::vector<Job> jobs;
    std::vector<int> errs;
    for (const char* input : {"cnf", "lp", "opb"}) {
        for (const Sink& sink : sinks) {
            for (const std::vector<std::string>& mode : modes) {
                jobs.push_back(writingTo(sink.output, mode));
                jobs.back().args.push_back(paths().at(input));
                errs.push_back(sink.err);
            }
        }
    }
    const std::vector<Outcome> out = cli::runJobs(jobs, 4);
    for (size_t i = 0; i != out.size(); ++i) {
        std::string run = jobs[i].output == Output::closed ? "closed:" : "/dev/full:";
        for (const std::string& a : jobs[i].args) run += " " + a;
        SCOPED_TRACE(run);
        EXPECT_EQ(out[i].exitCode, writeErrorExit);
        EXPECT_EQ(out[i].err, lostOutput("standard output", errs[i]));
        EXPECT_LT(out[i].seconds, maxSeconds);
    }
}

// Output written at the end of a run: the preprocessed program (through a
// C++ stream for a logic program), the result block after the time limit,
// the help text.
TEST_F(OutputErrors, LostOutputAtTheEndFails) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string full = lostOutput("standard output", ENOSPC);
    const Case cases[] = {
        {"pre lp", {"--pre", paths().at("lp")}, full},
        {"pre cnf", {"--pre", paths().at("cnf")}, full},
        {"time limit",
         {"--verbose=0", "--time-limit=1", paths().at("hard")},
         "\n*** INTERRUPTED! ***\n" + full},
        {"help", {"--help"}, full},
    };
    std::vector<Job> jobs;
    for (const Case& c : cases) jobs.push_back(writingTo(Output::path, c.args));
    const std::vector<Outcome> out = cli::runJobs(jobs, 4);
    for (size_t i = 0; i != out.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(out[i].exitCode, writeErrorExit);
        EXPECT_EQ(out[i].err, cases[i].err);
        EXPECT_LT(out[i].seconds, maxSeconds);
    }
}

// The result is printed in full; the lemmas are lost, and so the run fails.
// A lemma file that cannot be created is a bad file name.
TEST_F(OutputErrors, LemmaFileThatCannotBeWrittenFails) {
    const Outcome full = cli::runCorvane({"--lemma-out=/dev/full", paths().at("lemmas")});
    EXPECT_EQ(full.exitCode, writeErrorExit);
    EXPECT_EQ(full.err, lostOutput("/dev/full", ENOSPC));
    EXPECT_NE(full.out.find("s UNSATISFIABLE\n"), std::string::npos) << full.out;

    const std::string missing = "/nonexistent/dir/lemmas";
    const Outcome open = cli::runCorvane({"--lemma-out=" + missing, paths().at("lemmas")});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_EQ(open.err, "brelt ERROR: Could not open file: " + missing + "\n");
}

// A proof that is lost leaves the answer unproven: the run fails before
// its result is printed. A proof file that cannot be created (here a
// directory) is a bad file name.
TEST_F(OutputErrors, ProofFileThatCannotBeWrittenFails) {
    const Outcome full = cli::runCorvane({"--proof=/dev/full", paths().at("lemmas")});
    EXPECT_EQ(full.exitCode, writeErrorExit);
    EXPECT_EQ(full.err, lostOutput("/dev/full", ENOSPC));
    EXPECT_EQ(full.out.find("UNSATISFIABLE"), std::string::npos) << full.out;

    const std::string dir = cli::tempPath("proof_dir");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const Outcome open = cli::runCorvane({"--proof=" + dir, paths().at("lemmas")});
    rmdir(dir.c_str());
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_EQ(open.err, "brelt ERROR: Could not open file: " + dir + "\n");
}

// As under "corvane ... | head -1": the first write into the pipe ends the run.
TEST_F(OutputErrors, PipeWithoutReaderEndsTheRunBySigpipe) {
    const Outcome r =
        cli::runJobs({writingTo(Output::brokenPipe, {"-n", "0", paths().at("cnf")})}, 1)[0];
    EXPECT_EQ(r.exitCode, 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
    EXPECT_LT(r.seconds, maxSeconds);
}

} // namespace
