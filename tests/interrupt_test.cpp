// Signals and the time limit against a running corvane, hundreds of times at
// random moments: while models are printed, during a hard search, while a
// large file is read and during SAT preprocessing. Every run must end soon
// after the signal with exactly one well-formed result block.

#include "support/cli_runner.h"
#include "support/result_block.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace cli;

// Runs per scenario and signal; CORVANE_INTERRUPT_RUNS raises it.
int runsPerCase() {
    const char* n = std::getenv("CORVANE_INTERRUPT_RUNS");
    return n ? std::max(1, std::atoi(n)) : 16;
}

// The run must end this long after its signal at the latest. The search
// notices a request within microseconds; the preprocessor hands back its
// 400,000 clauses in about a quarter of a second. The sanitizer build is several times slower.
#ifdef CORVANE_SANITIZED
const double maxSecondsAfterSignal = 3.0;
#else
const double maxSecondsAfterSignal = 1.0;
#endif

struct Scenario {
    const char* name;
    std::vector<std::string> args;
    std::string path;
    oracle::Cnf formula;
    int vars;
    int maxDelayMs; // signals arrive at a random moment in [0, maxDelayMs]
    bool checkModels;
};

class Interrupt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        oracle::Rng rng(7);
        // Millions of models: one clause over 3,000 variables, and over 60.
        scenarios().push_back(
            {"models3000", {"-n", "0"}, file("wide", {{1, 2}}, 3000), {{1, 2}}, 3000, 700, true});
        scenarios().push_back(
            {"models60", {"-n", "0"}, file("narrow", {{1, 2}}, 60), {{1, 2}}, 60, 700, true});
        const oracle::Cnf php = oracle::pigeonhole(13, 12);
        scenarios().push_back({"search", {}, file("php", php, 156), php, 156, 700, false});
        // A file that takes a while to read, and longer to preprocess.
        const oracle::Cnf big = oracle::randomCnf(rng, 100000, 400000, 3, 3);
        const std::string bigPath = file("big", big, 100000);
        scenarios().push_back({"reading", {}, bigPath, {}, 100000, 80, false});
        scenarios().push_back({"prepro", {"--sat-prepro"}, bigPath, {}, 100000, 1200, false});
    }
    static void TearDownTestSuite() {
        for (const Scenario& s : scenarios()) std::remove(s.path.c_str());
        scenarios().clear();
    }
    static std::vector<Scenario>& scenarios() {
        static std::vector<Scenario> all;
        return all;
    }
    static std::string file(const std::string& name, const oracle::Cnf& f, int vars) {
        const std::string path = tempPath(name + ".cnf");
        writeFile(path, oracle::toDimacs(f, vars));
        return path;
    }

    // Runs every job and checks each outcome; returns how many were interrupted.
    static int runAndCheck(const std::vector<Job>& jobs, const std::vector<const Scenario*>& of,
                           double maxSeconds) {
        // Fewer runs than cores, so that a run's own speed is measured and not
        // the machine's oversubscription.
        const int parallel = std::max(1, std::min(8, int(std::thread::hardware_concurrency()) / 2));
        const std::vector<Outcome> out = runJobs(jobs, parallel);
        int interrupted = 0;
        for (size_t i = 0; i != out.size(); ++i) {
            const Outcome& r = out[i];
            SCOPED_TRACE(std::string(of[i]->name) + " signal " + std::to_string(jobs[i].signal) +
                         " after " + std::to_string(jobs[i].signalAfterMs) + " ms");
            EXPECT_EQ(checkSatRun(r, of[i]->formula, of[i]->vars, of[i]->checkModels), "")
                << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
            if (jobs[i].signal != 0) {
                EXPECT_LT(r.secondsAfterSignal, maxSeconds);
            }
            EXPECT_LT(r.seconds, maxSeconds + (jobs[i].signal != 0 ? 3.0 : 2.0));
            interrupted += r.err == "\n*** INTERRUPTED! ***\n";
        }
        return interrupted;
    }
};

TEST_F(Interrupt, SignalsAtRandomMomentsEndWithOneWellFormedResult) {
    if (!available()) GTEST_SKIP() << "corvane executable not built";
    oracle::Rng rng(2024);
    std::vector<Job> jobs;
    std::vector<const Scenario*> of;
    for (const Scenario& s : scenarios()) {
        for (int sig : {SIGINT, SIGTERM}) {
            for (int k = 0; k != runsPerCase(); ++k) {
                jobs.push_back({s.args, s.path, sig, rng.range(0, s.maxDelayMs)});
                jobs.back().args.push_back(s.path);
                of.push_back(&s);
            }
        }
    }
    const int interrupted = runAndCheck(jobs, of, maxSecondsAfterSignal);
    // Most signals arrive while the problem is being solved, not before.
    EXPECT_GT(interrupted, int(jobs.size()) / 2);
}

TEST_F(Interrupt, TimeLimitEndsWithOneWellFormedResult) {
    if (!available()) GTEST_SKIP() << "corvane executable not built";
    std::vector<Job> jobs;
    std::vector<const Scenario*> of;
    for (const Scenario& s : scenarios()) {
        if (std::string(s.name) == "reading") continue; // read in well under a second
        for (int k = 0; k != std::max(2, runsPerCase() / 4); ++k) {
            jobs.push_back({s.args, "", 0, 0});
            jobs.back().args.push_back("--time-limit=1");
            jobs.back().args.push_back(s.path);
            of.push_back(&s);
        }
    }
    EXPECT_EQ(runAndCheck(jobs, of, maxSecondsAfterSignal), int(jobs.size()));
}

// A second signal soon after the first does not cut the result block short.
TEST_F(Interrupt, SecondSignalWithinTheGracePeriodIsIgnored) {
    if (!available()) GTEST_SKIP() << "corvane executable not built";
    const Scenario& s = scenarios()[0];
    std::vector<Job> jobs;
    std::vector<const Scenario*> of;
    for (int k = 0; k != 8; ++k) {
        jobs.push_back({{"-n", "0", "--time-limit=1", s.path}, "", SIGINT, 1000});
        of.push_back(&s);
    }
    EXPECT_EQ(runAndCheck(jobs, of, maxSecondsAfterSignal), int(jobs.size()));
}

} // namespace
