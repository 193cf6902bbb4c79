#ifndef CORVANE_TESTS_CLI_RUNNER_H
#define CORVANE_TESTS_CLI_RUNNER_H

// Runs the built corvane executable for end-to-end tests and reads what it
// printed, independently of the solver's code; its fixture skips those
// tests in a build without the executable.

#include "support/cnf_oracle.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cli {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    double seconds = 0;             // wall-clock time of the run
    double secondsAfterSignal = -1; // from the signal to the end, -1 if none was sent
    long peakMb = 0;                // maximum resident set size of the run
};

// Where a run's standard output goes: a scratch file read back into
// Outcome::out, the file at Job::outputPath (such as /dev/full), nowhere
// (the descriptor is closed), or a pipe whose reader has already gone.
enum class Output { captured, path, closed, brokenPipe };

// One run: standard input from inputPath (empty: /dev/null); with signal != 0
// that signal is sent signalAfterMs milliseconds after the start, or after
// the captured standard output first contains signalAfterOutput when that
// is not empty. A run that ends without printing it gets no signal.
struct Job {
    std::vector<std::string> args;
    std::string inputPath;
    int signal = 0;
    int signalAfterMs = 0;
    long addressSpaceMb = 0; // limit of the run's virtual memory (ulimit -v), 0: none
    Output output = Output::captured;
    std::string outputPath = ""; // with Output::path
    std::string signalAfterOutput = "";
};
// Runs the jobs, at most parallel at a time, and returns their outcomes in
// order. A run still going after two minutes is killed (exit code 128 + SIGKILL).
std::vector<Outcome> runJobs(const std::vector<Job>& jobs, int parallel);

// The fixture of every test that runs corvane: the test is skipped when the
// build has no executable. A test file names its suites as aliases of it
// (using CliSolve = cli::ExecutableTest;).
class ExecutableTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Runs corvane with args and the given standard input; with signalAfterMs > 0
// SIGINT is sent after that many milliseconds.
Outcome runCorvane(const std::vector<std::string>& args, const std::string& input = "",
                   int signalAfterMs = 0);

// A path for a scratch file, unique per test process.
std::string tempPath(const std::string& name);
std::string slurp(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

oracle::Cnf readCnf(const std::string& dimacs, int& vars);
// The models printed as "v " lines, each as model[v] for v = 1..vars; a
// model ends at the first line that is not a "v " line.
std::vector<std::vector<bool>> printedModels(const std::string& out, int vars);
// The same as bit masks (bit v-1 = variable v), in printing order.
std::vector<uint64_t> printedMasks(const std::string& out, int vars);

} // namespace cli

#endif
