// The input side: the character source, read-error texts, format detection,
// the DIMACS reader (layout, duplicates, pure literals, errors) and
// StreamInput.

#include "dimacs_reader.h"
#include "minimize_constraint.h"
#include "reader.h"
#include "satelite.h"
#include "solver.h"
#include "support/dimacs_cases.h"

#include <climits>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using namespace Brelt;

namespace {

// Runs f on a StreamSource over text and returns the message of the
// ReadError it throws, or "" if it throws none.
template <class F> std::string readErrorOf(const std::string& text, F f, unsigned* line = nullptr) {
    // The stream is declared outside the try because the source reads from it and it must outlive
    // the source. Only ReadError is caught; any other exception passes through and fails the
    // calling test.
    std::istringstream in(text);
    try {
        // Built inside the try, so a ReadError thrown while the source is being set up is caught
        // too.
        StreamSource src(in);
        f(src);
    } catch (const ReadError& e) {
        // Written only when an error was caught; otherwise the caller's variable keeps its initial
        // value.
        if (line) *line = e.line;
        return e.what();
    }
    return "";
}

// Spells out the full text on its own instead of calling ReadError::format, so a change to the
// prefix breaks the tests that compare against it.
std::string readError(unsigned line, const char* msg) {
    return "Read Error: Line " + std::to_string(line) + ", " + msg;
}

// Passes on the result of parseDimacs, which is false for a conflict at top level. A ReadError is
// not caught here but reaches the caller.
bool readCnf(Solver& s, const std::string& text, bool assignPure) {
    std::istringstream in(text);
    return parseDimacs(in, s, assignPure);
}

} // namespace

// ---------------------------------------------------------------------------
// StreamSource

TEST(ReaderStreamSource, ConsumesCharactersAndCountsLines) {
    std::istringstream in("ab\ncd");
    StreamSource src(in);
    EXPECT_EQ(*src, 'a');
    ++src;
    EXPECT_EQ(*src, 'b');
    ++src;
    // A newline counts when it is consumed, not when it becomes the current character: the line is
    // still 1 here and turns 2 after the next step.
    EXPECT_EQ(src.line(), 1u);
    EXPECT_EQ(*src, '\n');
    ++src;
    EXPECT_EQ(src.line(), 2u);
    EXPECT_EQ(*src, 'c');
    ++src;
    ++src;
    // Zero stands for the end of the input. Looking at it again gives zero again and leaves the
    // line count alone.
    EXPECT_EQ(*src, 0);
    EXPECT_EQ(*src, 0);
    EXPECT_EQ(src.line(), 2u);
}

TEST(ReaderStreamSource, CharactersAboveAsciiAreNotNegative) {
    std::istringstream in("\xe9");
    StreamSource src(in);
    // The source yields an int. If the byte went through a signed char it would come out as -23
    // instead of 233.
    EXPECT_EQ(*src, 0xe9);
}

TEST(ReaderStreamSource, NumbersAndLinesContinueAcrossBlocks) {
    // The first block holds 2,047 bytes: the number straddles the refill.
    std::string text = std::string(2045, ' ') + "12345 7";
    // Bytes 2045 and 2046 are '1' and '2', the last two of the first block, so "345" has to come
    // from the next one. A parser that lost its state at the refill would return 12 or 345.
    std::istringstream in(text);
    StreamSource src(in);
    int a = 0, b = 0;
    EXPECT_TRUE(src.parseInt(a));
    EXPECT_TRUE(src.parseInt(b));
    EXPECT_EQ(a, 12345);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(*src, 0);

    // More newlines than one block holds, so the line count must carry over refills: it starts at
    // 1 and 5000 newlines make it 5001.
    std::istringstream lines(std::string(5000, '\n') + "x");
    StreamSource src2(lines);
    skipAllWhite(src2);
    EXPECT_EQ(*src2, 'x');
    EXPECT_EQ(src2.line(), 5001u);
}

TEST(ReaderStreamSource, NulByteIsAnErrorNotTheEndOfInput) {
    // Positions around the block boundary (the first block holds bytes
    // 0..2046) and the first byte of the input. The byte before the NUL is a
    // newline, so the NUL stands on line 2 (line 1 for position 0).
    const size_t positions[] = {0, 1, 2046, 2047, 2048, 4094};
    for (size_t k : positions) {
        SCOPED_TRACE(k);
        // The string knows its length, so the embedded NUL reaches the stream as an ordinary byte
        // and does not cut the text short.
        std::string text(5000, ' ');
        text[k] = '\0';
        if (k > 0) text[k - 1] = '\n';
        unsigned line = 0;
        std::string msg = readErrorOf(
            text, [](StreamSource& s) { skipAllWhite(s); }, &line);
        unsigned expected = k > 0 ? 2 : 1;
        EXPECT_EQ(msg, readError(expected, "Unexpected NUL character!"));
        EXPECT_EQ(line, expected);
    }
    // The same amount of input without a NUL reads to the end.
    EXPECT_EQ(readErrorOf(std::string(5000, ' '),
                          [](StreamSource& s) {
                              // Zero here is the real end of the input, which the source must tell
                              // apart from a NUL byte in the text.
                              skipAllWhite(s);
                              EXPECT_EQ(*s, 0);
                          }),
              "");
}

TEST(ReaderStreamSource, ParseInt) {
    struct Case {
        const char* text;
        bool ok;
        int val;
        int next; // current character afterwards
    };
    // A minus may be followed by a plus but not the other way round, and blanks and tabs are
    // skipped while line ends are not. On overflow the digit that would leave the range stays
    // current: 2147483648 stops at its '8'. 4294967297 is 2^32 + 1, which would pass for 1 if the
    // value were allowed to wrap.
    const Case cases[] = {
        {"5", true, 5, 0},
        {"+5", true, 5, 0},
        {"-5", true, -5, 0},
        {"-+7", true, -7, 0},
        {" \t42x", true, 42, 'x'},
        {"007 ", true, 7, ' '},
        {"+-7", false, 0, '-'},
        {"-", false, 0, 0},
        {"\n5", false, 0, '\n'},
        {"\r5", false, 0, '\r'},
        {"x", false, 0, 'x'},
        {"2147483647", true, INT_MAX, 0},
        {"-2147483648", true, INT_MIN, 0},
        {"2147483648", false, 0, '8'},
        {"-2147483649", false, 0, '9'},
        {"4294967297", false, 0, '7'},
        {"99999999999999999999", false, 0, '9'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        StreamSource src(in);
        // No case expects 12, so a failed parse must be seen to store 0.
        int val = 12;
        EXPECT_EQ(src.parseInt(val), c.ok);
        EXPECT_EQ(val, c.val);
        EXPECT_EQ(*src, c.next);
    }
}

TEST(ReaderStreamSource, ReadLine) {
    struct Case {
        const char* text;
        unsigned maxLen;
        bool ok;
        const char* stored;
        int next;
        unsigned line;
    };
    // maxLen includes the terminator: "B+" fits into 3. In "B+ " the blank no longer fits; it is
    // consumed but not stored, and the call fails in front of the newline. On success the newline
    // is consumed as well, and the end of the input serves as a line end. With maxLen 0 nothing is
    // read or written.
    const Case cases[] = {
        {"B+\nx", 3, true, "B+", 'x', 2},
        {"B+ \n", 3, false, "B+", '\n', 1},
        {"ab", 10, true, "ab", 0, 1},
        {"\nx", 4, true, "", 'x', 2},
        {"B+\n", 0, false, "untouched", 'B', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        StreamSource src(in);
        // The initial text shows whether a call left the buffer alone.
        char buf[16] = "untouched";
        EXPECT_EQ(src.readLine(buf, c.maxLen), c.ok);
        EXPECT_STREQ(buf, c.stored);
        EXPECT_EQ(*src, c.next);
        EXPECT_EQ(src.line(), c.line);
    }
}

TEST(ReaderStreamSource, SkipAndMatch) {
    std::istringstream white(" \t\n\n\rx");
    StreamSource w(white);
    EXPECT_TRUE(skipAllWhite(w));
    // Blanks, tabs and newlines are skipped, but this '\r', which no newline follows, stops both
    // skip functions.
    EXPECT_EQ(*w, '\r');
    EXPECT_EQ(w.line(), 3u);
    w.skipWhite();
    EXPECT_EQ(*w, '\r');

    // A mismatch leaves the characters matched so far consumed.
    std::istringstream partial("p cxf");
    StreamSource p(partial);
    EXPECT_FALSE(match(p, "p cnf", false));
    EXPECT_EQ(*p, 'x');

    std::istringstream shortIn("p c");
    StreamSource sh(shortIn);
    // The input ends inside the pattern, which is a mismatch like any other and leaves the source
    // at its end.
    EXPECT_FALSE(match(sh, "p cnf", false));
    EXPECT_EQ(*sh, 0);

    // The last argument says whether leading blanks are skipped. Without it the first blank is
    // already the mismatch and stays current.
    std::istringstream ws1(" \tcnf;"), ws2(" \tcnf");
    StreamSource a(ws1), b(ws2);
    EXPECT_TRUE(match(a, "cnf", true));
    EXPECT_EQ(*a, ';');
    EXPECT_FALSE(match(b, "cnf", false));
    EXPECT_EQ(*b, ' ');

    std::istringstream chars(" x y");
    StreamSource c(chars);
    EXPECT_FALSE(match(c, 'x', false));
    EXPECT_EQ(*c, ' ');
    EXPECT_TRUE(match(c, 'x', true));
    // The blank before 'y' is gone although the match fails: skipping comes first and is not taken
    // back, while the character that differs is kept.
    EXPECT_FALSE(match(c, 'z', true));
    EXPECT_EQ(*c, 'y');
}

// ---------------------------------------------------------------------------
// ReadError and format detection

TEST(ReaderReadError, MessageIsTruncatedTo1022Characters) {
    ReadError e(3, "Bad parameter in clause!");
    EXPECT_STREQ(e.what(), "Read Error: Line 3, Bad parameter in clause!");
    EXPECT_EQ(e.line, 3u);

    std::string longMsg(2000, 'a');
    std::string s = ReadError::format(7, longMsg.c_str());
    EXPECT_EQ(s.size(), 1022u);
    EXPECT_EQ(s.substr(0, 19), "Read Error: Line 7,");
}

TEST(ReaderDetectFormat, FirstCharacterDecides) {
    const std::pair<const char*, Input::Format> cases[] = {
        {"p cnf 1 1\n", Input::DIMACS}, {"c x\n", Input::DIMACS}, {"* #variable= 1", Input::OPB},
        {"1 2 0 0\n", Input::SMODELS},  {"9", Input::SMODELS},
    };
    for (auto [text, format] : cases) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        EXPECT_EQ(detectFormat(in), format);
        EXPECT_EQ(in.get(), text[0]); // nothing was consumed
    }
}

TEST(ReaderDetectFormat, UnknownFirstCharacterIsAnError) {
    // Leading white space is not skipped, so a valid header after a blank or a newline is refused,
    // and so is empty input.
    const char* cases[] = {"", " p cnf 1 1\n", "\tp cnf", "\np cnf", "x", "%"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        try {
            detectFormat(in);
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no ReadError";
        } catch (const ReadError& e) {
            EXPECT_STREQ(e.what(), "Read Error: Line 1, Unrecognized input format!\n");
            EXPECT_EQ(e.line, 1u);
        }
    }
}

// ---------------------------------------------------------------------------
// DIMACS CNF

TEST(ReaderDimacs, MalformedInputNamesItsLine) {
    for (const dimacs::ErrorCase& c : dimacs::dimacsErrorCases()) {
        SCOPED_TRACE(c.text);
        // A new solver for each case, so that nothing a broken-off parse left behind reaches the
        // next one.
        Solver s;
        std::istringstream in(c.text);
        try {
            parseDimacs(in, s, false);
            ADD_FAILURE() << "no ReadError";
        } catch (const ReadError& e) {
            EXPECT_EQ(e.what(), readError(c.line, c.msg));
            EXPECT_EQ(e.line, c.line);
        }
    }
}

TEST(ReaderDimacs, EmptyProblem) {
    Solver s;
    EXPECT_TRUE(readCnf(s, "p cnf 0 0\n", true));
    EXPECT_EQ(s.numVars(), 0u);
    EXPECT_EQ(s.numConstraints(), 0u);
}

TEST(ReaderDimacs, LayoutIsFree) {
    // Comments before and between clauses, a clause over several lines,
    // tabs, no newline at the end.
    Solver s;
    EXPECT_TRUE(readCnf(s, "c start\np cnf 3 2\nc between\n1\n -2\t3\n0\n\n2 3 0", false));
    EXPECT_EQ(s.numVars(), 3u);
    EXPECT_EQ(s.numTernaryConstraints(), 1u);
    EXPECT_EQ(s.numBinaryConstraints(), 1u);
    // Variables 1 and 3 occur only positively and would be assigned if pure literals had been
    // requested.
    EXPECT_EQ(s.numAssignedVars(), 0u);
    // The same with Windows line ends.
    Solver w;
    EXPECT_TRUE(
        readCnf(w, "c start\r\np cnf 3 2\r\nc x\r\n1\r\n -2\t3\r\n0\r\n\r\n2 3 0\r\n", false));
    EXPECT_EQ(w.numTernaryConstraints(), 1u);
    EXPECT_EQ(w.numBinaryConstraints(), 1u);
}

TEST(ReaderDimacs, DuplicateLiteralsAreDropped) {
    Solver s;
    EXPECT_TRUE(readCnf(s, "p cnf 3 2\n1 1 2 0\n-3 1 -3 2 1 0\n", false));
    EXPECT_EQ(s.numConstraints(), 2u);
    EXPECT_EQ(s.numBinaryConstraints(), 1u);
    EXPECT_EQ(s.numTernaryConstraints(), 1u);
    // The binary clause is exactly 1 v 2.
    const auto b1 = s.watchList(negLit(1)).binary();
    const auto b2 = s.watchList(negLit(2)).binary();
    // Fatal checks, because the entries are indexed below.
    ASSERT_EQ(b1.size(), 1u);
    ASSERT_EQ(b2.size(), 1u);
    EXPECT_EQ(b1[0], posLit(2));
    EXPECT_EQ(b2[0], posLit(1));
}

TEST(ReaderDimacs, TautologyIsDroppedAndIsNoOccurrence) {
    Solver s;
    EXPECT_TRUE(readCnf(s, "p cnf 3 2\n1 -1 2 0\n2 3 0\n", true));
    // (2 3) still counts, though both its variables end up true as pure literals.
    EXPECT_EQ(s.numConstraints(), 1u);
    // Variable 1 occurs only in the tautology: it counts as unused.
    EXPECT_EQ(s.value(1), value_false);
    EXPECT_EQ(s.value(2), value_true);
    EXPECT_EQ(s.value(3), value_true);
}

TEST(ReaderDimacs, PureLiteralsAreAssignedOnlyOnRequest) {
    const char* text = "p cnf 4 3\n1 -2 0\n4 -2 0\n-4 1 0\n";
    Solver pure;
    EXPECT_TRUE(readCnf(pure, text, true));
    EXPECT_EQ(pure.value(1), value_true);  // only positive
    EXPECT_EQ(pure.value(2), value_false); // only negative
    EXPECT_EQ(pure.value(3), value_false); // unused
    EXPECT_EQ(pure.value(4), value_free);  // both polarities
    EXPECT_EQ(pure.level(1), 0u);

    Solver plain;
    EXPECT_TRUE(readCnf(plain, text, false));
    EXPECT_EQ(plain.numAssignedVars(), 0u);
}

TEST(ReaderDimacs, SatisfiedClauseIsNotAddedButCountsAsOccurrence) {
    Solver s;
    EXPECT_TRUE(readCnf(s, "p cnf 3 3\n1 0\n1 -2 0\n-3 2 1 0\n", true));
    EXPECT_EQ(s.numBinaryConstraints(), 0u);
    EXPECT_EQ(s.numTernaryConstraints(), 0u);
    EXPECT_EQ(s.value(1), value_true);
    // The two clauses satisfied by 1 are not stored, yet they give 2 one occurrence of each sign,
    // so it stays free. Variable 3 occurs only negatively there and becomes false.
    EXPECT_EQ(s.value(2), value_free);
    EXPECT_EQ(s.value(3), value_false);
}

TEST(ReaderDimacs, ConflictAtTopLevelReturnsFalse) {
    // An empty clause, two contradicting facts, and a clause whose literals are all false by
    // earlier facts.
    const char* cases[] = {"p cnf 1 1\n0\n", "p cnf 1 2\n1 0\n-1 0\n",
                           "p cnf 2 3\n1 0\n2 0\n-1 -2 0\n"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Solver s;
        EXPECT_FALSE(readCnf(s, text, true));
        EXPECT_TRUE(s.hasConflict());
    }
}

namespace {
// Counts the clauses it is handed and keeps none.
class CountingPreprocessor : public SatPreprocessor {
public:
    // The counter belongs to the test, since the preprocessor itself is handed over to the solver.
    explicit CountingPreprocessor(int* n) : clauses(n) {}
    bool addClause(const LitVec&) override {
        ++*clauses;
        // True reports the clause as accepted without a conflict. It is not passed on, so the
        // solver holds no constraint for it.
        return true;
    }
    bool preprocess() override { return true; }
    void extendModel(Assignment&) override {}
    void clearModel() override {}
    bool hasSymModel() const override { return false; }
    void setEnumerate(bool) override {}

private:
    int* clauses;
};
} // namespace

TEST(ReaderDimacs, HugeProblemsBypassThePreprocessor) {
    // The count in the header decides, not the three clauses that follow: 4000000 still uses the
    // preprocessor, one more bypasses it.
    const std::pair<const char*, bool> cases[] = {{"4000001", true}, {"4000000", false}};
    for (auto [count, bypass] : cases) {
        SCOPED_TRACE(count);
        Solver s;
        int seen = 0;
        SatPreprocessor* pre = new CountingPreprocessor(&seen);
        s.strategies.setSatPrePro(pre);
        std::string text = std::string("p cnf 3 ") + count + "\n1 2 0\n-1 3 0\n2 -3 0\n";
        EXPECT_TRUE(readCnf(s, text, false));
        EXPECT_EQ(seen, bypass ? 0 : 3);
        EXPECT_EQ(s.numBinaryConstraints(), bypass ? 3u : 0u);
        // After a bypass the same preprocessor must be in place again.
        EXPECT_EQ(s.strategies.satPrePro, pre);
    }
}

TEST(ReaderDimacs, PreprocessorIsRestoredAfterReadError) {
    Solver s;
    int seen = 0;
    SatPreprocessor* pre = new CountingPreprocessor(&seen);
    s.strategies.setSatPrePro(pre);
    // The count is above the limit, so the bypass is active when the 'x' breaks off the parse; the
    // preprocessor has to come back on this path too.
    EXPECT_THROW(readCnf(s, "p cnf 3 4000001\n1 x 0\n", false), ReadError);
    EXPECT_EQ(s.strategies.satPrePro, pre);
}

// ---------------------------------------------------------------------------
// StreamInput

TEST(ReaderStreamInput, DimacsAssignsPureLiteralsForOneModel) {
    // Fixing 1 to true and 2 to false keeps one of the three models of (1 -2), which is enough
    // only if a single model is asked for.
    const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}};
    for (auto [numModels, pure] : cases) {
        SCOPED_TRACE(numModels);
        std::istringstream in("p cnf 2 1\n1 -2 0\n");
        StreamInput input(in, Input::DIMACS);
        EXPECT_EQ(input.format(), Input::DIMACS);
        Solver s;
        EXPECT_TRUE(input.read(s, nullptr, numModels));
        EXPECT_EQ(s.numVars(), 2u);
        EXPECT_EQ(s.numAssignedVars(), pure ? 2u : 0u);
        EXPECT_EQ(input.getMinimize(s, nullptr, false), nullptr);
    }
}

// The objective becomes one level whose sums are the objective as written:
// with x1 and x2 true, -1*x1 - 2*x2 is -3; with both false, 0.
TEST(ReaderStreamInput, OpbObjectiveIsOneLevelOfTheWrittenValue) {
    const std::pair<const char*, bool> cases[] = {
        {"* #variable= 2 #constraint= 1\nmin: -1 x1 -2 x2 ;\n+1 x1 >= 0 ;\n", true},
        {"* #variable= 2 #constraint= 1\nmin: ;\n+1 x1 >= 0 ;\n", false},
        {"* #variable= 2 #constraint= 1\n+1 x1 +1 x2 >= 1 ;\n", false}};
    for (auto [text, hasObjective] : cases) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        StreamInput input(in, Input::OPB);
        EXPECT_EQ(input.format(), Input::OPB);
        Solver s;
        ASSERT_TRUE(input.read(s, nullptr, 1));
        EXPECT_EQ(s.numVars(), 2u);
        MinimizeConstraint* m = input.getMinimize(s, nullptr, false);
        ASSERT_EQ(m != nullptr, hasObjective);
        // No objective, or one without terms, gives no constraint, so there is nothing more to
        // check.
        if (!m) continue;
        ASSERT_EQ(m->numRules(), 1u);
        ASSERT_TRUE(s.endAddConstraints());
        // With nothing assigned the sum is already -3, the least the objective can reach. Making
        // both variables true leaves it there; making both false adds 1 and 2, which gives 0.
        EXPECT_EQ(m->sum(0), -3);
        s.assume(posLit(1));
        s.propagate();
        s.assume(posLit(2));
        s.propagate();
        EXPECT_EQ(m->sum(0), -3);
        // Takes back both assumptions, so the second assignment starts from the top level again.
        s.undoUntil(0);
        s.assume(negLit(1));
        s.propagate();
        s.assume(negLit(2));
        s.propagate();
        EXPECT_EQ(m->sum(0), 0);
        s.undoUntil(0);
        m->destroy();
    }
}
