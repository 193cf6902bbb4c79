// Hostile input for the lparse and the OPB reader, end to end and under a
// 2 GiB limit of the address space (ulimit -v): numbers near 2^31 on short
// lines, sums past 32 bits, millions of literals, a deep positive loop, NUL
// bytes, carriage returns and binary noise. Each run ends with a clear
// message or the right answer and the exit code that goes with it; a crash,
// a hang (killed after two minutes) or an allocation the limit refuses
// without the out-of-memory exit fails the case.

#include "support/cli_runner.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using HostileInput = cli::ExecutableTest;

const long kAddressSpaceMb = 2048;

struct HostileCase {
    std::string name;
    std::string text;
    std::vector<std::string> args;
    int exitCode;
    std::string expected; // the whole of stderr for a failing run, a line of stdout otherwise
    bool large = false;   // run only where the address space can be limited
};

std::string numbers(int from, int to) {
    std::string s;
    for (int a = from; a <= to; ++a) s += std::to_string(a) + (a == to ? "" : " ");
    return s;
}

// End of an lparse program without names beyond atom 1 ("a").
const char* const kTail = "0\n1 a\n0\nB+\n0\nB-\n0\n1\n";

// Bytes of a fixed generator, so that a failing case can be run again.
std::string noise(unsigned seed, size_t n) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

std::vector<HostileCase> lparseCases() {
    std::vector<HostileCase> cases = {
        {"rule atom near 2^31",
         "1 2147483647 0 0\n" + std::string(kTail),
         {},
         1,
         "brelt Read Error: Line 1, Atom out of bounds\n"},
        {"body count near 2^31",
         "1 1 2147483647 0 2\n" + std::string(kTail),
         {},
         1,
         "brelt Read Error: Line 1, Atom id expected!\n"},
        {"negative count near -2^31",
         "1 1 -2147483648 0 2\n" + std::string(kTail),
         {},
         1,
         "brelt Read Error: Line 1, Number of body literals expected!\n"},
        {"symbol table id near 2^31",
         "0\n2147483647 a\n0\nB+\n0\nB-\n0\n1\n",
         {},
         1,
         "brelt Read Error: Line 2, Symbol Table: Atom id out of bounds!\n"},
        {"compute id near 2^31",
         "0\n0\nB+\n2147483647\n0\nB-\n0\n1\n",
         {},
         1,
         "brelt Read Error: Line 4, Compute Statement: Atom out of bounds\n"},
        // {2;3}. a :- 2147483647 [2=2147483647, 3=2147483647]: a holds with either atom.
        {"weights summing past 2^31",
         "3 2 2 3 0 0\n5 1 2147483647 2 0 2 3 2147483647 2147483647\n0\n1 "
         "a\n0\nB+\n1\n0\nB-\n0\n1\n",
         {"-n", "0"},
         10,
         "Models      : 3     "},
        // {2;3;4}. a :- 2147483647 [2=2147483646, 3=1, 4=1]: a needs 2 and one more.
        {"bound of a weight rule at INT32_MAX",
         "3 3 2 3 4 0 0\n5 1 2147483647 3 0 2 3 4 2147483646 1 1\n0\n1 a\n0\nB+\n1\n0\nB-\n0\n1\n",
         {"-n", "0"},
         10,
         "Models      : 3     "},
        // {b;c}. b. c. #minimize [b=2147483647, c=2147483647].
        {"minimize sum past 2^31",
         "3 2 2 3 0 0\n6 0 2 0 2 3 2147483647 2147483647\n0\n2 b\n3 c\n0\nB+\n2\n3\n0\nB-\n0\n1\n",
         {},
         10,
         "Optimization: 4294967294 "},
        {"rule atom at the bound runs out of memory",
         "1 1073741823 0 0\n" + std::string(kTail),
         {},
         127,
         "brelt ERROR: std::bad_alloc\n",
         true},
        {"NUL byte",
         std::string("1 1 1 0 2\0\n", 11) + kTail,
         {},
         1,
         "brelt Read Error: Line 1, Unexpected NUL character!\n"},
        {"carriage return before a newline",
         "1 1 0 0\r\n" + std::string(kTail),
         {},
         1,
         "brelt Read Error: Line 1, Illformed rule body!\n"},
    };
    // {2..3000001}. a :- 2, ..., 3000001. Compute a: one answer set.
    const int n = 3000000;
    const std::string atoms = numbers(2, n + 1);
    cases.push_back({"body of three million literals",
                     "3 " + std::to_string(n) + " " + atoms + " 0 0\n1 1 " + std::to_string(n) +
                         " 0 " + atoms + "\n0\n1 a\n0\nB+\n1\n0\nB-\n0\n1\n",
                     {},
                     10,
                     "Models      : 1     ",
                     true});
    // a1 :- not b. b :- not a1. a1 :- aN. a(i) :- a(i-1): a million atoms in one loop.
    const int m = 1000000;
    std::string ring = "1 1 1 1 " + std::to_string(m + 1) + "\n1 " + std::to_string(m + 1) +
                       " 1 1 1\n1 1 1 0 " + std::to_string(m) + "\n";
    for (int a = 2; a <= m; ++a)
        ring += "1 " + std::to_string(a) + " 1 0 " + std::to_string(a - 1) + "\n";
    cases.push_back({"positive loop of a million atoms",
                     ring + "0\n1 a1\n0\nB+\n0\nB-\n0\n1\n",
                     {"-n", "0"},
                     10,
                     "Models      : 2     ",
                     true});
    return cases;
}

// The reader's messages end in a newline of their own, after which the
// error line ends.
std::vector<HostileCase> opbCases() {
    const std::string one = "* #variable= 1 #constraint= 1\n";
    std::vector<HostileCase> cases = {
        {"variable count near 2^31",
         "* #variable= 2147483647 #constraint= 1\n+1 x1 >= 1 ;\n",
         {},
         1,
         "brelt Read Error: Line 1, Number of vars out of range\n\n"},
        {"variable index near 2^31",
         one + "+1 x2147483647 >= 1 ;\n",
         {},
         1,
         "brelt Read Error: Line 2, Identifier out of bounds\n\n"},
        {"constraint count near 2^31",
         "* #variable= 2 #constraint= 2147483647\n+1 x1 >= 1 ;\n",
         {},
         10,
         "s SATISFIABLE"},
        {"coefficients summing past 2^31",
         "* #variable= 2 #constraint= 1\n+2147483647 x1 +2147483647 x2 >= 4294967294 ;\n",
         {},
         10,
         "v x1 x2 "},
        {"coefficient beyond 64 bits",
         one + "+99999999999999999999999 x1 >= 1 ;\n",
         {},
         1,
         "brelt Read Error: Line 2, Number beyond 63 bits is not supported\n\n"},
        {"objective coefficient at INT64_MAX",
         "* #variable= 2 #constraint= 1\nmin: +9223372036854775807 x1 +9223372036854775807 x2 ;\n"
         "+1 x1 +1 x2 >= 2 ;\n",
         {},
         1,
         "brelt Read Error: Line 2, Sum of coefficients beyond 63 bits is not supported\n\n"},
        {"NUL byte",
         one + std::string("+1 x1 >= 1 ;\0\n", 14),
         {},
         1,
         "brelt Read Error: Line 2, Unexpected NUL character!\n"},
        {"carriage return before a newline",
         "* #variable= 1 #constraint= 1\r\n+1 x1 >= 1 ;\r\n",
         {},
         10,
         "v x1 "},
        {"carriage return without a newline",
         one + "+1 x1 >= 1 ;\r+1 x1 >= 1 ;\n",
         {},
         1,
         "brelt Read Error: Line 2, Coefficient expected\n\n"},
        {"twenty million announced variables",
         "* #variable= 20000000 #constraint= 1\n+1 x1 +1 x20000000 >= 2 ;\n",
         {},
         10,
         "s SATISFIABLE",
         true},
    };
    const int n = 2000000;
    std::string terms;
    for (int v = 1; v <= n; ++v) terms += "+1 x" + std::to_string(v) + " ";
    cases.push_back({"constraint of two million terms",
                     "* #variable= " + std::to_string(n) + " #constraint= 1\n" + terms +
                         ">= " + std::to_string(n) + " ;\n",
                     {},
                     10,
                     "s SATISFIABLE",
                     true});
    // A million distinct products x_i x_j, each an auxiliary variable.
    std::string products;
    int count = 0;
    for (int i = 1; count != 1000000; ++i) {
        for (int j = i + 1; j <= 2000 && count != 1000000; ++j, ++count) {
            products += "+1 x" + std::to_string(i) + " x" + std::to_string(j) + " ";
        }
    }
    cases.push_back({"constraint of a million products",
                     "* #variable= 2000 #constraint= 1 #product= 1000000 sizeproduct= 2000000\n" +
                         products + "<= 1 ;\n",
                     {},
                     10,
                     "s SATISFIABLE",
                     true});
    return cases;
}

// Noise after a prefix that selects the format: every sample is rejected.
std::vector<HostileCase> noiseCases() {
    std::vector<HostileCase> cases;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        cases.push_back(
            {"lparse noise " + std::to_string(seed), "1 " + noise(seed, 4096), {}, 1, ""});
        cases.push_back({"opb noise " + std::to_string(seed),
                         "* #variable= 3 #constraint= 1\n" + noise(seed + 100, 4096),
                         {},
                         1,
                         ""});
    }
    return cases;
}

TEST_F(HostileInput, ClearErrorOrRightAnswerWithinTwoGigabytes) {
#ifdef CORVANE_SANITIZED
    // The sanitizer reserves terabytes of address space: no limit, and no
    // case that needs one.
    const bool limited = false;
#else
    const bool limited = true;
#endif
    std::vector<HostileCase> cases = lparseCases();
    for (std::vector<HostileCase> more : {opbCases(), noiseCases()}) {
        cases.insert(cases.end(), more.begin(), more.end());
    }
    std::vector<HostileCase> run;
    std::vector<cli::Job> jobs;
    for (HostileCase& c : cases) {
        if (c.large && !limited) continue;
        const std::string path = cli::tempPath("hostile" + std::to_string(jobs.size()));
        cli::writeFile(path, c.text);
        jobs.push_back({c.args, path, 0, 0, limited ? kAddressSpaceMb : 0});
        run.push_back(std::move(c));
    }
    const std::vector<cli::Outcome> outcomes = cli::runJobs(jobs, 4);
    long peakMb = 0;
    for (size_t i = 0; i != run.size(); ++i) {
        const HostileCase& c = run[i];
        const cli::Outcome& r = outcomes[i];
        std::remove(jobs[i].inputPath.c_str());
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 10 || c.exitCode == 20 || c.exitCode == 30) {
            EXPECT_EQ(r.err, "");
            EXPECT_NE(r.out.find("\n" + c.expected + "\n"), std::string::npos) << r.out;
        } else if (!c.expected.empty()) {
            EXPECT_EQ(r.err, c.expected);
        } else {
            // Noise: one read error, nothing solved.
            EXPECT_EQ(r.err.rfind("brelt Read Error: Line ", 0), 0u) << r.err;
            EXPECT_EQ(r.out.find("SATISFIABLE"), std::string::npos) << r.out;
        }
        peakMb = std::max(peakMb, r.peakMb);
    }
    RecordProperty("peakMb", static_cast<int>(peakMb));
}

} // namespace
