// Replays the kept fuzz corpus of the input readers through the harness of
// the fuzz target (no fuzzer needed), and pins the harness's own verdicts
// and its reference scanner on known inputs.

#include "support/reader_harness.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// CORVANE_FIXTURES has to expand to a string literal, since the path is built by joining adjacent
// literals. The corpus is looked up under fuzz, a sibling of the fixtures directory.
const char* const kCorpus = CORVANE_FIXTURES "/../fuzz/corpus/reader";

// The length is passed along with the pointer, so a NUL inside text does not cut the input short.
fuzz::Report runText(const std::string& text) {
    return fuzz::runReaderHarness(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string readFile(const fs::path& p) {
    // Binary mode keeps carriage returns and other control bytes as stored, so the harness sees
    // the exact bytes of the corpus entry.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzCorpusReplay, EveryEntryPassesTheHarness) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(kCorpus)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    // Directory iteration has no specified order; sorting makes runs and their failure output
    // comparable.
    std::sort(files.begin(), files.end());
    // Stops here when the corpus is too small, because the loop below would pass trivially on an
    // empty list.
    ASSERT_GE(files.size(), 10u) << kCorpus;
    // Indexed by the numeric value of Outcome, so every enumerator that can be reported must stay
    // below 5.
    int count[5] = {0, 0, 0, 0, 0};
    for (const fs::path& p : files) {
        // Catching per entry names the file that threw and lets the remaining ones run; such an
        // entry is not counted under any outcome.
        try {
            // A rejected input is a normal result here. Only a non-empty finding or an exception
            // fails the entry.
            const fuzz::Report r = runText(readFile(p));
            EXPECT_EQ(r.finding, "") << p.filename();
            ++count[static_cast<int>(r.outcome)];
        } catch (const std::exception& e) {
            ADD_FAILURE() << p.filename() << ": unexpected exception: " << e.what();
        }
    }
    // The corpus exercises rejection as well as both answers of a search.
    EXPECT_GT(count[static_cast<int>(fuzz::Outcome::rejected)], 0);
    EXPECT_GT(count[static_cast<int>(fuzz::Outcome::sat)], 0);
    EXPECT_GT(count[static_cast<int>(fuzz::Outcome::unsat)], 0);
}

// A literal with its embedded NUL bytes.
template <std::size_t N> std::string bytes(const char (&s)[N]) { return std::string(s, N - 1); }

struct HarnessCase {
    std::string text;
    fuzz::Outcome outcome;
    const char* error; // the rejection message
};

// The limits are probed just past their edge: 100001 variables in either format and maxInputSize +
// 1 bytes are skipped, not rejected. The unsat rows include an empty clause (a lone 0) and +2 x1
// >= 3, whose left side reaches 2 at most. The row with = 1 is satisfiable, for example with x1
// and x2 both true: 1 + 0 = 1.
const HarnessCase kHarnessCases[] = {
    {"p cnf 2 1\n1 -2 0\n", fuzz::Outcome::sat, ""},
    {"c no problem line\n", fuzz::Outcome::sat, ""},
    {"p cnf 1 2\n1 0\n-1 0\n", fuzz::Outcome::unsat, ""},
    {"p cnf 3 1\n0\n", fuzz::Outcome::unsat, ""},
    {"p cnf 1 1\n2 0\n", fuzz::Outcome::rejected,
     "Read Error: Line 2, Unrecognized format - variables must be numbered from 1 up to $VARS!"},
    {"p cnf 2 1\n1 2", fuzz::Outcome::rejected, "Read Error: Line 2, Bad parameter in clause!"},
    {bytes("p cnf 2 1\nc \0\n1 0\n"), fuzz::Outcome::rejected,
     "Read Error: Line 2, Unexpected NUL character!"},
    {"x", fuzz::Outcome::rejected, "Read Error: Line 1, Unrecognized input format!\n"},
    {"p cnf 4000000000 1\n1 0\n", fuzz::Outcome::skipped, ""},
    {"c\np cnf 100001 1\n1 0\n", fuzz::Outcome::skipped, ""},
    {"* #variable= 2 #constraint= 1\nmin: -1 x1 ;\n+1 x1 +1 ~x2 = 1 ;\n", fuzz::Outcome::sat, ""},
    {"* #variable= 1 #constraint= 1\n+2 x1 >= 3 ;\n", fuzz::Outcome::unsat, ""},
    {"* #variable= 1 #constraint= 1\n+1 x1 >= 1\n", fuzz::Outcome::rejected,
     "Read Error: Line 2, Semicolon missing after constraint\n"},
    {"* #variable= 100001 #constraint= 0\n", fuzz::Outcome::skipped, ""},
    {std::string(fuzz::maxInputSize + 1, 'c'), fuzz::Outcome::skipped, ""},
};

TEST(ReaderHarness, ClassifiesKnownInputs) {
    for (const HarnessCase& c : kHarnessCases) {
        const fuzz::Report r = runText(c.text);
        // The label is cut to 40 characters because the last case is longer than maxInputSize.
        EXPECT_EQ(r.outcome, c.outcome) << c.text.substr(0, 40);
        EXPECT_EQ(r.error, c.error) << c.text.substr(0, 40);
        EXPECT_EQ(r.finding, "") << c.text.substr(0, 40);
    }
}

TEST(ReaderHarness, ScannerReadsClausesAndLocatesTheFirstMalformedItem) {
    // Pins the lenient spellings: a clause may start on the problem line, -+2 reads as -2, and a
    // comment may directly follow the closing 0.
    const fuzz::ScannedCnf ok = fuzz::scanDimacs("c x\np cnf 3 2 1 -+2\n 0c y\n\t-3 3 0\n");
    EXPECT_TRUE(ok.complete);
    EXPECT_EQ(ok.vars, 3);
    EXPECT_EQ(ok.clauses, (std::vector<std::vector<int>>{{1, -2}, {-3, 3}}));
    const fuzz::ScannedCnf crlf = fuzz::scanDimacs("p cnf 2 1\r\n1 -2 0\r\n");
    EXPECT_TRUE(crlf.complete);
    EXPECT_EQ(crlf.clauses, (std::vector<std::vector<int>>{{1, -2}}));

    const std::pair<const char*, unsigned> kMalformed[] = {
        {"p cnf 2 1\n1\n\n3 0\n", 4}, // the line of the number itself
        {"p cnf 2\n1 0\n", 1},        // problem line cut short by the newline
        {"1 0\n", 1},                 // clause before the problem line
        {"p cnf 1 1\n1 0\np cnf 1 1\n", 3},
        {"p cnf 1 1\n1 0\r 2 0\n", 2},
        {"p cnf 1 1\n+-1 0\n", 2},
        {"p cnf 1 1\n2147483648 0\n", 2},
    };
    for (auto [text, line] : kMalformed) {
        const fuzz::ScannedCnf bad = fuzz::scanDimacs(text);
        // Clauses read before the malformed item are left unchecked; only the incomplete flag and
        // the line are pinned.
        EXPECT_FALSE(bad.complete) << text;
        EXPECT_EQ(bad.errorLine, line) << text;
    }
}

} // namespace
