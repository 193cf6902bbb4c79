// Replays the kept fuzz corpora through the harnesses of their fuzz
// targets (no fuzzer needed), and pins the harnesses' own verdicts and
// their reference scanners on known inputs.

#include "support/program_scanners.h"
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

// The size travels with the pointer, so NUL bytes inside the text reach the harness instead of
// ending the input early.
fuzz::Report runText(fuzz::Harness harness, const std::string& text) {
    return harness(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Binary mode keeps CR LF pairs and NUL bytes as stored, which matters because the readers judge
// both. A file that cannot be opened yields an empty string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pairs a corpus directory with the harness its files are replayed through. A new row needs at
// least ten files, among them a rejected, a satisfiable and an unsatisfiable input, or the replay
// test fails.
struct Corpus {
    const char* dir; // under tests/fuzz/corpus
    fuzz::Harness harness;
};

const Corpus kCorpora[] = {{"reader", fuzz::runReaderHarness},
                           {"lparse", fuzz::runLparseHarness},
                           {"opb", fuzz::runOpbHarness},
                           {"compressed", fuzz::runCompressedHarness}};

TEST(FuzzCorpusReplay, EveryEntryPassesItsHarness) {
    for (const Corpus& c : kCorpora) {
        SCOPED_TRACE(c.dir);
        const fs::path dir = fs::path(CORVANE_FIXTURES) / ".." / "fuzz" / "corpus" / c.dir;
        std::vector<fs::path> files;
        // This overload throws if the directory is missing, so an absent corpus fails the test
        // instead of passing as one without files.
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
        // Directory iteration has no specified order; sorting makes the sequence of failures the
        // same on every machine.
        std::sort(files.begin(), files.end());
        // A fatal assertion leaves the whole test, so the corpora after a too small one are not
        // replayed in that run.
        ASSERT_GE(files.size(), 10u) << dir;
        // Indexed by the numeric value of fuzz::Outcome, so the array must stay longer than the
        // largest enumerator value.
        int count[5] = {0, 0, 0, 0, 0};
        for (const fs::path& p : files) {
            // Where a fuzz target aborts on an exception, the replay records a failure and goes on
            // with the next file. A file that throws adds to no outcome count.
            try {
                const fuzz::Report r = runText(c.harness, readFile(p));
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
}

// A literal with its embedded NUL bytes.
template <std::size_t N> std::string bytes(const char (&s)[N]) { return std::string(s, N - 1); }

struct HarnessCase {
    std::string text;
    fuzz::Outcome outcome;
    const char* error; // the rejection message
    // Rows that give only three values run through the reader harness; the others name theirs
    // last.
    fuzz::Harness harness = fuzz::runReaderHarness;
};

const fuzz::Harness lparse = fuzz::runLparseHarness;
const fuzz::Harness opb = fuzz::runOpbHarness;
// Closes a numeric lparse text after its rules: 0 ends the symbol table, both compute sections are
// empty, and 1 is the number of models. The caller must already have ended the rules with their
// own 0, so "1 1 0 0\n0\n" plus this tail is the single fact for atom 1 with no names.
const char* const kEmptyProgramTail = "0\nB+\n0\nB-\n0\n1\n";

// Verdicts can be checked by hand. "+2 x1 >= 3" is unsatisfiable since the left side reaches at
// most 2. In the last unsatisfiable OPB row, "+2 x1 +2 x2 = 2" wants exactly one variable true
// while the second constraint wants both. Error texts are compared whole, including a trailing
// newline where the message has one, so rewording a reader message means changing its row.
const HarnessCase kHarnessCases[] = {
    {"p cnf 2 1\n1 -2 0\n", fuzz::Outcome::sat, ""},
    // Comments alone, with or without a problem line, are the empty formula.
    {"c no problem line\n", fuzz::Outcome::sat, ""},
    {"c", fuzz::Outcome::sat, ""},
    {"c one\nc two", fuzz::Outcome::sat, ""},
    {"p cnf 0 0", fuzz::Outcome::sat, ""},
    {"c before\np cnf 0 0\nc after\n", fuzz::Outcome::sat, ""},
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
    // A program is read as one whatever its first character; a positive
    // loop without support outside has no answer set, only a supported model.
    {"1 1 0 0\n0\n" + std::string(kEmptyProgramTail), fuzz::Outcome::sat, "", lparse},
    {"1 1 1 0 1\n0\n0\nB+\n1\n0\nB-\n0\n1\n", fuzz::Outcome::unsat, "", lparse},
    {"p cnf 1 1\n1 0\n", fuzz::Outcome::rejected, "Read Error: Line 1, Rule type expected!",
     lparse},
    {"1 1 0 0\n0\n0\nB+ \n0\nB-\n0\n1\n", fuzz::Outcome::rejected,
     "Read Error: Line 4, B+ expected!", lparse},
    {"1 100001 0 0\n0\n" + std::string(kEmptyProgramTail), fuzz::Outcome::skipped, "", lparse},
    {"0\n100001 a\n" + std::string(kEmptyProgramTail), fuzz::Outcome::skipped, "", lparse},
    {"* #variable= 2 #constraint= 1\nmin: -1 x1 ;\n+1 x1 +1 ~x2 = 1 ;\n", fuzz::Outcome::sat, "",
     opb},
    {"* #variable= 2 #constraint= 2\n+2 x1 +2 x2 = 2 ;\n+1 x1 +1 x2 >= 2 ;\n", fuzz::Outcome::unsat,
     "", opb},
    {"p cnf 1 1\n1 0\n", fuzz::Outcome::rejected,
     "Read Error: Line 1, Missing problem line \"* #variable=\"", opb},
    {"* #variable= 100001 #constraint= 0\n", fuzz::Outcome::skipped, "", opb},
};

// A rejected or skipped input must still come without a finding: rejection is a proper outcome, a
// finding is not. The text is cut to 40 characters because one row is longer than maxInputSize.
TEST(ReaderHarness, ClassifiesKnownInputs) {
    for (const HarnessCase& c : kHarnessCases) {
        const fuzz::Report r = runText(c.harness, c.text);
        EXPECT_EQ(r.outcome, c.outcome) << c.text.substr(0, 40);
        EXPECT_EQ(r.error, c.error) << c.text.substr(0, 40);
        EXPECT_EQ(r.finding, "") << c.text.substr(0, 40);
    }
}

TEST(ReaderHarness, ScannerReadsClausesAndLocatesTheFirstMalformedItem) {
    // Packs several liberties into one text: clauses start on the problem line, "-+2" reads as -2,
    // a comment follows the closing 0 directly, and a tab separates like a blank. The tautology
    // {-3, 3} is kept as written, not simplified.
    const fuzz::ScannedCnf ok = fuzz::scanDimacs("c x\np cnf 3 2 1 -+2\n 0c y\n\t-3 3 0\n");
    EXPECT_TRUE(ok.complete);
    EXPECT_EQ(ok.vars, 3);
    EXPECT_EQ(ok.clauses, (std::vector<std::vector<int>>{{1, -2}, {-3, 3}}));
    // CR LF counts as a line end, whereas the table below has a lone CR in the middle of a line
    // rejected.
    const fuzz::ScannedCnf crlf = fuzz::scanDimacs("p cnf 2 1\r\n1 -2 0\r\n");
    EXPECT_TRUE(crlf.complete);
    EXPECT_EQ(crlf.clauses, (std::vector<std::vector<int>>{{1, -2}}));

    // Each row gives a text and the line on which scanning must stop. The sign order matters:
    // "+-1" is malformed although "-+2" above is accepted. 2147483648 is one more than the largest
    // 32-bit int.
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
        EXPECT_FALSE(bad.complete) << text;
        EXPECT_EQ(bad.errorLine, line) << text;
    }
}

// The scanners read back what the oracles write: the same answer sets and
// optimum, the same PB models and least objective value.
TEST(ProgramScanners, ReadRandomTextsBackAsWritten) {
    for (uint32_t i = 0; i != 200; ++i) {
        SCOPED_TRACE(i);
        // The seed depends on the round alone, so the traced i is enough to reproduce a failure;
        // round 3 uses 23758.
        oracle::Rng rng(7919u * i + 1u);
        oracle::LpGenOptions lo;
        lo.constraints = 1;
        lo.computeAtoms = 1;
        lo.rings = 1;
        // The levels cycle through 0, 1 and 2 while the flags below alternate, so six consecutive
        // rounds cover every pairing.
        lo.minimizeLevels = static_cast<int>(i % 3);
        lo.zeroWeights = lo.duplicateAtoms = lo.headsInBodies = i % 2 == 0;
        const oracle::Program p = oracle::randomProgram(rng, lo);
        const oracle::ScannedLparse lp = oracle::scanLparse(oracle::toLparse(p));
        ASSERT_TRUE(lp.complete && lp.hasProgram) << oracle::toLparse(p);
        // Compares what the programs mean, not their rules, so the scanner may store a program
        // differently from the generator.
        EXPECT_EQ(oracle::answerSets(lp.program), oracle::answerSets(p));
        EXPECT_EQ(oracle::namedSets(lp.program, oracle::answerSets(lp.program)),
                  oracle::namedSets(p, oracle::answerSets(p)));
        EXPECT_EQ(oracle::optimum(lp.program), oracle::optimum(p));

        oracle::PbGenOptions po;
        po.vars = 8;
        // Products appear every third round and at-most constraints every fourth, so both occur
        // together only when i is a multiple of 12.
        po.productPercent = i % 3 == 0 ? 30 : 0;
        po.atMostPercent = i % 4 == 0 ? 40 : 0;
        const oracle::PbProblem q = oracle::randomPb(rng, po);
        // The generator that built the problem is handed on to the writer, so adding or reordering
        // draws earlier in the round can change the texts tested.
        const std::string text = oracle::toOpb(q, &rng, i % 2 == 0, i % 5 == 0 ? "\r\n" : "\n");
        const oracle::ScannedOpb pb = oracle::scanOpb(text);
        ASSERT_TRUE(pb.complete) << text;
        EXPECT_EQ(oracle::pbModels(pb.problem), oracle::pbModels(q));
        // Only the value is compared, since several assignments can reach the same optimum.
        EXPECT_EQ(oracle::pbOptimum(pb.problem).value, oracle::pbOptimum(q).value);
    }
}

TEST(ProgramScanners, StopAtTheFirstMalformedItem) {
    const std::string tail = kEmptyProgramTail;
    // The flag says whether the scan must reach the end. Rows come in near pairs that fix a
    // boundary: a name of 1023 characters passes and one of 1024 does not; trailing text after the
    // model count is ignored, but a trailing NUL is refused.
    const std::pair<std::string, bool> kLparse[] = {
        {"1 1 2 1 2 3\n0\n" + tail, true},
        {"1 1 2 3 2 3\n0\n" + tail, false}, // more negative than body atoms
        {"4 1 0 0\n0\n" + tail, false},
        {"1 1 0 0 x\n0\n" + tail, false},
        {"1 1073741825 0 0\n0\n" + tail, false},
        {"0\n0\nB+ \n0\nB-\n0\n1\n", false},
        {"0\n1 a\r\n" + tail, false},
        {"0\n1 " + std::string(1024, 'a') + "\n" + tail, false},
        {"0\n1 " + std::string(1023, 'a') + "\n" + tail, true},
        {"0\n" + tail + "trailing", true},
        {bytes("0\n0\nB+\n0\nB-\n0\n1\n\0"), false},
    };
    for (const auto& [text, complete] : kLparse) {
        EXPECT_EQ(oracle::scanLparse(text).complete, complete) << text;
    }
    const std::string line = "* #variable= 2 #constraint= 1\n";
    // The large numbers probe 64-bit limits: -9223372036854775807 is accepted and one less is not,
    // and 9223372036854775807 plus a coefficient of 1 is refused because the sum passes the
    // maximum. "product=" without its # fails only once a constraint really contains a product.
    const std::pair<std::string, bool> kOpb[] = {
        {line + "* c\nmin: -1 x1 ;\n3*~x1 -+2 x2 >= -1 ;\n", true},
        {bytes("* #variable= 2 #constraint= 1\n* \0\n"), false},
        {line + "+1 x1 >= 1\n", false},
        {line + "+1 x3 >= 1 ;\n", false},
        {line + "+2147483648 x1 >= 1 ;\n", true},
        {line + "-9223372036854775807 x1 >= -1 ;\n", true},
        {line + "-9223372036854775808 x1 >= 1 ;\n", false},
        {line + "+9223372036854775807 x1 +1 x2 >= 1 ;\n", false},
        {line + "+1 x1 = 9223372036854775807 ;\n", false},
        {"* #variable= 2 #constraint= 1 #product= 1\n+1 x1 ~x2 x1 >= 1 ;\n", true},
        {"* #variable= 2 #constraint= 1 product= 1\n+1 x1 ~x2 >= 1 ;\n", false},
        {"* #variable= 2 #constraint= 1 product= 1\n", true},
        {"* #variable= 2 #constraint= 1\r\n+1 x1 <= 1 ;\r\n", true},
        {line + "+1 x1 >= 1 ;\r", false},
        {line + "+1 x1 < 1 ;\n", false},
        {"* #variable= 2 #constraint= 1", true},
        {"* #variable= 2 #constraint= 1\r", false},
    };
    for (const auto& [text, complete] : kOpb) {
        EXPECT_EQ(oracle::scanOpb(text).complete, complete) << text;
    }
    // What was read before the error stays available: the second constraint lacks its semicolon,
    // so only the first is kept.
    const oracle::ScannedOpb cut = oracle::scanOpb(line + "+1 x1 >= 1 ;\n+1 x2 >= 1\n");
    EXPECT_EQ(cut.problem.constraints.size(), 1u);
    // maxAtom counts atoms as they are read, even in a rule that never completes: 9 is the head of
    // the rule broken off at x, yet it replaces 7.
    EXPECT_EQ(oracle::scanLparse("1 7 0 0\n1 9 x").maxAtom, 9);
}

} // namespace
