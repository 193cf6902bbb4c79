// End-to-end tests of optimization and pseudo-Boolean problems through the
// corvane executable: the optimization lines and the summary of logic
// programs, the optimization options, the PB output style with its exit
// codes and read errors, and optimization runs cut short by a signal or the
// time limit. Expected answers come from brute force; printed models are
// checked by code that shares nothing with the solver.

#include "support/cli_runner.h"
#include "support/lp_oracle.h"
#include "support/opb_cases.h"
#include "support/pb_oracle.h"
#include "support/result_block.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using CliOptimizeLp = cli::ExecutableTest;
using CliOptimizeStopped = cli::ExecutableTest;
using CliPb = cli::ExecutableTest;

// A quarter of the cores: the timing tests of signals may run beside these.
int parallelJobs() {
    return std::max(1, std::min(4, int(std::thread::hardware_concurrency()) / 4));
}

// Runs every text with the same arguments, in parallel.
std::vector<cli::Outcome> runAll(const std::vector<std::string>& texts,
                                 const std::vector<std::vector<std::string>>& args) {
    std::vector<cli::Job> jobs;
    for (size_t i = 0; i != texts.size(); ++i) {
        const std::string path = cli::tempPath("opt" + std::to_string(i));
        cli::writeFile(path, texts[i]);
        jobs.push_back({args[i], path});
    }
    std::vector<cli::Outcome> out = cli::runJobs(jobs, parallelJobs());
    for (const cli::Job& j : jobs) std::remove(j.inputPath.c_str());
    return out;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool hasLine(const std::string& out, const std::string& line) {
    const std::vector<std::string> lines = linesOf(out);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string valuesText(const std::vector<int64_t>& v) {
    std::string s;
    for (int64_t x : v) s += std::to_string(x) + " ";
    return s;
}

std::string optValue(const std::vector<int64_t>& v) {
    std::string s = "--opt-value=";
    for (size_t i = 0; i != v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

// ---------------------------------------------------------------------------
// Logic programs

oracle::Program optimizationProgram(uint32_t index) {
    oracle::Rng rng(1000003u * index + 17u);
    oracle::LpGenOptions o;
    o.atoms = rng.range(3, 10);
    o.rules = rng.range(2, 12);
    o.zeroWeights = rng.range(0, 2) == 0;
    o.duplicateAtoms = rng.range(0, 2) == 0;
    o.tight = true;
    o.constraints = rng.range(0, 2);
    o.minimizeLevels = rng.range(1, 3);
    return oracle::randomProgram(rng, o);
}

const int kPrograms = 60;

TEST_F(CliOptimizeLp, OptimizationLinesDecreaseToTheOptimumAndTheSummaryNamesIt) {
    std::vector<oracle::Program> programs;
    std::vector<std::string> texts;
    for (int i = 0; i != kPrograms; ++i) {
        programs.push_back(optimizationProgram(uint32_t(i)));
        texts.push_back(oracle::toLparse(programs.back()));
    }
    const std::vector<cli::Outcome> out =
        runAll(texts, std::vector<std::vector<std::string>>(kPrograms));
    int optimized = 0;
    for (int i = 0; i != kPrograms; ++i) {
        SCOPED_TRACE(texts[i] + out[i].out);
        const cli::Outcome& r = out[i];
        const std::vector<int64_t> want = oracle::optimum(programs[i]);
        const oracle::PrintedAsp printed = oracle::parseAspOutput(r.out);
        EXPECT_EQ(r.err, "");
        if (want.empty()) {
            EXPECT_EQ(r.exitCode, 20);
            EXPECT_EQ(printed.result, "UNSATISFIABLE");
            EXPECT_TRUE(printed.optimizations.empty());
            EXPECT_EQ(r.out.find("Optimum"), std::string::npos);
            continue;
        }
        ++optimized;
        EXPECT_EQ(r.exitCode, 10);
        EXPECT_EQ(printed.result, "OPTIMUM FOUND");
        ASSERT_EQ(printed.optimizations.size(), printed.answers.size());
        for (size_t k = 1; k < printed.optimizations.size(); ++k) {
            EXPECT_LT(printed.optimizations[k], printed.optimizations[k - 1]);
        }
        EXPECT_EQ(printed.optimizations.back(), want);
        EXPECT_TRUE(hasLine(r.out, "Models      : 1     "));
        EXPECT_TRUE(hasLine(r.out, "  Optimum   : yes"));
        EXPECT_TRUE(hasLine(r.out, "Optimization: " + valuesText(want)));
        const bool enumerated =
            hasLine(r.out, "  Enumerated: " + std::to_string(printed.answers.size()));
        EXPECT_EQ(enumerated, printed.answers.size() != 1);
    }
    EXPECT_GT(optimized, kPrograms / 3);
}

// --opt-all prints, with the final value, exactly the optimal answer sets;
// bounded by the optimum with --opt-value it prints nothing else, and a
// bound below the optimum leaves no answer set.
TEST_F(CliOptimizeLp, AllOptimaAndInitialBounds) {
    std::vector<oracle::Program> programs;
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> args;
    for (int i = 0; programs.size() != 3 * 25; ++i) {
        const oracle::Program p = optimizationProgram(uint32_t(i));
        const std::vector<int64_t> want = oracle::optimum(p);
        if (want.empty()) continue;
        std::vector<int64_t> below = want;
        --below.back();
        for (const std::vector<std::string>& a :
             {std::vector<std::string>{"--opt-all"},
              std::vector<std::string>{"--opt-all", optValue(want)},
              std::vector<std::string>{optValue(below)}}) {
            programs.push_back(p);
            texts.push_back(oracle::toLparse(p));
            args.push_back(a);
        }
    }
    const std::vector<cli::Outcome> out = runAll(texts, args);
    for (size_t i = 0; i != out.size(); ++i) {
        SCOPED_TRACE(args[i].back() + "\n" + texts[i] + out[i].out);
        const oracle::Program& p = programs[i];
        const std::vector<int64_t> want = oracle::optimum(p);
        const oracle::PrintedAsp printed = oracle::parseAspOutput(out[i].out);
        if (i % 3 == 2) {
            EXPECT_EQ(out[i].exitCode, 20);
            EXPECT_EQ(printed.result, "UNSATISFIABLE");
            EXPECT_TRUE(printed.answers.empty());
            continue;
        }
        EXPECT_EQ(out[i].exitCode, 10);
        EXPECT_EQ(printed.result, "OPTIMUM FOUND");
        ASSERT_EQ(printed.optimizations.size(), printed.answers.size());
        std::vector<oracle::NameSet> optimal;
        for (size_t k = 0; k != printed.answers.size(); ++k) {
            if (printed.optimizations[k] == want) optimal.push_back(printed.answers[k]);
        }
        std::sort(optimal.begin(), optimal.end());
        const std::vector<oracle::NameSet> expected =
            oracle::namedSets(p, oracle::optimalAnswerSets(p));
        EXPECT_EQ(optimal, expected);
        std::string count = std::to_string(expected.size());
        count.resize(std::max<size_t>(count.size(), 6), ' ');
        EXPECT_TRUE(hasLine(out[i].out, "Models      : " + count));
        if (i % 3 == 1) {
            EXPECT_EQ(optimal.size(), printed.answers.size());
        }
    }
}

// Choice over a, b, c with the objective on their complements: minimize
// {not a = 1, not b = 2, not c = 3}. Every decision is on one of them.
const char* const kComplements = "3 3 1 2 3 0 0\n6 0 3 3 1 2 3 1 2 3\n0\n"
                                 "1 a\n2 b\n3 c\n0\nB+\n0\nB-\n0\n1\n";

TEST_F(CliOptimizeLp, OptionsOfTheObjective) {
    // Considered by the heuristic, the first model is the optimum already.
    const cli::Outcome heu = cli::runCorvane({"--opt-heu"}, kComplements);
    EXPECT_EQ(heu.exitCode, 10);
    const oracle::PrintedAsp h = oracle::parseAspOutput(heu.out);
    ASSERT_EQ(h.optimizations.size(), 1u) << heu.out;
    EXPECT_EQ(h.optimizations[0], std::vector<int64_t>{0});
    EXPECT_EQ(h.answers[0], (oracle::NameSet{"a", "b", "c"}));

    // Ignored, the program is solved as one without an objective.
    const cli::Outcome ignore = cli::runCorvane({"--opt-ignore"}, kComplements);
    EXPECT_EQ(ignore.exitCode, 10);
    EXPECT_EQ(oracle::parseAspOutput(ignore.out).answers.size(), 1u);
    EXPECT_EQ(ignore.out.find("Optimization"), std::string::npos) << ignore.out;
    EXPECT_TRUE(hasLine(ignore.out, "SATISFIABLE"));
    EXPECT_TRUE(hasLine(ignore.out, "Models      : 1+    "));
    const cli::Outcome ignoreAll = cli::runCorvane({"--opt-ignore", "-n", "0"}, kComplements);
    EXPECT_EQ(oracle::parseAspOutput(ignoreAll.out).answers.size(), 8u);
    EXPECT_TRUE(hasLine(ignoreAll.out, "Models      : 8     "));

    // A model limit makes the last model's optimality unknown.
    const cli::Outcome one = cli::runCorvane({"-n", "1", "--opt-heu"}, kComplements);
    EXPECT_EQ(one.err, "Warning: Option '--number' not 0: Optimality of last model not "
                       "guaranteed!\n");
    EXPECT_TRUE(hasLine(one.out, "SATISFIABLE"));
    EXPECT_TRUE(hasLine(one.out, "  Optimum   : unknown"));
    const cli::Outcome project = cli::runCorvane({"--project"}, kComplements);
    EXPECT_EQ(project.err,
              "Warning: Projection: Optimization values may depend on enumeration order!\n");

    // The competition style prints no optimization lines.
    const cli::Outcome asp09 = cli::runCorvane({"--asp09"}, kComplements);
    EXPECT_EQ(asp09.exitCode, 10);
    EXPECT_EQ(asp09.out.find("Optimization"), std::string::npos) << asp09.out;
    EXPECT_NE(asp09.out.find("a. b. c. \n"), std::string::npos) << asp09.out;
}

// ---------------------------------------------------------------------------
// Pseudo-Boolean problems

// min: -1 x1 -2 x2 +3 x3 with x1 + x2 >= 1 and x2 + ~x3 = 1: the optimum -1
// has x1 true and x2, x3 false, and no other model reaches it.
const char* const kSmallOpb = "* #variable= 3 #constraint= 2\nmin: -1 x1 -2 x2 +3 x3 ;\n"
                              "+1 x1 +1 x2 >= 1 ;\n+1 x2 +1 ~x3 = 1 ;\n";

TEST_F(CliPb, OptimumIsPrintedOnceBeforeTheResult) {
    oracle::PbProblem p;
    p.vars = 3;
    p.objective = {{-1, 1}, {-2, 2}, {3, 3}};
    p.constraints = {{{{1, 1}, {1, 2}}, oracle::PbRelation::atLeast, 1},
                     {{{1, 2}, {1, 3, true}}, oracle::PbRelation::equal, 1}};
    const cli::Outcome r = cli::runCorvane({}, kSmallOpb);
    EXPECT_EQ(cli::checkPbRun(r, p), "") << r.out;
    EXPECT_EQ(r.exitCode, 10);
    const std::string tail = "o -1 \nv x1 -x2 -x3 \ns OPTIMUM FOUND\n\nc Models    : 1     \n";
    EXPECT_NE(r.out.find(tail), std::string::npos) << r.out;
    EXPECT_TRUE(hasLine(r.out, "c   Optimum : yes"));
    EXPECT_TRUE(hasLine(r.out, "c Optimization: -1 "));

    // Without progress lines: the values, the best model and the result only.
    const cli::Outcome quiet = cli::runCorvane({"--verbose=0"}, kSmallOpb);
    const std::vector<std::string> lines = linesOf(quiet.out);
    ASSERT_GE(lines.size(), 3u) << quiet.out;
    EXPECT_EQ(lines[lines.size() - 3], "o -1 ");
    EXPECT_EQ(lines[lines.size() - 2], "v x1 -x2 -x3 ");
    EXPECT_EQ(lines.back(), "s OPTIMUM FOUND");
    for (size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("o ", 0), 0u);

    // With --verbose=2 every model is printed right after its answer line.
    const cli::Outcome all = cli::runCorvane({"--verbose=2"}, kSmallOpb);
    const oracle::PrintedPb printed = oracle::parsePbOutput(all.out);
    EXPECT_EQ(printed.vLines.size(), printed.objectives.size());
    EXPECT_EQ(printed.vLines.back(), "v x1 -x2 -x3 ");
    EXPECT_EQ(printed.results, std::vector<std::string>{"OPTIMUM FOUND"});
}

// Pigeonhole in PB form: each pigeon in a hole, at most one pigeon per hole.
std::string pigeonholeOpb(int pigeons, int holes) {
    auto x = [holes](int p, int h) { return "x" + std::to_string(p * holes + h + 1); };
    std::string s = "* #variable= " + std::to_string(pigeons * holes) +
                    " #constraint= " + std::to_string(pigeons + holes) + "\n";
    for (int p = 0; p != pigeons; ++p) {
        for (int h = 0; h != holes; ++h) s += "+1 " + x(p, h) + " ";
        s += ">= 1 ;\n";
    }
    for (int h = 0; h != holes; ++h) {
        for (int p = 0; p != pigeons; ++p) s += "-1 " + x(p, h) + " ";
        s += ">= -1 ;\n";
    }
    return s;
}

TEST_F(CliPb, ResultWordsAndExitCodes) {
    const std::string head = "* #variable= 2 #constraint= 1\n";
    const struct {
        std::string text;
        std::vector<std::string> args;
        const char* result;
        int exitCode;
        size_t models;
    } cases[] = {
        {head + "+1 x1 +1 x2 >= 2 ;\n", {}, "SATISFIABLE", 10, 1},
        {head + "min: ;\n+1 x1 +1 x2 >= 1 ;\n", {"-n", "0"}, "SATISFIABLE", 10, 3},
        {head + "+1 x1 +1 x2 >= 3 ;\n", {}, "UNSATISFIABLE", 20, 0},
        {head + "min: +1 x1 ;\n+1 x1 = 1 ;\n-1 x1 >= 0 ;\n", {}, "UNSATISFIABLE", 20, 0},
        {head + "min: -2 x1 -3 x2 ;\n+1 x1 >= 0 ;\n", {}, "OPTIMUM FOUND", 10, 1},
        {head + "min: -2 x1 -3 x2 ;\n+1 x1 >= 0 ;\n", {"--opt-value=-6"}, "UNSATISFIABLE", 20, 0},
        {head + "min: -2 x1 -3 x2 ;\n+1 x1 >= 0 ;\n", {"--opt-ignore"}, "SATISFIABLE", 10, 1},
        {pigeonholeOpb(13, 12), {"--time-limit=1"}, "UNKNOWN", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const cli::Outcome r = cli::runCorvane(c.args, c.text);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const oracle::PrintedPb printed = oracle::parsePbOutput(r.out);
        EXPECT_EQ(printed.results, std::vector<std::string>{c.result}) << r.out;
        EXPECT_EQ(printed.vLines.size(), c.models) << r.out;
    }
    // The objective value is the objective as written, negative here.
    const cli::Outcome neg = cli::runCorvane({}, head + "min: -2 x1 -3 x2 ;\n+1 x1 >= 0 ;\n");
    EXPECT_EQ(oracle::parsePbOutput(neg.out).objectives.back(), -5);
    EXPECT_NE(neg.out.find("v x1 x2 \ns OPTIMUM FOUND\n"), std::string::npos) << neg.out;
}

TEST_F(CliPb, EveryReadErrorExitsOneWithItsLine) {
    for (const opb::ErrorCase& c : opb::opbErrorCases()) {
        SCOPED_TRACE(c.text);
        const cli::Outcome r = cli::runCorvane({}, c.text);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "brelt Read Error: Line " + std::to_string(c.line) + ", " + c.msg + "\n");
        EXPECT_TRUE(oracle::parsePbOutput(r.out).results.empty()) << r.out;
    }
}

// Beyond 63 bits: the message on standard error and, in every output style,
// the answer line "s UNSUPPORTED" alone on standard output.
TEST_F(CliPb, NumbersBeyond63BitsAnswerUnsupported) {
    for (const opb::ErrorCase& c : opb::opbUnsupportedCases()) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--asp09"}}) {
            SCOPED_TRACE(c.text + ::testing::PrintToString(args));
            const cli::Outcome r = cli::runCorvane(args, c.text);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err,
                      "brelt Read Error: Line " + std::to_string(c.line) + ", " + c.msg + "\n");
            EXPECT_EQ(oracle::parsePbOutput(r.out).results, std::vector<std::string>{"UNSUPPORTED"})
                << r.out;
            EXPECT_TRUE(oracle::parsePbOutput(r.out).vLines.empty()) << r.out;
        }
    }
}

// Random problems through the executable: the printed run is well-formed,
// the best model optimal (brute force), the result word and exit code right.
// A third of them multiply literals: their "v " lines name exactly the
// problem's variables, and each "o " value is the objective, products
// included, of the model printed with it.
TEST_F(CliPb, GeneratedProblemsGiveVerifiedOptima) {
    std::vector<oracle::PbProblem> problems;
    std::vector<std::string> texts;
    for (uint32_t i = 0; problems.size() != 60; ++i) {
        oracle::Rng rng(31337u * i + 1u);
        oracle::PbGenOptions o;
        o.vars = rng.range(2, 12);
        o.constraints = rng.range(1, 6);
        o.objectivePercent = 100;
        o.productPercent = i % 3 == 0 ? 40 : 0;
        o.atMostPercent = i % 2 == 0 ? 30 : 0;
        oracle::PbProblem p = oracle::randomPb(rng, o);
        if (p.objective.empty()) continue;
        oracle::Rng style(i);
        texts.push_back(oracle::toOpb(p, &style, i % 2 == 0, i % 4 == 0 ? "\r\n" : "\n"));
        problems.push_back(p);
    }
    const std::vector<cli::Outcome> out =
        runAll(texts, std::vector<std::vector<std::string>>(problems.size()));
    int sat = 0;
    for (size_t i = 0; i != out.size(); ++i) {
        SCOPED_TRACE(texts[i] + out[i].out);
        EXPECT_EQ(cli::checkPbRun(out[i], problems[i]), "");
        const oracle::PbOptimum want = oracle::pbOptimum(problems[i]);
        const oracle::PrintedPb printed = oracle::parsePbOutput(out[i].out);
        if (!want.satisfiable) {
            EXPECT_EQ(out[i].exitCode, 20);
            continue;
        }
        ++sat;
        ASSERT_FALSE(printed.objectives.empty());
        EXPECT_EQ(printed.objectives.back(), want.value);
        EXPECT_EQ(printed.results, std::vector<std::string>{"OPTIMUM FOUND"});
    }
    EXPECT_GT(sat, 15);
}

// The least factor P = 4 x3 + 2 x2 + x1 of 35 = P * Q with P, Q >= 2, where
// Q = 4 x6 + 2 x5 + x4: P = 5 and Q = 7, written with nine products. Every
// printed model names the six problem variables only, the best model last.
TEST_F(CliPb, ProductsLeaveTheModelLinesToTheProblemsVariables) {
    const std::string text = "* #variable= 6 #constraint= 3 #product= 9 sizeproduct= 18\n"
                             "min: +1 x1 +2 x2 +4 x3 ;\n"
                             "+1 x1 +2 x2 +4 x3 >= 2 ;\n+1 x4 +2 x5 +4 x6 >= 2 ;\n"
                             "+1 x1 x4 +2 x1 x5 +4 x1 x6 +2 x2 x4 +4 x2 x5 +8 x2 x6 "
                             "+4 x3 x4 +8 x3 x5 +16 x3 x6 = 35 ;\n";
    for (const char* verbose : {"--verbose=1", "--verbose=2"}) {
        const cli::Outcome r = cli::runCorvane({verbose}, text);
        SCOPED_TRACE(r.out);
        EXPECT_EQ(r.exitCode, 10);
        const oracle::PrintedPb printed = oracle::parsePbOutput(r.out);
        ASSERT_FALSE(printed.vLines.empty());
        for (const std::string& line : printed.vLines) {
            std::vector<bool> model;
            std::string err;
            EXPECT_TRUE(oracle::readPbModel(line, 6, model, err)) << err;
        }
        EXPECT_EQ(printed.vLines.back(), "v x1 -x2 x3 x4 x5 x6 ");
        EXPECT_EQ(printed.objectives.back(), 5);
        EXPECT_EQ(printed.results, std::vector<std::string>{"OPTIMUM FOUND"});
    }
}

// ---------------------------------------------------------------------------
// Optimization cut short

// Weighted hitting set: every triple of 120 variables needs one true
// variable, at a cost of 1 to 9 each. The first model comes at once, the
// proof of optimality takes far longer than any of these runs.
oracle::PbProblem hittingSet() {
    oracle::Rng rng(5);
    oracle::PbProblem p;
    p.vars = 120;
    p.hasObjective = true;
    for (int v = 1; v <= p.vars; ++v) p.objective.push_back({rng.range(1, 9), v});
    for (int i = 0; i != 600; ++i) {
        oracle::PbConstraint c;
        for (int k = 0; k != 3; ++k) c.sum.push_back({1, rng.range(1, p.vars)});
        c.rhs = 1;
        p.constraints.push_back(c);
    }
    return p;
}

TEST_F(CliOptimizeStopped, SignalOrTimeLimitPrintsTheBestModelWithOptimumUnknown) {
    const oracle::PbProblem p = hittingSet();
    const std::string path = cli::tempPath("hitting.opb");
    cli::writeFile(path, oracle::toOpb(p));
    oracle::Rng rng(77);
    std::vector<cli::Job> jobs;
    // Each signal comes 300 to 1200 ms after the first model is printed, so
    // that a loaded machine cannot deliver it before the run has one.
    for (int k = 0; k != 8; ++k) {
        jobs.push_back({{path}, "", k % 2 ? SIGINT : SIGTERM, rng.range(300, 1200)});
        jobs.back().signalAfterOutput = "\no ";
    }
    for (int k = 0; k != 2; ++k) jobs.push_back({{"--time-limit=1", path}, ""});
    const std::vector<cli::Outcome> out = cli::runJobs(jobs, parallelJobs());
    std::remove(path.c_str());
    for (size_t i = 0; i != out.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ":\n" + out[i].out);
        EXPECT_EQ(cli::checkPbRun(out[i], p), "");
        EXPECT_EQ(out[i].exitCode, 10);
        EXPECT_EQ(out[i].err, "\n*** INTERRUPTED! ***\n");
        EXPECT_TRUE(hasLine(out[i].out, "c   Optimum : unknown"));
        EXPECT_TRUE(hasLine(out[i].out, "s SATISFIABLE"));
        EXPECT_TRUE(hasLine(out[i].out, i < 8 ? "c INTERRUPTED : 1" : "c TIME LIMIT  : 1"));
    }
}

// The same hitting set as a logic program: a choice over the variables, an
// integrity constraint per triple and one minimize statement.
std::string hittingSetProgram(const oracle::PbProblem& p) {
    std::string s = "3 " + std::to_string(p.vars);
    for (int v = 1; v <= p.vars; ++v) s += " " + std::to_string(v + 1);
    s += " 0 0\n";
    for (const oracle::PbConstraint& c : p.constraints) {
        s += "1 1 3 3";
        for (const oracle::PbTerm& t : c.sum) s += " " + std::to_string(t.var + 1);
        s += "\n";
    }
    s += "6 0 " + std::to_string(p.vars) + " 0";
    for (int v = 1; v <= p.vars; ++v) s += " " + std::to_string(v + 1);
    for (const oracle::PbTerm& t : p.objective) s += " " + std::to_string(t.coef);
    s += "\n0\n";
    for (int v = 1; v <= p.vars; ++v) s += std::to_string(v + 1) + " x" + std::to_string(v) + "\n";
    return s + "0\nB+\n0\nB-\n1\n0\n1\n";
}

TEST_F(CliOptimizeStopped, ProgramsPrintTheBestValueWithOptimumUnknown) {
    const oracle::PbProblem p = hittingSet();
    const std::string path = cli::tempPath("hitting.lp");
    cli::writeFile(path, hittingSetProgram(p));
    std::vector<cli::Job> jobs = {{{path}, "", SIGINT, 800}, {{"--time-limit=1", path}, ""}};
    jobs[0].signalAfterOutput = "\nOptimization: "; // after the first model
    const std::vector<cli::Outcome> out = cli::runJobs(jobs, 2);
    std::remove(path.c_str());
    for (const cli::Outcome& r : out) {
        SCOPED_TRACE(r.out);
        EXPECT_EQ(r.exitCode, 10);
        const oracle::PrintedAsp printed = oracle::parseAspOutput(r.out);
        EXPECT_EQ(printed.result, "SATISFIABLE");
        ASSERT_FALSE(printed.optimizations.empty());
        // The last answer printed is the best: its cost is the summary's value.
        std::vector<bool> model(size_t(p.vars) + 1, false);
        for (const std::string& name : printed.answers.back()) {
            model[size_t(std::stoi(name.substr(1)))] = true;
        }
        EXPECT_TRUE(oracle::satisfies(p, model));
        EXPECT_EQ(std::vector<int64_t>{oracle::valueOf(p.objective, model)},
                  printed.optimizations.back());
        EXPECT_TRUE(hasLine(r.out, "  Optimum   : unknown"));
        EXPECT_TRUE(hasLine(r.out, "Optimization: " + valuesText(printed.optimizations.back())));
        EXPECT_TRUE(hasLine(r.out, "Models      : 1+    "));
    }
}

} // namespace
