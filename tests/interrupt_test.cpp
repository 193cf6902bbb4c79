// Signals and the time limit against a running corvane, hundreds of times at
// random moments: while models are printed, during a hard search, while a
// large file is read, during SAT preprocessing and during lookahead. Every
// run must end soon after the signal with exactly one well-formed result block.

#include "support/cli_runner.h"
#include "support/lparse_programs.h"
#include "support/result_block.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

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
    bool program = false; // a logic program, printed in the ASP style
};

// Pigeons into fewer holes: each pigeon chooses holes, must sit in one
// (atom "in_i" derived from its choices), and no hole takes two. Atom 1 is
// false and heads the constraints.
std::string pigeonProgram(int pigeons, int holes) {
    auto p = [&](int i, int j) { return std::to_string(2 + i * holes + j); };
    const int in0 = 2 + pigeons * holes;
    std::string text;
    for (int i = 0; i != pigeons; ++i) {
        const std::string in = std::to_string(in0 + i);
        text += "3 " + std::to_string(holes);
        for (int j = 0; j != holes; ++j) text += " " + p(i, j);
        text += " 0 0\n";
        for (int j = 0; j != holes; ++j) text += "1 " + in + " 1 0 " + p(i, j) + "\n";
        text += "1 1 1 1 " + in + "\n";
    }
    for (int j = 0; j != holes; ++j) {
        for (int i = 0; i != pigeons; ++i) {
            for (int k = i + 1; k != pigeons; ++k)
                text += "1 1 2 0 " + p(i, j) + " " + p(k, j) + "\n";
        }
    }
    return text + "0\n2 p\n0\nB+\n0\nB-\n1\n0\n1\n";
}

class Interrupt : public cli::ExecutableTest {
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
        // Lookahead at the top level of an implication chain: testing the
        // complement of its i-th variable assigns i literals, so one pass
        // assigns some 450 million. Variable elimination would dissolve the
        // chain before the search starts.
        oracle::Cnf chain;
        for (int v = 1; v != 30000; ++v) chain.push_back({-v, v + 1});
        scenarios().push_back({"lookahead",
                               {"--heuristic=unit", "--lookahead=atom", "--sat-prepro=no"},
                               file("chain", chain, 30000),
                               chain,
                               30000,
                               1200,
                               false});
        // The same for logic programs: answer sets printed, a hard search,
        // a large program being read and preprocessed.
        scenarios().push_back({"lpModels",
                               {"-n", "0"},
                               text("choice.lp", lp::choiceProgram(40)),
                               {},
                               0,
                               700,
                               false,
                               true});
        scenarios().push_back(
            {"lpSearch", {}, text("php.lp", pigeonProgram(11, 10)), {}, 0, 700, false, true});
        scenarios().push_back(
            {"lpReading", {}, text("big.lp", pigeonProgram(90, 89)), {}, 0, 400, false, true});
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
        return text(name + ".cnf", oracle::toDimacs(f, vars));
    }
    static std::string text(const std::string& name, const std::string& content) {
        const std::string path = cli::tempPath(name);
        cli::writeFile(path, content);
        return path;
    }

    // Runs every job and checks each outcome; returns how many were interrupted.
    static int runAndCheck(const std::vector<cli::Job>& jobs,
                           const std::vector<const Scenario*>& of, double maxSeconds) {
        // Fewer runs than cores, so that a run's own speed is measured and not
        // the machine's oversubscription.
        const int parallel = std::max(1, std::min(8, int(std::thread::hardware_concurrency()) / 2));
        const std::vector<cli::Outcome> out = cli::runJobs(jobs, parallel);
        int interrupted = 0;
        for (size_t i = 0; i != out.size(); ++i) {
            const cli::Outcome& r = out[i];
            SCOPED_TRACE(std::string(of[i]->name) + " signal " + std::to_string(jobs[i].signal) +
                         " after " + std::to_string(jobs[i].signalAfterMs) + " ms");
            const Scenario& s = *of[i];
            EXPECT_EQ(s.program ? cli::checkAspRun(r)
                                : cli::checkSatRun(r, s.formula, s.vars, s.checkModels),
                      "")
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
    oracle::Rng rng(2024);
    std::vector<cli::Job> jobs;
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
    std::vector<cli::Job> jobs;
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
    const Scenario& s = scenarios()[0];
    std::vector<cli::Job> jobs;
    std::vector<const Scenario*> of;
    for (int k = 0; k != 8; ++k) {
        jobs.push_back({{"-n", "0", "--time-limit=1", s.path}, "", SIGINT, 1000});
        of.push_back(&s);
    }
    EXPECT_EQ(runAndCheck(jobs, of, maxSecondsAfterSignal), int(jobs.size()));
}

} // namespace
