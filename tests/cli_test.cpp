// End-to-end tests of the corvane executable: exit codes, printed models
// (checked by code that shares nothing with the solver), output layout,
// errors, time limit, interruption and lemma files.

#include "support/cli_runner.h"
#include "support/cnf_oracle.h"
#include "support/compress.h"
#include "support/lp_oracle.h"
#include "support/lparse_cases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CliConfiguration = cli::ExecutableTest;
using CliConsequences = cli::ExecutableTest;
using CliEnumerate = cli::ExecutableTest;
using CliErrors = cli::ExecutableTest;
using CliInput = cli::ExecutableTest;
using CliLemmas = cli::ExecutableTest;
using CliLimits = cli::ExecutableTest;
using CliLparse = cli::ExecutableTest;
using CliOutput = cli::ExecutableTest;
using CliSolve = cli::ExecutableTest;
using CliWarnings = cli::ExecutableTest;

// The search looks for a line break before "s ", so "s " inside a line is not taken for the
// result. Output that begins with the result line has no break before it and is handled apart. For
// "c x\ns SATISFIABLE\n", p is 3 and the next break is at 17, which gives the 13 characters from 4
// on. A missing final break is harmless, since substr cuts the count to what is there. Output
// without a result line gives an empty string.
std::string resultLine(const std::string& out) {
    size_t p = out.find("\ns ");
    if (p == std::string::npos) return out.rfind("s ", 0) == 0 ? out.substr(0, out.find('\n')) : "";
    return out.substr(p + 1, out.find('\n', p + 1) - p - 1);
}

} // namespace

TEST_F(CliSolve, GeneratedFormulasGiveVerifiedAnswers) {
    // The seed is a constant, so a run draws the same 60 formulas as the one before and a failure
    // can be repeated.
    oracle::Rng rng(42);
    for (int i = 0; i != 60; ++i) {
        const int vars = rng.range(5, 18);
        oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(vars * 2, vars * 6), 1, 5);
        // The expected status comes from the oracle's own model list. The formulas stay at 18
        // variables or fewer so that listing their models remains cheap.
        const bool sat = !oracle::allModels(f, vars).empty();
        const std::string dimacs = oracle::toDimacs(f, vars);
        // The trace adds the whole formula to a failure message, so it can be fed to the
        // executable by hand.
        SCOPED_TRACE(dimacs);
        // Alternate between a file argument and standard input.
        cli::Outcome r;
        if (i % 2) {
            const std::string path = cli::tempPath("gen.cnf");
            cli::writeFile(path, dimacs);
            r = cli::runCorvane({path});
            // The file goes before the checks below, because a failing ASSERT leaves the test at
            // once and would skip any later cleanup.
            std::remove(path.c_str());
        } else {
            r = cli::runCorvane({}, dimacs);
        }
        // Exit code 10 stands for satisfiable and 20 for unsatisfiable throughout these tests. A
        // wrong code ends the test here, as the model checks that follow rely on the status.
        ASSERT_EQ(r.exitCode, sat ? 10 : 20) << r.out << r.err;
        EXPECT_EQ(resultLine(r.out), sat ? "s SATISFIABLE" : "s UNSATISFIABLE");
        if (sat) {
            auto models = cli::printedModels(r.out, vars);
            // This has to be an ASSERT, since models[0] is read next and must exist.
            ASSERT_EQ(models.size(), 1u);
            EXPECT_TRUE(oracle::satisfies(f, models[0]));
        }
    }
}

// Comments alone, or the problem line of nothing, are the empty formula:
// one model without variables, from a file and from standard input, under
// every configuration.
TEST_F(CliSolve, EmptyFormulaHasTheEmptyModel) {
    // Three of the texts end without a line break, so the end of input also has to close a comment
    // and a problem line.
    const char* const texts[] = {"c", "c hello\n", "c one\nc two", "p cnf 0 0", "p cnf 0 0\n"};
    for (const char* config : {"auto", "classic", "sat"}) {
        for (const char* text : texts) {
            for (const bool fromFile : {false, true}) {
                SCOPED_TRACE(std::string(config) + (fromFile ? " file: " : " stdin: ") + text);
                const std::string option = std::string("--configuration=") + config;
                const std::string path = cli::tempPath("empty.cnf");
                // The file is written in both rounds, which keeps the cleanup the same. The
                // standard input round simply does not pass its name.
                cli::writeFile(path, text);
                const cli::Outcome r = fromFile ? cli::runCorvane({option, "--verbose=0", path})
                                                : cli::runCorvane({option, "--verbose=0"}, text);
                std::remove(path.c_str());
                EXPECT_EQ(r.exitCode, 10) << r.err;
                // The whole output is compared, so at verbosity 0 no comment line may appear. The
                // value line keeps the blank after "v" although no literal follows it.
                EXPECT_EQ(r.out, "v \ns SATISFIABLE\n");
            }
        }
    }
}

TEST_F(CliSolve, EasyBenchInstances) {
    const char* files[][2] = {{"dubois50.cnf", "UNSAT"},   {"aim-100-1_6-no-1.cnf", "UNSAT"},
                              {"jnh2.cnf", "UNSAT"},       {"ais12.cnf", "SAT"},
                              {"bf0432-007.cnf", "UNSAT"}, {"flat200-1.cnf", "SAT"},
                              {"logistics.c.cnf", "SAT"},  {"bw_large.c.cnf", "SAT"}};
    for (auto& [file, status] : files) {
        const std::string path = std::string(CORVANE_BENCH_SAT) + "/" + file;
        // GTEST_SKIP returns from the test body, so the first missing file also ends the check of
        // the files listed after it.
        if (!std::ifstream(path)) GTEST_SKIP() << "benchmark set not found: " << path;
        SCOPED_TRACE(file);
        // Left unset here because readCnf fills it in through its second parameter. The call must
        // therefore come before vars is used to read the printed model.
        int vars;
        oracle::Cnf f = cli::readCnf(cli::slurp(path), vars);
        cli::Outcome r = cli::runCorvane({path});
        const bool sat = std::string(status) == "SAT";
        ASSERT_EQ(r.exitCode, sat ? 10 : 20) << r.err;
        // A satisfiable instance is verified through its printed model. For an unsatisfiable one
        // there is nothing to evaluate, so the known status in the table is the whole check.
        if (sat) {
            auto models = cli::printedModels(r.out, vars);
            ASSERT_EQ(models.size(), 1u);
            EXPECT_TRUE(oracle::satisfies(f, models[0]));
        }
    }
}

TEST_F(CliEnumerate, AllModelsExactlyOnce) {
    oracle::Rng rng(7);
    for (int i = 0; i != 30; ++i) {
        const int vars = rng.range(3, 14);
        oracle::Cnf f = oracle::randomCnf(rng, vars, rng.range(vars / 2, vars * 3), 1, 4);
        auto expected = oracle::allModels(f, vars);
        const std::string dimacs = oracle::toDimacs(f, vars);
        SCOPED_TRACE(dimacs);
        // Three ways to ask for all models take turns: "-n 0", a bare 0 together with solution
        // recording, and "--number=0" with restarts. All of them must give the same set, so a lost
        // or repeated model shows up whichever way the enumeration continues after a model.
        const std::vector<std::string> args =
            i % 3 == 0 ? std::vector<std::string>{"-n", "0"}
                       : (i % 3 == 1 ? std::vector<std::string>{"0", "--solution-recording"}
                                     : std::vector<std::string>{"--number=0", "--restarts=1"});
        cli::Outcome r = cli::runCorvane(args, dimacs);
        ASSERT_EQ(r.exitCode, expected.empty() ? 20 : 10) << r.err;
        // Models become bit masks so that they can be sorted and compared as numbers. The solver
        // may find them in any order, while the comparison needs the expected masks in ascending
        // order. A vector is used and not a set, because a set would hide a model printed twice.
        std::vector<uint64_t> got;
        for (auto& m : cli::printedModels(r.out, vars)) got.push_back(oracle::maskOf(m));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected); // each model once, nothing else
        char models[64];
        // The count is padded to six columns before the line break, so 8 models give "8" and five
        // blanks. The padding and the break are part of the search text, which keeps 1 from
        // matching 12 and also rules out a plus sign.
        std::snprintf(models, sizeof(models), "c Models    : %-6zu\n", expected.size());
        EXPECT_NE(r.out.find(models), std::string::npos) << r.out;
    }
}

TEST_F(CliEnumerate, ModelLimitShowsThePlusSign) {
    // The clause leaves 3 of the 4 values of variables 1 and 2, and variables 3 and 4 are free, so
    // there are 3 * 4 = 12 models. The limit of 2 thus stops the search early, which is what the
    // plus sign reports. The sign takes one of the six columns, leaving four blanks.
    cli::Outcome r = cli::runCorvane({"-n", "2"}, "p cnf 4 1\n1 2 0\n");
    EXPECT_EQ(r.exitCode, 10);
    EXPECT_EQ(cli::printedModels(r.out, 4).size(), 2u);
    EXPECT_NE(r.out.find("c Models    : 2+    \n"), std::string::npos) << r.out;
}

TEST_F(CliOutput, ModelLinesResultAndSummaryAreExact) {
    // 23 variables, all fixed: odd ones true, even ones false.
    std::string cnf = "p cnf 23 23\n";
    // Unit clauses leave exactly one model, so every literal and its place in the output is known
    // beforehand. With 23 literals the value lines hold 10, 10 and 3, which tests two full lines
    // and a short one. The short line is the one that ends in a blank.
    for (int v = 1; v <= 23; ++v) cnf += std::to_string(v % 2 ? v : -v) + " 0\n";
    cli::Outcome r = cli::runCorvane({"--stats"}, cnf);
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
    // Only the start is compared, up to the label of the time line, because the time itself
    // differs from run to run.
    EXPECT_EQ(r.out.substr(0, expectHead.size()), expectHead);
    // The 23 unit clauses set their variables directly and are not expected in the clause count,
    // which is 0, while the variable count stays at 23.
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
    // The statistics are compared backwards from the end of the output, which skips the time. The
    // subtraction below is unsigned and would wrap round if the output were shorter than the
    // expected text.
    ASSERT_GE(r.out.size(), expectStats.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expectStats.size()), expectStats);
    // The two unit clauses contradict each other. An unsatisfiable run at verbosity 0 prints the
    // result line alone, without a value line.
    cli::Outcome q = cli::runCorvane({"--verbose=0"}, "p cnf 2 2\n1 0\n-1 0\n");
    EXPECT_EQ(q.exitCode, 20);
    EXPECT_EQ(q.out, "s UNSATISFIABLE\n");
}

// The search statistics a run prints: choices, conflicts and restarts.
std::string searchCounts(const cli::Outcome& r) {
    // Lines are kept whole and in order, so the two sides of a comparison must use the same output
    // style: "c Choices" from a formula never equals "Choices" from a program. The words are
    // searched anywhere in a line, so an indented lemma statistic that mentions conflicts is kept
    // as well.
    std::string counts;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Choices") != std::string::npos ||
            line.find("Conflicts") != std::string::npos ||
            line.find("Restarts") != std::string::npos)
            counts += line + "\n";
    }
    return counts;
}

// The search counts of refuting cnf under args.
std::string refutationCounts(const std::string& cnf, std::vector<std::string> args) {
    // The arguments come by value, so adding the option does not change the caller's list.
    args.push_back("--stats");
    cli::Outcome r = cli::runCorvane(args, cnf);
    // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in
    // a function that returns a string.
    EXPECT_EQ(r.exitCode, 20) << r.err;
    return searchCounts(r);
}

// n + 1 pigeons in n holes: thousands of conflicts for n = 6, so that every
// search setting shows in the counts.
std::string pigeonhole(int n) {
    // Pigeon p in hole h is variable p * n + h + 1. With n = 6, pigeon 0 in hole 0 is 1 and pigeon
    // 6 in hole 5 is 42, the variable count given in the problem line.
    auto x = [n](int p, int h) { return std::to_string(p * n + h + 1); };
    std::string clauses;
    int count = 0;
    // One clause per pigeon says that it sits in some hole. The loop header counts the clause
    // together with the step to the next pigeon.
    for (int p = 0; p <= n; ++p, ++count) {
        for (int h = 0; h != n; ++h) clauses += x(p, h) + " ";
        clauses += "0\n";
    }
    // For each hole, every pair of pigeons is forbidden to share it. With n = 6 that is 6 * 21 =
    // 126 clauses, and the 7 above make 133.
    for (int h = 0; h != n; ++h) {
        for (int p = 0; p <= n; ++p) {
            for (int q = p + 1; q <= n; ++q, ++count)
                clauses += "-" + x(p, h) + " -" + x(q, h) + " 0\n";
        }
    }
    // The problem line needs the number of clauses, so it is put in front once both loops have
    // counted them.
    return "p cnf " + std::to_string((n + 1) * n) + " " + std::to_string(count) + "\n" + clauses;
}

// A configuration is exactly its option values: the same search as with the
// other configuration and these options given, which also shows that options
// on the command line override the configuration's values.
TEST_F(CliConfiguration, IsExactlyItsOptionValues) {
    // This list and the next one must name every value in which the two configurations differ. If
    // a configuration gains or changes a value, its list has to follow, or the crossed comparisons
    // below fail.
    const std::vector<std::string> classic = {
        "--heuristic=berkmin", "--restarts=100,1.5", "--deletion=3.0,1.1,3.0", "--save-progress=0",
        "--recursive-str=no",  "--glue-restarts=no", "--restart-blocking=no",  "--glue-reduce=no",
        "--sat-prepro=no",     "--reuse-trail=no",   "--rephase=no",           "--walk=no",
        "--tier1-idle=no"};
    const std::vector<std::string> sat = {"--heuristic=vsids",   "--restarts=no",
                                          "--glue-restarts=1.2", "--restart-blocking=1.4",
                                          "--deletion=no",       "--glue-reduce=500,100",
                                          "--glue-tiers=2,6",    "--save-progress=all",
                                          "--recursive-str",     "--sat-prepro=20,25,120",
                                          "--reuse-trail",       "--rephase=1000",
                                          "--walk=100",          "--tier1-idle=4"};
    // Eight holes: the sat configuration restarts and reduces often enough
    // for trail reuse and the idle bound of its first tier to show too.
    const std::string cnf = pigeonhole(8);
    auto counts = [&cnf](const std::vector<std::string>& args) {
        return refutationCounts(cnf, args);
    };
    // The options of one configuration are laid over the other, in both directions. A value
    // missing from a list would be inherited from the wrong base and change the counts, provided
    // the problem is hard enough for it to matter.
    std::vector<std::string> satAsClassic = {"--configuration=sat"};
    satAsClassic.insert(satAsClassic.end(), classic.begin(), classic.end());
    std::vector<std::string> classicAsSat = {"--configuration=classic"};
    classicAsSat.insert(classicAsSat.end(), sat.begin(), sat.end());
    const std::string classicCounts = counts({"--configuration=classic"});
    const std::string satCounts = counts({"--configuration=sat"});
    // If both configurations searched alike, the two comparisons that follow would hold without
    // proving anything.
    EXPECT_NE(classicCounts, satCounts);
    EXPECT_EQ(counts(satAsClassic), classicCounts);
    EXPECT_EQ(counts(classicAsSat), satCounts);
    EXPECT_EQ(counts({}), satCounts); // auto picks sat for CNF
    // Logic programs keep the classic defaults.
    const std::string lp = std::string(CORVANE_FIXTURES) + "/lp/colour_cycle4.lp";
    cli::Outcome a = cli::runCorvane({"-n", "0", "--stats", lp});
    cli::Outcome b = cli::runCorvane({"-n", "0", "--stats", "--configuration=classic", lp});
    EXPECT_EQ(a.exitCode, 10);
    EXPECT_EQ(searchCounts(a), searchCounts(b));
}

// A restart or deletion policy on the command line replaces the
// configuration's glue technique of that policy, unless that is given too.
TEST_F(CliConfiguration, RestartAndDeletionPoliciesReplaceItsGlueTechniques) {
    const std::string cnf = pigeonhole(6);
    auto counts = [&cnf](const std::vector<std::string>& args) {
        return refutationCounts(cnf, args);
    };
    const std::string noRestarts = counts({"--restarts=no"});
    EXPECT_NE(noRestarts.find("Restarts  : 0\n"), std::string::npos) << noRestarts;
    // Each pair has the options as given and the options they should amount to. In the first four
    // a policy alone must equal the policy with the glue technique switched off. In the last two
    // the glue technique is given back with its configured value, so the search must equal the one
    // without any options.
    const std::pair<std::vector<std::string>, std::vector<std::string>> same[] = {
        {{"--restarts=no"}, {"--restarts=no", "--glue-restarts=no", "--restart-blocking=no"}},
        {{"--restarts=50,1.5"}, {"--restarts=50,1.5", "--glue-restarts=no"}},
        {{"--deletion=no"}, {"--deletion=no", "--glue-reduce=no"}},
        {{"--deletion=3,1.1,3"}, {"--deletion=3,1.1,3", "--glue-reduce=no"}},
        {{"--restarts=no", "--glue-restarts=1.2"}, {}},
        {{"--deletion=no", "--glue-reduce=500,100"}, {}},
    };
    for (const auto& [given, meant] : same) {
        SCOPED_TRACE(given.front() + " " + given.back());
        EXPECT_EQ(counts(given), counts(meant));
    }
    // The pairs above would also agree if "--deletion=no" had no effect at all. This check shows
    // that it changes the search.
    EXPECT_NE(counts({"--deletion=no"}), counts({}));
}

// The same pigeonhole problems as a program (atoms from 2; a pigeon without
// hole and two pigeons in one hole derive the false atom 1) and as OPB.
// With loop, two more atoms support each other in a positive loop that
// preprocessing keeps, each also derived from a hole of its own.
std::string pigeonholeProgram(int n, bool loop = false) {
    // Atom 1 is taken by the contradiction, so pigeon p in hole h is atom p * n + h + 2. With n =
    // 6 these are the atoms 2 to 43.
    auto x = [n](int p, int h) { return std::to_string(p * n + h + 2); };
    std::string all, text;
    if (loop) {
        // The two loop atoms come straight after the pigeon atoms, at 44 and 45 for n = 6.
        const std::string a = std::to_string((n + 1) * n + 2), b = std::to_string((n + 1) * n + 3);
        // A basic rule is written as 1, the head, the number of body literals, the number of
        // negative ones, then the literals. So "1 44 1 0 45" and "1 45 1 0 44" make the two atoms
        // derive each other.
        text += "1 " + a + " 1 0 " + b + "\n1 " + b + " 1 0 " + a + "\n";
        // The support from outside differs: atom 44 also follows from pigeon 0 in hole 0, atom 45
        // from pigeon 1 in hole 0. With the same support for both, the atoms would be easier to
        // recognise as equivalent, and the loop might not last until the search.
        text += "1 " + a + " 1 0 " + x(0, 0) + "\n1 " + b + " 1 0 " + x(1, 0) + "\n";
    }
    for (int p = 0; p <= n; ++p) {
        std::string holes;
        for (int h = 0; h != n; ++h) holes += " " + x(p, h);
        all += holes;
        // All n body literals are negative, so atom 1 is derived when the pigeon sits in no hole.
        // For pigeon 0 and n = 6 the rule reads "1 1 6 6 2 3 4 5 6 7".
        text += "1 1 " + std::to_string(n) + " " + std::to_string(n) + holes + "\n";
    }
    for (int h = 0; h != n; ++h) {
        // Rule type 2 derives its head when at least the given number of body literals hold. With
        // n = 6, "2 1 7 0 2" derives atom 1 as soon as two of the seven pigeons are in this hole.
        text += "2 1 " + std::to_string(n + 1) + " 0 2";
        for (int p = 0; p <= n; ++p) text += " " + x(p, h);
        text += "\n";
    }
    // A choice rule over all pigeon atoms comes first and leaves each one open. After the rules,
    // the zeros close the rule list and an empty symbol table, "B+" requires nothing, and "B-"
    // requires atom 1 to be false, which turns its derivations into contradictions.
    return "3 " + std::to_string((n + 1) * n) + all + " 0 0\n" + text +
           "0\n0\nB+\n0\nB-\n1\n0\n1\n";
}

std::string pigeonholeOpb(int n) {
    auto x = [n](int p, int h) { return "x" + std::to_string(p * n + h + 1); };
    std::string text;
    for (int p = 0; p <= n; ++p) {
        for (int h = 0; h != n; ++h) text += "+1 " + x(p, h) + " ";
        text += ">= 1 ;\n";
    }
    // At most one pigeon per hole is written with negative coefficients, since a sum of -1 terms
    // that is at least -1 has at most one true variable. One constraint does the work of the 21
    // pair clauses that the formula needs for n = 6.
    for (int h = 0; h != n; ++h) {
        for (int p = 0; p <= n; ++p) text += "-1 " + x(p, h) + " ";
        text += ">= -1 ;\n";
    }
    // There are n + 1 constraints for the pigeons and n for the holes, 2n + 1 together, or 13 for
    // n = 6.
    return "* #variable= " + std::to_string((n + 1) * n) +
           " #constraint= " + std::to_string(2 * n + 1) + "\n" + text;
}

// The classic search is the one of the build before the sat configuration:
// its counts on these refutations are pinned from that build.
TEST_F(CliConfiguration, ClassicSearchIsUnchanged) {
    const std::vector<std::string> classic = {"--configuration=classic"};
    const struct {
        std::vector<std::string> args;
        std::string input;
        // The full text that searchCounts must return. The program case has a fourth line, because
        // the lemma statistics there also name conflicts, and its lines lack the "c " of the other
        // two.
        const char* counts;
    } kCases[] = {
        {classic, pigeonhole(6), "c Choices   : 1391\nc Conflicts : 1329\nc Restarts  : 5\n"},
        {classic, pigeonholeProgram(6),
         "Choices     : 1696\nConflicts   : 1638\nRestarts    : 6\n"
         "  Conflicts : 1638   (Average Length: 9.8) \n"},
        {classic, pigeonholeOpb(7), "c Choices   : 11365\nc Conflicts : 11026\nc Restarts  : 10\n"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args = c.args;
        args.push_back("--stats");
        cli::Outcome r = cli::runCorvane(args, c.input);
        // The first 40 characters are enough to tell the three input formats apart. The whole
        // problem would flood the message.
        SCOPED_TRACE(c.input.substr(0, 40));
        EXPECT_EQ(r.exitCode, 20) << r.err;
        EXPECT_EQ(searchCounts(r), c.counts);
    }
}

// A covering problem with costs: n variables, rows clauses of three
// variables each (at least one true), the cost of a variable its weight.
std::string coverOpb(int n, int rows) {
    // A small generator written out here gives the same problem on every platform, which the
    // standard library's distributions do not promise. The state is unsigned, so its overflow is
    // well defined.
    uint32_t x = 12345;
    auto next = [&x](int m) {
        x = x * 1103515245u + 12345u;
        // The high half of the state is used, because the low bits of such a generator repeat
        // after a short period. From the start value the first high half is 54236, and 54236
        // modulo 90 is 56, so x1 costs 10 + 56 = 66.
        return int((x >> 16) % uint32_t(m));
    };
    std::string text = "min:";
    for (int v = 1; v <= n; ++v)
        text += " +" + std::to_string(10 + next(90)) + " x" + std::to_string(v);
    text += " ;\n";
    for (int r = 0; r != rows; ++r) {
        // The three variables are drawn independently, so a row may name one of them twice. The
        // first draw for a row follows the draws for the costs, so changing n changes the rows
        // too.
        for (int k = 0; k != 3; ++k) text += "+1 x" + std::to_string(1 + next(n)) + " ";
        text += ">= 1 ;\n";
    }
    // The constraint count covers the rows alone. The objective line is not a constraint.
    return "* #variable= " + std::to_string(n) + " #constraint= " + std::to_string(rows) + "\n" +
           text;
}

// By default programs and OPB run the program configuration: VSIDS, and its
// search part for OPB and for a program whose positive loops survive
// preprocessing, and for OPB also the restarts from each better model. Each
// default search is the one of its options spelled out, and the search part
// changes the search.
TEST_F(CliConfiguration, ProgramConfigurationByInputKind) {
    const std::vector<std::string> searchPart = {"--heuristic=vsids", "--save-progress=all",
                                                 "--recursive-str",   "--reuse-trail",
                                                 "--deletion=no",     "--glue-reduce=500,100",
                                                 "--glue-tiers=2,6",  "--tier1-idle=4",
                                                 "--rephase=1000",    "--walk=100"};
    // An OPB problem takes everything in the search part and adds the phases from the last model.
    std::vector<std::string> opbPart = searchPart;
    opbPart.push_back("--model-phases");
    const struct {
        std::string input;
        std::vector<std::string> meant;
        // It is laid over the classic configuration like meant, and the default search must differ
        // from the result. For the covering problem it is the search part, so the option for model
        // phases alone has to make the difference. An empty list skips the check.
        std::vector<std::string> without; // a part of meant that changes the search
        int exitCode;
    } kCases[] = {
        {pigeonholeProgram(6), {"--heuristic=vsids"}, {}, 20},
        {pigeonholeOpb(6), opbPart, {"--heuristic=vsids"}, 20},
        {coverOpb(60, 90), opbPart, searchPart, 10},
        {pigeonholeProgram(6, true), searchPart, {"--heuristic=vsids"}, 20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        auto counts = [&c](std::vector<std::string> args) {
            // Both options go in front and are the same in every run. With an equal seed, a
            // difference in the counts comes from the options under comparison and not from
            // chance.
            args.insert(args.begin(), {"--stats", "--seed=1"});
            cli::Outcome r = cli::runCorvane(args, c.input);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
            return searchCounts(r);
        };
        // The classic configuration serves as the neutral base, so the listed options have to
        // account for the whole difference to the default search.
        auto classic = [](std::vector<std::string> args) {
            args.insert(args.begin(), "--configuration=classic");
            return args;
        };
        const std::string byDefault = counts({});
        // Naming the program configuration must not change anything, whichever part of it the
        // input has switched on.
        EXPECT_EQ(byDefault, counts({"--configuration=program"}));
        EXPECT_EQ(byDefault, counts(classic(c.meant)));
        if (!c.without.empty()) {
            EXPECT_NE(byDefault, counts(classic(c.without)));
        }
    }
}

TEST_F(CliConfiguration, VerboseOutputNamesItAndBadCombinationsAreErrors) {
    const std::string lp = std::string(CORVANE_FIXTURES) + "/lp/colour_cycle4.lp";
    // Without an option the formula gets the sat configuration, but without lookback the choice
    // falls back to classic. The last case names a program file, so the formula that the loop
    // still passes on standard input plays no part.
    const std::pair<std::vector<std::string>, const char*> kCases[] = {
        {{"--verbose=2"}, "c Configuration: sat\n"},
        {{"--verbose=2", "--configuration=classic"}, "c Configuration: classic\n"},
        {{"--verbose=2", "--no-lookback"}, "c Configuration: classic\n"},
        {{"--verbose=2", lp}, "Configuration: program\n"}};
    for (const auto& [args, line] : kCases) {
        SCOPED_TRACE(args.back());
        cli::Outcome r = cli::runCorvane(args, "p cnf 2 1\n1 2 0\n");
        EXPECT_EQ(r.exitCode, 10) << r.err;
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    }
    // At the default verbosity the configuration is not mentioned.
    cli::Outcome quiet = cli::runCorvane({}, "p cnf 2 1\n1 2 0\n");
    EXPECT_EQ(quiet.out.find("Configuration"), std::string::npos);
    // Left to itself the executable avoids a configuration that needs lookback. One that is asked
    // for by name is refused with exit code 1 instead of being replaced.
    cli::Outcome bad =
        cli::runCorvane({"--configuration=sat", "--no-lookback"}, "p cnf 1 1\n1 0\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Configuration 'sat' requires lookback strategy!"), std::string::npos);
    bad = cli::runCorvane({"--configuration=program", "--no-lookback"}, "p cnf 1 1\n1 0\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Configuration 'program' requires lookback strategy!"),
              std::string::npos);
    cli::Outcome unknown = cli::runCorvane({"--configuration=fast"}, "p cnf 1 1\n1 0\n");
    EXPECT_EQ(unknown.exitCode, 1);
}

TEST_F(CliErrors, BadInputMessagesAndExitCodes) {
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
        cli::Outcome r = cli::runCorvane({}, input);
        EXPECT_EQ(r.exitCode, 1);
        // The error output is compared as a whole, so a second message would fail too. The
        // expected text of the last case brings its own line break and therefore ends in two.
        EXPECT_EQ(r.err, std::string("brelt Read Error: ") + msg + "\n");
    }
    // The length is given because the string would otherwise end at the NUL byte. The 10
    // characters of the first line and the 8 of the second, NUL included, make 18.
    cli::Outcome nul = cli::runCorvane({}, std::string("p cnf 2 1\n1 \0 2 0\n", 18));
    EXPECT_EQ(nul.exitCode, 1);
    EXPECT_NE(nul.err.find("Read Error: Line 2"), std::string::npos) << nul.err;

    // A file that cannot be opened is reported without a line number and without the words "Read
    // Error", as no input has been read yet.
    cli::Outcome missing = cli::runCorvane({"/nonexistent/file.cnf"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "brelt ERROR: Can not read from '/nonexistent/file.cnf'\n");
    cli::Outcome badOption = cli::runCorvane({"--no-such-option"}, "p cnf 1 0\n");
    EXPECT_EQ(badOption.exitCode, 1);
    EXPECT_NE(badOption.err.find("unknown option"), std::string::npos) << badOption.err;
    // This program stops after its rules, with neither a symbol table nor a compute part. The
    // wording of the error is left open here.
    cli::Outcome lp = cli::runCorvane({}, "1 2 0 0\n0\n");
    EXPECT_EQ(lp.exitCode, 1);
    EXPECT_FALSE(lp.err.empty());
}

TEST_F(CliLimits, TimeLimitAndInterruption) {
    // 13 pigeons in 12 holes give 156 variables. Refuting such a formula by clause learning takes
    // time that grows steeply with its size, so the run is still searching when the limit or the
    // interruption arrives.
    const std::string hard = oracle::toDimacs(oracle::pigeonhole(13, 12), 13 * 12);
    cli::Outcome t = cli::runCorvane({"--time-limit=1"}, hard);
    // Exit code 0 means that the run ended in order but without an answer, neither 10 nor 20.
    EXPECT_EQ(t.exitCode, 0);
    // The upper bound is looser than the limit of 1, leaving room for start, reading and output on
    // a busy machine.
    EXPECT_LT(t.seconds, 3.0);
    EXPECT_NE(t.out.find("s UNKNOWN\n"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("c TIME LIMIT  : 1\n"), std::string::npos) << t.out;

    // Late enough that the handlers are installed even on a slow, loaded machine.
    cli::Outcome i = cli::runCorvane({}, hard, 1500);
    EXPECT_EQ(i.exitCode, 0);
    EXPECT_EQ(i.err, "\n*** INTERRUPTED! ***\n");
    // The second search starts one character behind the first hit, so a result printed once by the
    // interruption and again at the normal end would be found.
    size_t first = i.out.find("s UNKNOWN\n");
    ASSERT_NE(first, std::string::npos) << i.out;
    EXPECT_EQ(i.out.find("s UNKNOWN\n", first + 1), std::string::npos); // printed once
    EXPECT_NE(i.out.find("c INTERRUPTED : 1\n"), std::string::npos);
}

TEST_F(CliLemmas, WrittenLemmasReadBackGiveTheSameResult) {
    // One file serves all cases in turn, so a run has to replace what the run before it left
    // there.
    const std::string lemmas = cli::tempPath("lemmas");
    struct Case {
        std::string cnf;
        // A value of -1 means that the status is not known beforehand. Then only the agreement of
        // the two runs is checked.
        int expected;
    };
    oracle::Rng rng(99);
    const Case cases[] = {
        {oracle::toDimacs(oracle::pigeonhole(7, 6), 42), 20},
        {oracle::toDimacs(oracle::randomCnf(rng, 60, 240, 3, 3), 60), -1},
    };
    for (const Case& c : cases) {
        cli::Outcome first = cli::runCorvane({"--lemma-out=" + lemmas}, c.cnf);
        // A run without an answer would make the comparison with the second run worthless.
        ASSERT_TRUE(first.exitCode == 10 || first.exitCode == 20);
        if (c.expected != -1) {
            EXPECT_EQ(first.exitCode, c.expected);
        }
        const std::string text = cli::slurp(lemmas);
        // With an empty file the loop below would run no check at all, and reading the lemmas back
        // would test nothing.
        ASSERT_FALSE(text.empty());
        // Every line is a clause of more than three literals ending in 0.
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::vector<int> lits;
            int l;
            while (ls >> l) lits.push_back(l);
            // Four literals and the closing 0 make five numbers. A line that begins with a word
            // yields no numbers and fails here too.
            ASSERT_GE(lits.size(), 5u) << line;
            EXPECT_EQ(lits.back(), 0);
        }
        cli::Outcome second = cli::runCorvane({"--lemma-in=" + lemmas}, c.cnf);
        EXPECT_EQ(second.exitCode, first.exitCode);
        if (second.exitCode == 10) {
            int vars;
            oracle::Cnf f = cli::readCnf(c.cnf, vars);
            // The model is checked against the formula itself, so a lemma that wrongly excludes or
            // allows something cannot hide behind a matching exit code. The call to at() throws if
            // no model was printed, which fails the test cleanly.
            EXPECT_TRUE(oracle::satisfies(f, cli::printedModels(second.out, vars).at(0)));
        }
    }
    // Extra clauses that the formula does not imply: fixing pure literals
    // before they are read would turn a satisfiable problem unsatisfiable.
    cli::writeFile(lemmas, "c extra\n-1 -2 0\n");
    // In the formula alone, variables 1 and 2 occur only positively, so both could be set to true.
    // The added clause forbids exactly that, and a model now has just one of them true.
    cli::Outcome extra = cli::runCorvane({"--lemma-in=" + lemmas}, "p cnf 3 1\n1 2 0\n");
    EXPECT_EQ(extra.exitCode, 10);
    EXPECT_TRUE(oracle::satisfies({{1, 2}, {-1, -2}}, cli::printedModels(extra.out, 3).at(0)));
    // Both variables of the only clause are now forced to be false, so the answer has to turn to
    // unsatisfiable. This shows that unit clauses in the file take part as well.
    cli::writeFile(lemmas, "-1 0\n-2 0\n");
    EXPECT_EQ(cli::runCorvane({"--lemma-in=" + lemmas}, "p cnf 3 1\n1 2 0\n").exitCode, 20);
    // Variable 99 lies beyond the three variables of the formula. It must end the run with an
    // error and not enlarge the problem.
    cli::writeFile(lemmas, "1 -99 0\n");
    cli::Outcome bad = cli::runCorvane({"--lemma-in=" + lemmas}, "p cnf 3 1\n1 2 0\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "brelt ERROR: Bad variable in file: " + lemmas + "\n");
    std::remove(lemmas.c_str());
}

// ---------------------------------------------------------------------------
// Logic programs

namespace {

bool printsAResult(const std::string& out) {
    // Looking for "SATISFIABLE" also finds "UNSATISFIABLE", so one search covers both answers.
    return out.find("SATISFIABLE") != std::string::npos ||
           out.find("UNKNOWN") != std::string::npos || out.find("Models") != std::string::npos;
}

const std::string kLpDir = std::string(CORVANE_FIXTURES) + "/lp/";
const std::string kBadDir = std::string(CORVANE_FIXTURES) + "/bad/";

} // namespace

TEST_F(CliLparse, EveryReadErrorExitsOneWithItsLine) {
    for (const lp::ErrorCase& c : lp::lparseErrorCases()) {
        SCOPED_TRACE(c.text);
        cli::Outcome r = cli::runCorvane({}, c.text);
        EXPECT_EQ(r.exitCode, 1);
        // The complete error text is fixed, including the line number, so reading has to stop at
        // the first error and report it once.
        EXPECT_EQ(r.err, "brelt Read Error: Line " + std::to_string(c.line) + ", " + c.msg + "\n");
        EXPECT_FALSE(printsAResult(r.out)) << r.out;
    }
    cli::Outcome crlf = cli::runCorvane({kBadDir + "crlf_line_ends.lp"});
    EXPECT_EQ(crlf.exitCode, 1);
    EXPECT_EQ(crlf.err, "brelt Read Error: Line 1, Illformed rule body!\n");
}

TEST_F(CliLparse, ConflictingProgramIsUnsatisfiableFromFileAndStdin) {
    // a. b :- a. with b false.
    const std::string path = kLpDir + "fact_and_false_consequence.lp";
    // Both runs are finished before the first check, as the list is built when the loop starts.
    // The loop variable refers to elements that live until the loop ends.
    for (const cli::Outcome& r : {cli::runCorvane({path}), cli::runCorvane({}, cli::slurp(path))}) {
        EXPECT_EQ(r.exitCode, 20) << r.err;
        // For a program the result stands on its line without the leading "s ". The line breaks on
        // both sides make sure that it is the whole line.
        EXPECT_NE(r.out.find("\nUNSATISFIABLE\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// a :- not b. b :- not a. {c}. d :- 1 {a, b}. e (unnamed in the table).
const char* const kChoiceProgram = "1 1 1 1 2\n1 2 1 1 1\n3 1 3 0 0\n2 4 2 0 1 1 2\n1 5 0 0\n0\n"
                                   "1 a\n2 b\n3 c\n4 d\n0\nB+\n0\nB-\n0\n1\n";

TEST_F(CliLparse, AnswerSetsInTheAspStyle) {
    cli::Outcome r = cli::runCorvane({"-n", "0"}, kChoiceProgram);
    ASSERT_EQ(r.exitCode, 10) << r.err;
    const std::string head = "Corvane, based upon brelt version 1.0.0\n"
                             "Reading from stdin\n"
                             "Solving...\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    const oracle::PrintedAsp printed = oracle::parseAspOutput(r.out);
    // The sets are listed in ascending order to match the sorted output below. Either a or b holds
    // in each of them and derives d, while c is free, which gives 2 * 2 = 4. Atom 5 is true as
    // well but has no name, so it must not be printed.
    const std::vector<oracle::NameSet> expected = {
        {"a", "c", "d"}, {"a", "d"}, {"b", "c", "d"}, {"b", "d"}};
    // Sorting removes the dependence on the search order. Keeping a vector lets an answer set
    // printed twice show up as a difference.
    std::vector<oracle::NameSet> got = printed.answers;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_NE(r.out.find("\nSATISFIABLE\n\nModels      : 4     \nTime        : "),
              std::string::npos)
        << r.out;

    // Without a number the run stops at the first answer set. There are more, so the count carries
    // the plus sign.
    cli::Outcome one = cli::runCorvane({}, kChoiceProgram);
    EXPECT_EQ(one.exitCode, 10);
    EXPECT_NE(one.out.find("Answer: 1\n"), std::string::npos);
    EXPECT_EQ(one.out.find("Answer: 2\n"), std::string::npos);
    EXPECT_NE(one.out.find("Models      : 1+    \n"), std::string::npos) << one.out;

    // Quiet drops the answer sets but must still count all of them.
    cli::Outcome quiet = cli::runCorvane({"-q", "-n", "0"}, kChoiceProgram);
    EXPECT_EQ(quiet.out.find("Answer:"), std::string::npos);
    EXPECT_NE(quiet.out.find("Models      : 4     \n"), std::string::npos);

    // asp09: atoms end with a full stop, the result word is empty, no summary.
    cli::Outcome asp09 = cli::runCorvane({"--asp09", "-n", "0", "--stats"}, kChoiceProgram);
    EXPECT_EQ(asp09.exitCode, 10);
    EXPECT_NE(asp09.out.find("a. c. d. \n"), std::string::npos) << asp09.out;
    EXPECT_EQ(asp09.out.find("Models"), std::string::npos);
    // The statistics were asked for and still must not appear, since this output style has no
    // summary to hold them.
    EXPECT_EQ(asp09.out.find("Choices"), std::string::npos);

    // Atom 1 is a fact and is also required to be false, the shortest program without an answer
    // set.
    cli::Outcome unsat = cli::runCorvane({}, "1 1 0 0\n0\n1 a\n0\nB+\n0\nB-\n1\n0\n1\n");
    EXPECT_EQ(unsat.exitCode, 20);
    EXPECT_NE(unsat.out.find("\nUNSATISFIABLE\n\nModels      : 0     \n"), std::string::npos)
        << unsat.out;
}

// The shipped example: the 3-colourings of a cycle of four vertices.
TEST_F(CliLparse, ShippedExampleHasEveryColouringOnce) {
    cli::Outcome r =
        cli::runCorvane({"-n", "0", std::string(CORVANE_FIXTURES) + "/lp/colour_cycle4.lp"});
    ASSERT_EQ(r.exitCode, 10) << r.err;
    const oracle::PrintedAsp printed = oracle::parseAspOutput(r.out);
    std::set<oracle::NameSet> distinct(printed.answers.begin(), printed.answers.end());
    // For three colours and four vertices this is 2^4 + 2 = 18. The count is compared both before
    // and after removing duplicates, so a repeated colouring cannot make up for a missing one.
    EXPECT_EQ(printed.answers.size(), 18u); // (k-1)^n + (k-1) for k = 3 colours, n = 4
    EXPECT_EQ(distinct.size(), 18u);
    for (const oracle::NameSet& m : printed.answers) {
        std::map<char, char> colour; // vertex -> colour
        // The vertex is read from character 4 of an atom's name and the colour from character 6,
        // so names in the example must keep one character for each at these places. Four atoms and
        // four entries in the map together mean that each vertex has exactly one colour.
        for (const std::string& atom : m) colour[atom[4]] = atom[6];
        EXPECT_EQ(m.size(), 4u);
        EXPECT_EQ(colour.size(), 4u);
        // Vertices with consecutive numbers are neighbours, and vertex 4 closes the cycle with
        // vertex 1.
        for (char v = '1'; v <= '4'; ++v)
            EXPECT_NE(colour[v], colour[v == '4' ? '1' : char(v + 1)]);
    }
}

// a1 :- not b. b :- not a1. a1 :- aN. a(i) :- a(i-1). One strongly connected
// component of 300,000 atoms: neither its computation nor the unfounded-set
// check may recurse along it, and equivalence preprocessing, which merges
// all of them into one atom, may not rescan the growing body list of the
// representative at each merge. Answer sets {b} and {a1, ..., aN}.
TEST_F(CliLparse, DeepPositiveLoopNeedsNoRecursion) {
    const int n = 300000;
    // The atom after the last one of the loop, 300001.
    const int b = n + 1;
    std::string text = "1 1 1 1 " + std::to_string(b) + "\n1 " + std::to_string(b) + " 1 1 1\n";
    // This rule closes the loop from the last atom back to the first. Without it the atoms would
    // form a plain chain, and the program would have no positive loop.
    text += "1 1 1 0 " + std::to_string(n) + "\n";
    for (int a = 2; a <= n; ++a)
        text += "1 " + std::to_string(a) + " 1 0 " + std::to_string(a - 1) + "\n";
    text += "0\n1 a1\n" + std::to_string(b) + " b\n0\nB+\n0\nB-\n0\n1\n";
    // Equivalence preprocessing is switched off so that the whole component reaches the search.
    // The expected "Tight : No" proves that it did.
    cli::Outcome r = cli::runCorvane({"-n", "0", "--eq=0", "--stats"}, text);
    EXPECT_EQ(r.exitCode, 10) << r.err;
    EXPECT_NE(r.out.find("Models      : 2     \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Tight       : No"), std::string::npos) << r.out;
    // The default preprocessing is on here, so this run covers the merging of the long loop.
    cli::Outcome merged = cli::runCorvane({"-n", "0"}, text);
    EXPECT_EQ(merged.exitCode, 10) << merged.err;
    EXPECT_NE(merged.out.find("Models      : 2     \n"), std::string::npos) << merged.out;
    // Supported models add nothing in this program: if b is false, a1 follows and with it the
    // whole chain, and if b is true, a1 must be false and the chain with it. The count stays at 2.
    cli::Outcome supported = cli::runCorvane({"-n", "0", "--supp-models"}, text);
    EXPECT_EQ(supported.exitCode, 10) << supported.err;
    EXPECT_NE(supported.out.find("Models      : 2     \n"), std::string::npos) << supported.out;
}

TEST_F(CliLparse, StatisticsDescribeTheProgram) {
    // The rules by type are the three basic ones for a, b and e, one of type 2 for d and one of
    // type 3 for c. Equivalence preprocessing is off, so the numbers describe the program as it
    // was written.
    cli::Outcome r = cli::runCorvane({"--stats", "-n", "0", "--eq=0"}, kChoiceProgram);
    ASSERT_EQ(r.exitCode, 10);
    EXPECT_NE(r.out.find("\nAtoms       : 5     \n"
                         "Rules       : 5      (1: 3 2: 1 3: 1)\n"
                         "Bodies      : 5     \n"
                         "Tight       : Yes\n\nVariables   : "),
              std::string::npos)
        << r.out;
}

// The number on the statistics line that starts with label ("" if none).
std::string statistic(const std::string& out, const std::string& label) {
    // The label must follow a line break, so a label that is indented in the output has to be
    // given with its blanks. The first line that matches counts. Reading one word after the colon
    // drops padding and remarks: "1638   (Average Length: 9.8)" gives "1638".
    const size_t at = out.find("\n" + label);
    if (at == std::string::npos) return "";
    std::istringstream line(out.substr(out.find(':', at) + 1));
    std::string value;
    line >> value;
    return value;
}

TEST_F(CliLparse, PositiveLoopsNeedFoundedAnswerSets) {
    // a :- b. b :- a. a :- not c. c :- not a. x :- y. y :- x. x :- e. {e}.
    const std::string loops =
        "1 1 1 0 2\n1 2 1 0 1\n1 1 1 1 3\n1 3 1 1 1\n1 4 1 0 5\n1 5 1 0 4\n"
        "1 4 1 0 6\n3 1 6 0 0\n0\n1 a\n2 b\n3 c\n4 x\n5 y\n6 e\n0\nB+\n0\nB-\n0\n1\n";
    // Either c holds, or a and b do. Independently, e is in or out, and x and y follow e because
    // their loop cannot support itself. That makes 2 * 2 = 4 sets.
    const std::set<oracle::NameSet> stable{
        {"c"}, {"a", "b"}, {"c", "e", "x", "y"}, {"a", "b", "e", "x", "y"}};
    // The option decides what is learnt from an unfounded set and must not change the answer sets.
    for (const char* loopsOpt :
         {"--loops=common", "--loops=distinct", "--loops=shared", "--loops=no"}) {
        cli::Outcome r = cli::runCorvane({"-n", "0", "--stats", "--eq=0", loopsOpt}, loops);
        EXPECT_EQ(r.exitCode, 10) << loopsOpt;
        const std::vector<oracle::NameSet> got = oracle::parseAspOutput(r.out).answers;
        EXPECT_EQ(std::set<oracle::NameSet>(got.begin(), got.end()), stable) << r.out;
        // The set above swallows duplicates, so the number of printed answers is compared as well.
        EXPECT_EQ(got.size(), stable.size()) << r.out;
        // Two components: {a, b} with the bodies {b}, {not c}, {a}; {x, y}
        // with {y}, {e}, {x}.
        EXPECT_NE(r.out.find("\nTight       : No     (SCCs: 2 Nodes: 10)\n"), std::string::npos)
            << r.out;
    }
    // Equivalence preprocessing merges the atoms of both loops.
    EXPECT_NE(cli::runCorvane({"-n", "0", "--stats"}, loops).out.find("\nTight       : Yes\n"),
              std::string::npos);
    // Without the check: the supported models, {x, y} also without e.
    cli::Outcome supported = cli::runCorvane({"-n", "0", "--supp-models", "--stats"}, loops);
    EXPECT_EQ(supported.exitCode, 10);
    EXPECT_EQ(oracle::parseAspOutput(supported.out).answers.size(), 6u) << supported.out;
    EXPECT_NE(supported.out.find("\nTight       : N/A\n"), std::string::npos) << supported.out;

    // {e}. x :- y. y :- x. x :- e. The first choice of --heuristic=none sets
    // e false, which leaves {x, y} unfounded: one loop nogood makes x false,
    // and y follows by propagation. Nothing is learnt with --loops=no.
    const std::string ring =
        "3 1 3 0 0\n1 1 1 0 2\n1 2 1 0 1\n1 1 1 0 3\n0\n1 x\n2 y\n3 e\n0\nB+\n0\n"
        "B-\n0\n1\n";
    for (const char* loopsOpt : {"--loops=common", "--loops=shared", "--loops=no"}) {
        cli::Outcome r =
            cli::runCorvane({"-n", "0", "--stats", "--eq=0", "--heuristic=none", loopsOpt}, ring);
        // The answer sets are the empty one and {e, x, y}. They must come out the same whether or
        // not a loop nogood is learnt.
        EXPECT_EQ(oracle::parseAspOutput(r.out).answers.size(), 2u) << r.out;
        const bool learns = std::string(loopsOpt) != "--loops=no";
        EXPECT_EQ(statistic(r.out, "  Loops"), learns ? "1" : "0") << loopsOpt << r.out;
    }
}

TEST_F(CliLparse, PreprocessingOptionsAreWired) {
    // An atom that must be true but has no rule: only equivalence
    // preprocessing finds it unsupported.
    const std::string noRule = "1 2 0 0\n0\n0\nB+\n1\n0\nB-\n0\n1\n";
    for (const char* eq : {"--eq=5", "--eq=-1", "--eq=0"}) {
        // The program is unsatisfiable at every setting, so a run without equivalence
        // preprocessing must reach the same answer by other means.
        EXPECT_EQ(cli::runCorvane({eq}, noRule).exitCode, 20) << eq;
        // a and b are complementary: equivalence preprocessing counts that.
        cli::Outcome r = cli::runCorvane({eq, "--stats", "-n", "0"}, kChoiceProgram);
        // Both sides are truth values, so the line must be present when preprocessing is on and
        // absent when it is off.
        EXPECT_EQ(r.out.find("Equivalences:") != std::string::npos, std::string(eq) != "--eq=0")
            << eq << r.out;
    }
    // a :- not a.: no answer set, with or without backpropagation.
    const std::string selfBlocking = "1 1 1 1 1\n0\n0\nB+\n0\nB-\n0\n1\n";
    EXPECT_EQ(cli::runCorvane({"--backprop"}, selfBlocking).exitCode, 20);
    EXPECT_EQ(cli::runCorvane({}, selfBlocking).exitCode, 20);
    // This program has basic rules alone, while kChoiceProgram in the next line also has a choice
    // rule and one with a bound. The option thus runs with and without such rules.
    EXPECT_EQ(cli::runCorvane({"--trans-ext=all"}, selfBlocking).exitCode, 20);
    EXPECT_EQ(cli::runCorvane({"--trans-ext=all"}, kChoiceProgram).exitCode, 10);
}

// The number after "  Enumerated:" (the ASP style's full width), or -1.
long enumeratedModels(const std::string& out) {
    // The searched text is 15 characters long, from the line break to the blank after the colon,
    // so p + 15 is where the number starts. Conversion stops at the padding behind it.
    const size_t p = out.find("\n  Enumerated: ");
    return p == std::string::npos ? -1 : std::atol(out.c_str() + p + 15);
}

// After each model the consequences found so far; the summary counts them
// as one result, names the models enumerated and whether the consequences
// are complete. Quiet prints them once, after the result line.
TEST_F(CliConsequences, PrintedAfterEveryModelAndInTheSummary) {
    // kChoiceProgram has the answer sets {a d}, {b d}, {a c d} and {b c d}.
    struct Case {
        const char* option;
        bool quiet;
        const char* title;
        oracle::NameSet last;
    };
    // Brave consequences are the union of the answer sets and cautious ones their intersection, so
    // d alone remains for the latter. The last printed set is the one compared, since earlier ones
    // are still growing or shrinking.
    const Case cases[] = {{"--brave", false, "Brave", {"a", "b", "c", "d"}},
                          {"--cautious", false, "Cautious", {"d"}},
                          {"--brave", true, "Brave", {"a", "b", "c", "d"}}};
    for (const Case& c : cases) {
        cli::Outcome r = cli::runCorvane(c.quiet ? std::vector<std::string>{c.option, "-q"}
                                                 : std::vector<std::string>{c.option},
                                         kChoiceProgram);
        SCOPED_TRACE(r.out);
        EXPECT_EQ(r.exitCode, 10);
        EXPECT_EQ(r.err, "");
        const oracle::PrintedAsp printed = oracle::parseAspOutput(r.out);
        ASSERT_FALSE(printed.consequences.empty());
        EXPECT_EQ(printed.consequences.back(), c.last);
        EXPECT_TRUE(printed.answers.empty());
        const std::string title = std::string(c.title) + " consequences:\n";
        const std::string tail = "\nModels      : 1     \n  Enumerated: ";
        if (c.quiet) {
            EXPECT_EQ(printed.consequences.size(), 1u);
            EXPECT_NE(r.out.find("SATISFIABLE\n" + title), std::string::npos);
        } else {
            // Each enumerated model prints its consequences once, so the two numbers must agree.
            // The count of enumerated models itself is left open, because it depends on the
            // search.
            EXPECT_EQ(enumeratedModels(r.out), long(printed.consequences.size()));
            // Equal positions mean that the title follows "Solving..." directly, with no answer
            // line between them.
            EXPECT_EQ(r.out.find("Solving...\n" + title), r.out.find("Solving...\n"));
        }
        // No answer set has exactly the consequences: two models at least.
        EXPECT_NE(r.out.find(tail), std::string::npos);
        // The blanks bring both names to ten columns, the width of "Enumerated", so that the
        // colons line up.
        const std::string line =
            std::string("\n  ") + c.title + (c.title[0] == 'B' ? "     " : "  ");
        EXPECT_NE(r.out.find(line + ": yes\nTime        : "), std::string::npos);
    }

    // A formula: consequences over x1, x2, ... in the SAT style. The models
    // of (1 v 2) & (-1 v 3) over three variables agree on no variable, and
    // every variable is true in one of them.
    const std::string cnf = "p cnf 3 2\n1 2 0\n-1 3 0\n";
    // The four models are 010, 011, 101 and 111, read as x1 x2 x3. Nothing is true in all of them,
    // so the final cautious line is empty, and each variable is true in at least one.
    cli::Outcome cautious = cli::runCorvane({"--cautious"}, cnf);
    EXPECT_EQ(cautious.exitCode, 10);
    EXPECT_NE(
        cautious.out.find("c Cautious consequences:\nv \ns SATISFIABLE\n\nc Models    : 1     "
                          "\nc   Enumerat: "),
        std::string::npos)
        << cautious.out;
    EXPECT_NE(cautious.out.find("\nc   Cautious: yes\n"), std::string::npos) << cautious.out;
    cli::Outcome brave = cli::runCorvane({"--brave", "-q"}, cnf);
    EXPECT_NE(brave.out.find("s SATISFIABLE\nc Brave consequences:\nv x1 x2 x3 \n"),
              std::string::npos)
        << brave.out;

    // A bounded enumeration may miss consequences, and says so.
    cli::Outcome bounded = cli::runCorvane({"--brave", "-n", "1"}, kChoiceProgram);
    EXPECT_EQ(bounded.exitCode, 10);
    EXPECT_EQ(bounded.err,
              "Warning: Option '--number' not 0: last model may not cover consequences!\n");
    EXPECT_NE(bounded.out.find("\nModels      : 1+    \n  Brave     : unknown\n"),
              std::string::npos)
        << bounded.out;

    // Without an answer set there are no consequences to print.
    cli::Outcome unsat =
        cli::runCorvane({"--cautious"}, "1 1 0 0\n0\n1 a\n0\nB+\n0\nB-\n1\n0\n1\n");
    EXPECT_EQ(unsat.exitCode, 20);
    EXPECT_EQ(unsat.out.find("consequences"), std::string::npos);
    EXPECT_NE(unsat.out.find("\nUNSATISFIABLE\n\nModels      : 0     \nTime"), std::string::npos)
        << unsat.out;
}

// Generated tight programs through the executable: the last printed
// consequences are the union or intersection of the answer sets' named atoms.
TEST_F(CliConsequences, GeneratedProgramsAgreeWithBruteForce) {
    std::vector<oracle::Program> programs;
    std::vector<cli::Job> jobs;
    int several = 0;
    for (uint32_t i = 0; i != 40; ++i) {
        // Each program has its own seed made from its number, so a failing one can be generated
        // again without the ones before it.
        oracle::Rng rng(31337u * i + 5u);
        oracle::LpGenOptions o;
        o.atoms = rng.range(3, 10);
        o.rules = rng.range(2, 14);
        o.tight = true;
        o.constraints = rng.range(0, 1);
        programs.push_back(oracle::randomProgram(rng, o));
        // Counts the programs with more than one answer set, the ones in which union and
        // intersection can differ.
        several += oracle::answerSets(programs.back()).size() > 1;
        // The jobs are started together later on, so each program needs a file name of its own.
        const std::string path = cli::tempPath("conseq" + std::to_string(i) + ".lp");
        cli::writeFile(path, oracle::toLparse(programs.back()));
        for (const char* mode : {"--brave", "--cautious"}) jobs.push_back({{mode}, path, 0, 0});
    }
    const std::vector<cli::Outcome> out = cli::runJobs(jobs, 4);
    // Jobs were added in pairs, brave before cautious, and their outcomes are expected in the same
    // order. So k / 2 is the program and an even k the brave run: job 7 is the cautious run of
    // program 3.
    for (size_t k = 0; k != jobs.size(); ++k) {
        const oracle::Program& p = programs[k / 2];
        const bool brave = k % 2 == 0;
        SCOPED_TRACE(jobs[k].args[0] + "\n" + oracle::toLparse(p) + out[k].out);
        const oracle::PrintedAsp printed = oracle::parseAspOutput(out[k].out);
        if (oracle::answerSets(p).empty()) {
            EXPECT_EQ(out[k].exitCode, 20);
            EXPECT_TRUE(printed.consequences.empty());
        } else {
            EXPECT_EQ(out[k].exitCode, 10);
            ASSERT_FALSE(printed.consequences.empty());
            EXPECT_EQ(printed.consequences.back(),
                      brave ? oracle::braveConsequences(p) : oracle::cautiousConsequences(p));
        }
        // Both jobs of a program read the same file, so it is removed after the second one has
        // been checked.
        if (k % 2 == 1) std::remove(jobs[k].inputPath.c_str());
    }
    // With a single answer set both kinds of consequences are the same. This bound keeps a change
    // to the generator from quietly leaving the test with such programs alone.
    EXPECT_GT(several, 10);
}

// Options that contradict each other are corrected with a warning, and the
// run goes on with the corrected options.
TEST_F(CliWarnings, OptionCombinationsAreCorrected) {
    // A null warning means that the combination is valid and that nothing may appear on the error
    // output.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--heuristic=unit"}, "Unit-heuristic implies lookahead. Forcing atom-lookahead!"},
        {{"--heuristic=unit", "--lookahead=body", "--initial-lookahead=2"},
         "Unit-heuristic implies lookahead. Ignoring 'initial-lookahead'!"},
        {{"--initial-lookahead=2"}, nullptr},
        {{"--lookahead=hybrid", "--heuristic=vmtf"}, nullptr},
        {{"--no-lookback", "--restarts=100"},
         "lookback-options ignored because lookback strategy is not used!"},
        {{"--cautious", "-n", "3"},
         "Option '--number' not 0: last model may not cover consequences!"},
    };
    for (const auto& [args, warning] : cases) {
        cli::Outcome r = cli::runCorvane(args, kChoiceProgram);
        SCOPED_TRACE(args.back());
        EXPECT_EQ(r.exitCode, 10);
        EXPECT_EQ(r.err, warning ? std::string("Warning: ") + warning + "\n" : "");
        EXPECT_NE(r.out.find("\nSATISFIABLE\n"), std::string::npos) << r.out;
    }
}

#ifndef CORVANE_SANITIZED
TEST_F(CliLparse, HugeAtomsRunOutOfMemoryCleanly) {
    // The atom number is 2^30, placed in turn as a rule head, in the symbol table and among the
    // atoms required to be false. Each of these sections has to survive a failing allocation by
    // itself.
    const std::string cases[] = {
        "1 1073741824 0 0\n0\n0\nB+\n0\nB-\n0\n1\n",
        "0\n1073741824 a\n0\nB+\n0\nB-\n0\n1\n",
        "0\n0\nB+\n0\nB-\n1073741824\n0\n1\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        cli::Outcome r = cli::runCorvane({}, text);
        // Running out of memory has an exit code of its own, apart from the 1 used for bad input.
        EXPECT_EQ(r.exitCode, 127);
        EXPECT_EQ(r.err, "brelt ERROR: std::bad_alloc\n");
    }
}
#endif

// ---------------------------------------------------------------------------
// Input sources: "-", compressed files and standard input, further names

namespace {

// Variable 1 forces 3 and excludes 2, while without 1 variable 2 must hold and excludes 3. So
// there are two models, and enumeration has something to compare.
const std::string kCnfSat = "p cnf 3 3\n1 2 0\n-1 3 0\n-2 -3 0\n";
const std::string kOpbSat = "* #variable= 2 #constraint= 1\n+1 x1 +1 x2 >= 2 ;\n";

// The output without the lines that name the input or give times.
std::string answerLines(const std::string& out) {
    std::istringstream in(out);
    std::string kept;
    for (std::string l; std::getline(in, l);) {
        // Both words are matched anywhere in a line, which works with and without the leading "c
        // ". What remains should be the same for the same problem, wherever the input comes from.
        if (l.find("Reading from") == std::string::npos && l.find("Time") == std::string::npos) {
            kept += l + "\n";
        }
    }
    return kept;
}

} // namespace

TEST_F(CliInput, DashReadsStandardInputInEveryFormat) {
    const std::string lp = cli::slurp(std::string(CORVANE_FIXTURES) + "/lp/colour_cycle4.lp");
    const std::pair<std::string, int> cases[] = {
        {lp, 10}, {kCnfSat, 10}, {"p cnf 1 2\n1 0\n-1 0\n", 20}, {kOpbSat, 10}};
    for (const auto& [text, exitCode] : cases) {
        SCOPED_TRACE(text);
        const cli::Outcome dash = cli::runCorvane({"-", "-n", "0"}, text);
        const cli::Outcome none = cli::runCorvane({"-n", "0"}, text);
        EXPECT_EQ(dash.exitCode, exitCode) << dash.err;
        EXPECT_EQ(dash.err, "");
        EXPECT_NE(dash.out.find("Reading from stdin\n"), std::string::npos) << dash.out;
        // Leaving the name out is the reference, so the dash must give the same answers in the
        // same order and the same summary.
        EXPECT_EQ(answerLines(dash.out), answerLines(none.out));
    }
}

TEST_F(CliInput, CompressedFilesAndStandardInputReadAsThePlainText) {
    const std::string lp = cli::slurp(std::string(CORVANE_FIXTURES) + "/lp/colour_cycle4.lp");
    const std::string cnf = cli::slurp(std::string(CORVANE_FIXTURES) + "/cnf/queens_5.cnf");
    const std::string path = cli::tempPath("input.txt"); // the name tells nothing
    for (const std::string& text : {lp, cnf, kOpbSat}) {
        // The plain text on standard input is the reference that each compressed form is compared
        // with.
        const cli::Outcome plain = cli::runCorvane({"-n", "0"}, text);
        ASSERT_EQ(plain.exitCode, 10) << plain.err;
        for (Brelt::Compression c : pack::kAll) {
            SCOPED_TRACE(std::string(Brelt::compressionName(c)) + " of " + text.substr(0, 20));
            const std::string data = pack::compress(text, c);
            // One file name is reused for all contents, so the kind of compression has to be
            // recognised from the data.
            cli::writeFile(path, data);
            for (const cli::Outcome& r :
                 {cli::runCorvane({path, "-n", "0"}), cli::runCorvane({"-n", "0"}, data)}) {
                EXPECT_EQ(r.exitCode, 10) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(answerLines(r.out), answerLines(plain.out));
            }
        }
    }
    std::remove(path.c_str());
}

TEST_F(CliInput, DamagedCompressedInputGivesNoAnswer) {
    std::string cnf = "p cnf 3000 3000\n";
    // The clauses form a ring in which the last one leads back to variable 1, since 3000 % 3000 +
    // 1 is 1. The formula is satisfiable, so an answer given in spite of the damage would be
    // noticed below.
    for (int v = 1; v <= 3000; ++v)
        cnf += std::to_string(v) + " -" + std::to_string(v % 3000 + 1) + " 0\n";
    for (Brelt::Compression c : pack::kAll) {
        const std::string data = pack::compress(cnf, c);
        const std::string name = Brelt::compressionName(c);
        // One case lacks the last byte and the other has bytes behind the end of the compressed
        // data. In both the whole formula can already have been unpacked when the damage shows.
        const std::pair<std::string, std::string> cases[] = {
            {data.substr(0, data.size() - 1), name + " input is truncated"},
            {data + "p cnf 1 1\n1 0\n1 0\n1 0\n", name + " input is corrupt ("}};
        for (const auto& [bytes, msg] : cases) {
            SCOPED_TRACE(msg);
            const cli::Outcome r = cli::runCorvane({}, bytes);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err.rfind("brelt Read Error: Line 3002, " + msg, 0), 0u) << r.err;
            EXPECT_EQ(r.out.find("SATISFIABLE"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("\nv "), std::string::npos) << r.out;
        }
    }
}

TEST_F(CliInput, FurtherInputNamesAreReportedAndIgnored) {
    const std::string in = cli::tempPath("first.cnf");
    cli::writeFile(in, kCnfSat);
    const std::string out = cli::tempPath("out.txt"), drat = cli::tempPath("proof.drat");
    const std::string warn = "Warning: only the first input is read; ignored: ";
    // A name ending in ".drat" gets the hint about the proof option, another name does not. The
    // names are listed in the order given, separated by commas.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{in, out}, warn + out + "\n"},
        {{in, drat}, warn + drat + " (proofs are written with --proof=<file>)\n"},
        {{in, out, drat}, warn + out + ", " + drat + " (proofs are written with --proof=<file>)\n"},
        {{in}, ""}};
    const cli::Outcome alone = cli::runCorvane({in});
    for (const auto& [args, err] : cases) {
        SCOPED_TRACE(args.back());
        const cli::Outcome r = cli::runCorvane(args);
        EXPECT_EQ(r.exitCode, 10);
        EXPECT_EQ(r.err, err);
        // Further names must not influence the answer, so it is compared with a run that has the
        // first name alone.
        EXPECT_EQ(answerLines(r.out), answerLines(alone.out));
        // An ignored name must not be created as an output file either. The check relies on the
        // temporary names not existing beforehand.
        EXPECT_FALSE(std::ifstream(out).good());
        EXPECT_FALSE(std::ifstream(drat).good());
    }
    std::remove(in.c_str());
}
