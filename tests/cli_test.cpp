// End-to-end tests of the corvane executable: exit codes, printed models
// (checked by code that shares nothing with the solver), output layout,
// errors, time limit, interruption and lemma files.

#include "support/cnf_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef CORVANE_BIN

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    double seconds = 0;
};

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/corvane_cli_" + std::to_string(getpid()) + "_" + name;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Runs corvane with args and the given standard input; with signalAfterMs > 0
// SIGINT is sent after that many milliseconds.
Outcome runCorvane(const std::vector<std::string>& args, const std::string& input = "",
               int signalAfterMs = 0) {
    const std::string in = tempPath("in"), out = tempPath("out"), err = tempPath("err");
    writeFile(in, input);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int fi = open(in.c_str(), O_RDONLY);
        int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CORVANE_BIN));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CORVANE_BIN, argv.data());
        _exit(99);
    }
    if (signalAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(signalAfterMs));
        kill(pid, SIGINT);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// Independent reader of the DIMACS files used here.
oracle::Cnf readCnf(const std::string& text, int& vars) {
    std::istringstream in(text);
    oracle::Cnf f;
    std::string tok;
    std::vector<int> cl;
    vars = 0;
    while (in >> tok) {
        if (tok == "c") {
            std::getline(in, tok);
        } else if (tok == "p") {
            int n;
            in >> tok >> vars >> n;
        } else {
            int l = std::stoi(tok);
            if (l == 0) {
                f.push_back(cl);
                cl.clear();
            } else {
                cl.push_back(l);
            }
        }
    }
    return f;
}

// The models printed as "v " lines; each model ends before the next
// "Answer" line or the result line.
std::vector<std::vector<bool>> printedModels(const std::string& out, int vars) {
    std::vector<std::vector<bool>> models;
    std::istringstream in(out);
    std::string line;
    std::vector<bool> cur;
    bool open = false;
    while (std::getline(in, line)) {
        if (line.rfind("v", 0) == 0) {
            if (!open) cur.assign(vars + 1, false);
            open = true;
            std::istringstream ls(line.substr(1));
            int l;
            while (ls >> l) {
                if (std::abs(l) <= vars) cur[std::abs(l)] = l > 0;
            }
        } else if (open) {
            models.push_back(cur);
            open = false;
        }
    }
    if (open) models.push_back(cur);
    return models;
}

uint64_t maskOf(const std::vector<bool>& m) {
    uint64_t r = 0;
    for (size_t v = 1; v < m.size(); ++v) r |= uint64_t(m[v]) << (v - 1);
    return r;
}

std::string resultLine(const std::string& out) {
    size_t p = out.find("\ns ");
    if (p == std::string::npos) return out.rfind("s ", 0) == 0 ? out.substr(0, out.find('\n')) : "";
    return out.substr(p + 1, out.find('\n', p + 1) - p - 1);
}

} // namespace

TEST(CliSolve, GeneratedFormulasGiveVerifiedAnswers) {
    oracle::Rng rng(42);
    for (int i = 0; i != 60; ++i) {
        const int vars = rng.range(5, 18);
        oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(vars * 2, vars * 6), 1, 5);
        const bool sat = !oracle::allModels(f, vars).empty();
        const std::string dimacs = oracle::toDimacs(f, vars);
        SCOPED_TRACE(dimacs);
        // Alternate between a file argument and standard input.
        Outcome r;
        if (i % 2) {
            const std::string path = tempPath("gen.cnf");
            writeFile(path, dimacs);
            r = runCorvane({path});
            std::remove(path.c_str());
        } else {
            r = runCorvane({}, dimacs);
        }
        ASSERT_EQ(r.exitCode, sat ? 10 : 20) << r.out << r.err;
        EXPECT_EQ(resultLine(r.out), sat ? "s SATISFIABLE" : "s UNSATISFIABLE");
        if (sat) {
            auto models = printedModels(r.out, vars);
            ASSERT_EQ(models.size(), 1u);
            EXPECT_TRUE(oracle::satisfies(f, models[0]));
        }
    }
}

TEST(CliSolve, EasyBenchInstances) {
    const char* files[][2] = {{"dubois50.cnf", "UNSAT"},   {"aim-100-1_6-no-1.cnf", "UNSAT"},
                              {"jnh2.cnf", "UNSAT"},       {"ais12.cnf", "SAT"},
                              {"bf0432-007.cnf", "UNSAT"}, {"flat200-1.cnf", "SAT"},
                              {"logistics.c.cnf", "SAT"},  {"bw_large.c.cnf", "SAT"}};
    for (auto& [file, status] : files) {
        const std::string path = std::string(CORVANE_BENCH_SAT) + "/" + file;
        if (!std::ifstream(path)) GTEST_SKIP() << "benchmark set not found: " << path;
        SCOPED_TRACE(file);
        int vars;
        oracle::Cnf f = readCnf(slurp(path), vars);
        Outcome r = runCorvane({path});
        const bool sat = std::string(status) == "SAT";
        ASSERT_EQ(r.exitCode, sat ? 10 : 20) << r.err;
        if (sat) {
            auto models = printedModels(r.out, vars);
            ASSERT_EQ(models.size(), 1u);
            EXPECT_TRUE(oracle::satisfies(f, models[0]));
        }
    }
}

TEST(CliEnumerate, AllModelsExactlyOnce) {
    oracle::Rng rng(7);
    for (int i = 0; i != 30; ++i) {
        const int vars = rng.range(3, 14);
        oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(vars / 2, vars * 3), 1, 4);
        auto expected = oracle::allModels(f, vars);
        const std::string dimacs = oracle::toDimacs(f, vars);
        SCOPED_TRACE(dimacs);
        const std::vector<std::string> args =
            i % 3 == 0 ? std::vector<std::string>{"-n", "0"}
                       : (i % 3 == 1 ? std::vector<std::string>{"0", "--solution-recording"}
                                     : std::vector<std::string>{"--number=0", "--restarts=1"});
        Outcome r = runCorvane(args, dimacs);
        ASSERT_EQ(r.exitCode, expected.empty() ? 20 : 10) << r.err;
        std::vector<uint64_t> got;
        for (auto& m : printedModels(r.out, vars)) got.push_back(maskOf(m));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected); // each model once, nothing else
        char models[64];
        std::snprintf(models, sizeof(models), "c Models    : %-6zu\n", expected.size());
        EXPECT_NE(r.out.find(models), std::string::npos) << r.out;
    }
}

TEST(CliEnumerate, ModelLimitShowsThePlusSign) {
    Outcome r = runCorvane({"-n", "2"}, "p cnf 4 1\n1 2 0\n");
    EXPECT_EQ(r.exitCode, 10);
    EXPECT_EQ(printedModels(r.out, 4).size(), 2u);
    EXPECT_NE(r.out.find("c Models    : 2+    \n"), std::string::npos) << r.out;
}

TEST(CliOutput, ModelLinesResultAndSummaryAreExact) {
    // 23 variables, all fixed: odd ones true, even ones false.
    std::string cnf = "p cnf 23 23\n";
    for (int v = 1; v <= 23; ++v) cnf += std::to_string(v % 2 ? v : -v) + " 0\n";
    Outcome r = runCorvane({"--stats"}, cnf);
    ASSERT_EQ(r.exitCode, 10);
    const std::string expectHead = "c Corvane, based upon brelt version 1.0.0\n"
                                   "c Reading from stdin\n"
                                   "c Solving...\n"
                                   "c Answer: 1\n"
                                   "v 1 -2 3 -4 5 -6 7 -8 9 -10\n"
                                   "v 11 -12 13 -14 15 -16 17 -18 19 -20\n"
                                   "v 21 -22 23 \n"
                                   "s SATISFIABLE\n"
                                   "\n"
                                   "c Models    : 1     \n" // nothing left to search
                                   "c Time      : ";
    EXPECT_EQ(r.out.substr(0, expectHead.size()), expectHead);
    const std::string expectStats = "c Choices   : 0\n"
                                    "c Conflicts : 0\n"
                                    "c Restarts  : 0\n"
                                    "c Variables : 23     (Eliminated: 0)\n"
                                    "c Clauses   : 0\n"
                                    "c   Binary  : 0\n"
                                    "c   Ternary : 0\n"
                                    "c Lemmas    : 0\n"
                                    "c   Binary  : 0\n"
                                    "c   Ternary : 0\n"
                                    "c   Deleted : 0\n";
    ASSERT_GE(r.out.size(), expectStats.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expectStats.size()), expectStats);
    Outcome q = runCorvane({"--verbose=0"}, "p cnf 2 2\n1 0\n-1 0\n");
    EXPECT_EQ(q.exitCode, 20);
    EXPECT_EQ(q.out, "s UNSATISFIABLE\n");
}

TEST(CliErrors, BadInputMessagesAndExitCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"p cnf 2 1\n1 3 0\n",
         "Line 2, Unrecognized format - variables must be numbered from 1 up to $VARS!"},
        {"p  cnf 3 1\n", "Line 1, 'cnf'-format expected!"},
        {"p cnf 3\n1 0\n", "Line 1, Bad parameters in the problem line!"},
        {"c comment\n1 2 0\n", "Line 2, Unrecognized format - missing problem line!"},
        {"p cnf 3 1\n1 c 0\n", "Line 2, Bad parameter in clause!"},
        {"p cnf 3 1\n1 2", "Line 2, Bad parameter in clause!"},
        {"p cnf 3 1\n%\n0\n", "Line 2, Bad parameter in clause!"},
        {"p cnf 3 1\n1 4294967298 0\n", "Line 2, Bad parameter in clause!"},
        {"p cnf -3 1\n", "Line 1, Bad parameters in the problem line!"},
        {"p cnf 3 1\n1 0\np cnf 3 1\n", "Line 3, Multiple problem lines!"},
        {"x\n", "Line 1, Unrecognized input format!\n"},
    };
    for (auto [input, msg] : cases) {
        SCOPED_TRACE(input);
        Outcome r = runCorvane({}, input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, std::string("brelt Read Error: ") + msg + "\n");
    }
    Outcome nul = runCorvane({}, std::string("p cnf 2 1\n1 \0 2 0\n", 18));
    EXPECT_EQ(nul.exitCode, 1);
    EXPECT_NE(nul.err.find("Read Error: Line 2"), std::string::npos) << nul.err;

    Outcome missing = runCorvane({"/nonexistent/file.cnf"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "brelt ERROR: Can not read from '/nonexistent/file.cnf'\n");
    Outcome badOption = runCorvane({"--no-such-option"}, "p cnf 1 0\n");
    EXPECT_EQ(badOption.exitCode, 1);
    EXPECT_NE(badOption.err.find("unknown option"), std::string::npos) << badOption.err;
    Outcome lp = runCorvane({}, "1 2 0 0\n0\n");
    EXPECT_EQ(lp.exitCode, 1);
    EXPECT_FALSE(lp.err.empty());
}

TEST(CliLimits, TimeLimitAndInterruption) {
    const std::string hard = oracle::toDimacs(oracle::pigeonhole(13, 12), 13 * 12);
    Outcome t = runCorvane({"--time-limit=1"}, hard);
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_LT(t.seconds, 3.0);
    EXPECT_NE(t.out.find("s UNKNOWN\n"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("c TIME LIMIT  : 1\n"), std::string::npos) << t.out;

    Outcome i = runCorvane({}, hard, 500);
    EXPECT_EQ(i.exitCode, 0);
    EXPECT_EQ(i.err, "\n*** INTERRUPTED! ***\n");
    size_t first = i.out.find("s UNKNOWN\n");
    ASSERT_NE(first, std::string::npos) << i.out;
    EXPECT_EQ(i.out.find("s UNKNOWN\n", first + 1), std::string::npos); // printed once
    EXPECT_NE(i.out.find("c INTERRUPTED : 1\n"), std::string::npos);
}

TEST(CliLemmas, WrittenLemmasReadBackGiveTheSameResult) {
    const std::string lemmas = tempPath("lemmas");
    struct Case {
        std::string cnf;
        int expected;
    };
    oracle::Rng rng(99);
    const Case cases[] = {
        {oracle::toDimacs(oracle::pigeonhole(7, 6), 42), 20},
        {oracle::toDimacs(oracle::randomCnf(rng, 60, 240, 3, 3), 60), -1},
    };
    for (const Case& c : cases) {
        Outcome first = runCorvane({"--lemma-out=" + lemmas}, c.cnf);
        ASSERT_TRUE(first.exitCode == 10 || first.exitCode == 20);
        if (c.expected != -1) {
            EXPECT_EQ(first.exitCode, c.expected);
        }
        const std::string text = slurp(lemmas);
        ASSERT_FALSE(text.empty());
        // Every line is a clause of more than three literals ending in 0.
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::vector<int> lits;
            int l;
            while (ls >> l) lits.push_back(l);
            ASSERT_GE(lits.size(), 5u) << line;
            EXPECT_EQ(lits.back(), 0);
        }
        Outcome second = runCorvane({"--lemma-in=" + lemmas}, c.cnf);
        EXPECT_EQ(second.exitCode, first.exitCode);
        if (second.exitCode == 10) {
            int vars;
            oracle::Cnf f = readCnf(c.cnf, vars);
            EXPECT_TRUE(oracle::satisfies(f, printedModels(second.out, vars).at(0)));
        }
    }
    writeFile(lemmas, "1 -99 0\n");
    Outcome bad = runCorvane({"--lemma-in=" + lemmas}, "p cnf 3 1\n1 2 0\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "brelt ERROR: Bad variable in file: " + lemmas + "\n");
    std::remove(lemmas.c_str());
}

#endif
