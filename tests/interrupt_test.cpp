// Signals and the time limit against a running corvane, hundreds of times at
// random moments: while models are printed, during a hard search, while a
// large file is read, during SAT preprocessing and during lookahead; and at
// chosen moments after a large program or PB problem was read. Every run must
// end soon after the signal with exactly one well-formed result block.

#include "support/cli_runner.h"
#include "support/lparse_programs.h"
#include "support/result_block.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fewer runs at a time than cores, so that a run's own speed is measured and
// not the machine's oversubscription.
int parallelRuns() {
    return std::max(1, std::min(8, int(std::thread::hardware_concurrency()) / 2));
}

// Runs per scenario and signal; CORVANE_INTERRUPT_RUNS raises it.
int runsPerCase() {
    const char* n = std::getenv("CORVANE_INTERRUPT_RUNS");
    return n ? std::max(1, std::atoi(n)) : 16;
}

// The run must end this long after its signal at the latest. The search
// notices a request within microseconds; the preprocessor hands back its
// 400,000 clauses in about a quarter of a second; the preprocessing of a
// program looks every few thousand nodes. The sanitizer build is several
// times slower.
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
// false and heads the constraints; the rules use pigeons * (holes + 1)
// atoms from first on.
std::string pigeonRules(int pigeons, int holes, int first) {
    auto p = [&](int i, int j) { return std::to_string(first + i * holes + j); };
    const int in0 = first + pigeons * holes;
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
    return text;
}

std::string pigeonProgram(int pigeons, int holes) {
    return pigeonRules(pigeons, holes, 2) + "0\n2 p\n0\nB+\n0\nB-\n1\n0\n1\n";
}

// Reachability over freely chosen edges beside 13 pigeons in 12 holes: r0
// holds, each edge (u, v) is an atom e of its own choice rule, and
// r_v :- r_u, e. Most r atoms lie on one positive loop, so preprocessing
// builds the dependency graph's components and the unfounded-set check from
// hundreds of thousands of nodes; the pigeons keep the search from ending.
std::string reachProgram(oracle::Rng& rng, int vertices, int edges) {
    const int pigeons = 13, holes = 12;
    const int r0 = 2 + pigeons * (holes + 1), e0 = r0 + vertices;
    std::string text = pigeonRules(pigeons, holes, 2);
    text.reserve(size_t(edges) * 40);
    text += "1 " + std::to_string(r0) + " 0 0\n";
    for (int k = 0; k != edges; ++k) {
        const std::string e = std::to_string(e0 + k);
        const int u = rng.range(0, vertices - 1);
        const int v = rng.range(0, vertices - 1);
        text += "3 1 " + e + " 0 0\n1 " + std::to_string(r0 + v) + " 2 0 " +
                std::to_string(r0 + u) + " " + e + "\n";
    }
    text += "0\n";
    for (int v = 0; v != vertices; ++v)
        text += std::to_string(r0 + v) + " r" + std::to_string(v) + "\n";
    return text + "0\nB+\n0\nB-\n1\n0\n1\n";
}

// The same for the PB style: 13 pigeons in 12 holes as cardinality
// constraints (returned in pigeons as well: no model can satisfy them), and
// over the further variables alternately a clause and a weight constraint of
// three variables that fixes none of them, and an objective over every tenth.
std::string pbProblem(oracle::Rng& rng, int vars, int constraints, oracle::PbProblem& pigeons) {
    const int holes = 12, n = 13, first = n * holes + 1;
    pigeons = oracle::PbProblem();
    pigeons.vars = vars;
    for (int i = 0; i != n; ++i) {
        pigeons.constraints.push_back({{}, oracle::PbRelation::atLeast, 1});
        for (int j = 0; j != holes; ++j)
            pigeons.constraints.back().sum.push_back({1, 1 + i * holes + j});
    }
    for (int j = 0; j != holes; ++j) {
        pigeons.constraints.push_back({{}, oracle::PbRelation::atLeast, n - 1});
        for (int i = 0; i != n; ++i)
            pigeons.constraints.back().sum.push_back({1, 1 + i * holes + j, true});
    }
    const int extra = constraints - int(pigeons.constraints.size());
    std::string text = "* #variable= " + std::to_string(vars) +
                       " #constraint= " + std::to_string(constraints) + "\nmin:";
    text.reserve(size_t(constraints) * 40);
    for (int v = first; v <= vars; v += 10) text += " +1 x" + std::to_string(v);
    text += " ;\n";
    for (const oracle::PbConstraint& c : pigeons.constraints) {
        for (const oracle::PbTerm& t : c.sum)
            text += std::string(t.negated ? "+1 ~x" : "+1 x") + std::to_string(t.var) + " ";
        text += ">= " + std::to_string(c.rhs) + " ;\n";
    }
    for (int k = 0; k != extra; ++k) {
        int x[3];
        for (int i = 0; i != 3; ++i) {
            do {
                x[i] = rng.range(first, vars);
            } while ((i > 0 && x[i] == x[0]) || (i > 1 && x[i] == x[1]));
        }
        const std::string a = std::to_string(x[0]), b = std::to_string(x[1]),
                          c = std::to_string(x[2]);
        // 3a + 2b - c >= 2 holds with a alone and with b and not c.
        text += k % 2 == 0 ? "+1 x" + a + " +1 x" + b + " +1 ~x" + c + " >= 1 ;\n"
                           : "+3 x" + a + " +2 x" + b + " -1 x" + c + " >= 2 ;\n";
    }
    return text;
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
        const std::vector<cli::Outcome> out = cli::runJobs(jobs, parallelRuns());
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

// CPU seconds of reading and of preprocessing as a run with --verbose=2
// printed them; -1 for a line that is missing.
struct PhaseTimes {
    double reading, preprocessing;
};
PhaseTimes phaseTimes(const std::string& out) {
    const auto seconds = [&out](const char* label) {
        const size_t at = out.find(label);
        if (at == std::string::npos) return -1.0;
        return std::strtod(out.c_str() + at + std::strlen(label), nullptr);
    };
    return {seconds("Reading      : "), seconds("Preprocessing: ")};
}

// Stops runs on path once it is read: SIGINT and SIGTERM at the given
// fractions of the preprocessing time of a first run, counted from the
// "Preprocessing: " line, and a time limit of twice the reading time, in a
// run of its own so that reading is as fast as in the first run. Each run
// must be interrupted without a model, end within maxSecondsAfterSignal of
// its signal with the result block that check accepts and, with
// inPreprocessing, end before the search starts.
template <class Check>
void stopAfterReading(const std::string& path, const std::vector<double>& fractions,
                      bool inPreprocessing, Check check) {
    // A signal at the given moment after the output showed text.
    const auto signalled = [&path](int sig, int ms, const char* text) {
        cli::Job job{{"--verbose=2", path}, "", sig, ms};
        job.signalAfterOutput = text;
        return job;
    };
    const cli::Outcome first = cli::runJobs({signalled(SIGINT, 0, "Solving...")}, 1)[0];
    const PhaseTimes t = phaseTimes(first.out);
    ASSERT_GE(t.preprocessing, 0.0) << first.out;
    std::vector<cli::Job> jobs;
    for (int sig : {SIGINT, SIGTERM}) {
        for (double f : fractions) {
            jobs.push_back(signalled(sig, int(f * t.preprocessing * 1000), "Preprocessing: "));
        }
    }
    std::vector<cli::Outcome> out = cli::runJobs(jobs, parallelRuns());
    const int limit = std::max(1, int(std::ceil(2 * t.reading)));
    jobs.push_back({{"--verbose=2", "--time-limit=" + std::to_string(limit), path}, "", 0, 0});
    out.push_back(cli::runJobs({jobs.back()}, 1)[0]);
    for (size_t i = 0; i != out.size(); ++i) {
        const cli::Outcome& r = out[i];
        const cli::Job& job = jobs[i];
        SCOPED_TRACE("signal " + std::to_string(job.signal) + " " +
                     std::to_string(job.signalAfterMs) + " ms after reading (preprocessing " +
                     std::to_string(t.preprocessing) + " s), time limit " + std::to_string(limit));
        EXPECT_EQ(check(r), "") << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
        EXPECT_EQ(r.err, "\n*** INTERRUPTED! ***\n");
        EXPECT_NE(r.out.find(job.signal != 0 ? "INTERRUPTED : 1" : "TIME LIMIT  : 1"),
                  std::string::npos);
        EXPECT_NE(r.out.find("Preprocessing: "), std::string::npos) << "stopped while reading";
        if (inPreprocessing) {
            EXPECT_EQ(r.out.find("Solving..."), std::string::npos) << "stopped after preprocessing";
        }
        if (job.signal != 0) {
            EXPECT_GE(r.secondsAfterSignal, 0.0) << "no signal sent";
            EXPECT_LT(r.secondsAfterSignal, maxSecondsAfterSignal);
        } else {
            EXPECT_LT(r.seconds - limit, maxSecondsAfterSignal);
        }
    }
}

// A scratch file, removed with the object.
struct TempFile {
    TempFile(const std::string& name, const std::string& text) : path(cli::tempPath(name)) {
        cli::writeFile(path, text);
    }
    ~TempFile() { std::remove(path.c_str()); }
    const std::string path;
};

// Some 800,000 rules and 1.5 million PB constraints; the sanitizer build
// gets a quarter of them.
#ifdef CORVANE_SANITIZED
const int largeScale = 1;
#else
const int largeScale = 4;
#endif

using InterruptPreprocessing = cli::ExecutableTest;

TEST_F(InterruptPreprocessing, LargeProgramStopsWithinASecond) {
    oracle::Rng rng(11);
    const TempFile file("reach.lp", reachProgram(rng, 25000 * largeScale, 100000 * largeScale));
    stopAfterReading(file.path, {0.0, 0.2, 0.4, 0.6}, true,
                     [](const cli::Outcome& r) { return cli::checkAspRun(r); });
}

TEST_F(InterruptPreprocessing, LargePbProblemStopsWithinASecond) {
    oracle::Rng rng(12);
    oracle::PbProblem pigeons;
    const TempFile file("large.opb",
                        pbProblem(rng, 250000 * largeScale, 375000 * largeScale, pigeons));
    // Preprocessing takes some hundredths of a second: the signals land
    // right after reading, during preprocessing or the search.
    stopAfterReading(file.path, {0.0, 0.5, 1.0}, false,
                     [&pigeons](const cli::Outcome& r) { return cli::checkPbRun(r, pigeons); });
}

} // namespace
