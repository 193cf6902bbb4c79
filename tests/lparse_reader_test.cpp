// The lparse reader: what it hands to the builder, and every error with the
// line on which it is found.

#include "lparse_reader.h"
#include "program_builder.h"
#include "reader.h"
#include "solver.h"
#include "support/lparse_cases.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

// Appended after the 0 that ends the rules; a text without that 0 would have its symbol table
// terminator taken for it.
const char* const kEnd = "0\nB+\n0\nB-\n0\n1\n"; // empty symbol table and compute statement

struct Read {
    // Declared before the builder that fills it, so it is also destroyed after it.
    AtomIndex index;
    ProgramBuilder b;
};

void read(Read& r, const std::string& text) {
    r.b.startProgram(r.index);
    std::istringstream in(text);
    EXPECT_TRUE(parseLparse(in, r.b));
}

// The message of the ReadError that reading text throws ("" if none).
std::string errorOf(const std::string& text, unsigned* line = nullptr) {
    Read r;
    r.b.startProgram(r.index);
    std::istringstream in(text);
    try {
        parseLparse(in, r.b);
    } catch (const ReadError& e) {
        // Written only when an error is thrown; otherwise the caller's value stays.
        if (line) *line = e.line;
        return e.what();
    }
    return "";
}

std::vector<Literal> goals(const PrgBodyNode& b) {
    std::vector<Literal> g;
    for (uint32 i = 0; i != b.size(); ++i) g.push_back(b.goal(i));
    return g;
}

} // namespace

TEST(LparseReader, SmallestProgramAddsNothing) {
    Read r;
    read(r, "0\n0\nB+\n0\nB-\n0\n1\n");
    // The count includes atom 0, so a program without atoms reports 1.
    EXPECT_EQ(r.b.numAtoms(), 1u);
    EXPECT_EQ(r.b.numBodies(), 0u);
    EXPECT_EQ(r.b.stats().rules[0], 0u);
    EXPECT_TRUE(r.index.empty());
    EXPECT_TRUE(r.b.compute().empty());
}

TEST(LparseReader, RulesOfEveryType) {
    Read r;
    read(r, std::string("1 1 2 1 2 3\n"           // 1 :- not 2, 3.
                        "5 4 2 3 1 2 3 4 1 2 1\n" // 4 :- 2 [not 2=1, 3=2, 4=1]
                        "3 2 5 6 0 0\n"           // {5, 6}.
                        "2 7 2 1 1 5 6\n"         // 7 :- 1 {not 5, 6}.
                        "6 0 2 0 1 2 3 5\n"       // minimize {1=3, 2=5}
                        "0\n") +
                kEnd);
    EXPECT_EQ(r.b.stats().rules[0], 5u);
    // Five rules give four bodies, since the minimize statement is kept apart and creates none.
    ASSERT_EQ(r.b.numBodies(), 4u);
    const PrgBodyNode& basic = *r.b.getBody(0);
    EXPECT_EQ(basic.rtype(), basicRule);
    // The text lists negative literals first, but the body node holds the positive ones first.
    EXPECT_EQ(goals(basic), (std::vector<Literal>{posLit(3), negLit(2)}));
    EXPECT_EQ(basic.heads[0], 1u);
    const PrgBodyNode& weight = *r.b.getBody(1);
    EXPECT_EQ(weight.rtype(), weightRule);
    EXPECT_EQ(weight.bound(), 2);
    EXPECT_EQ(goals(weight), (std::vector<Literal>{posLit(3), posLit(4), negLit(2)}));
    // The weights move with their literals: the text gives 1, 2, 1 for not 2, 3, 4, and the node
    // holds 3 = 2, 4 = 1, not 2 = 1.
    EXPECT_EQ(weight.weight(0), 2);
    EXPECT_EQ(weight.weight(1), 1);
    EXPECT_EQ(weight.weight(2), 1);
    const PrgBodyNode& choice = *r.b.getBody(2);
    EXPECT_EQ(choice.rtype(), choiceRule);
    EXPECT_EQ(std::vector<Var>(choice.heads.begin(), choice.heads.end()), (std::vector<Var>{5, 6}));
    EXPECT_EQ(r.b.getBody(3)->rtype(), cardinalityRule);
    EXPECT_EQ(r.b.getBody(3)->bound(), 1);
    const MinimizeRule* m = r.b.getMinimize();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->lits.size(), 2u);
    EXPECT_EQ(m->lits[0].lit, posLit(1));
    EXPECT_EQ(m->lits[0].weight, 3);
    EXPECT_EQ(m->lits[1].weight, 5);
}

TEST(LparseReader, SymbolTableAndComputeStatement) {
    Read r;
    const std::string name1023(1023, 'n');
    // Mixes blank lines into the rules, the symbol table and the compute lists, separates names by
    // blanks or a tab, and puts text after the model count, which is ignored.
    read(r, "1 1 0 0\n\n \t\n0\n2  p(1, 2) \n3\tq\n1 " + name1023 +
                "\n\n0\nB+\n2\n\n0\nB-\n3\n9\n0\n7\nanything after the count");
    ASSERT_EQ(r.index.size(), 3u);
    EXPECT_EQ(r.index[0].first, 2u);
    EXPECT_EQ(r.index[0].second.name, "p(1, 2) "); // inner and trailing blanks stay
    EXPECT_EQ(r.index[1].second.name, "q");
    // Entries keep the order of the input: atom 1 is named last and stays last.
    EXPECT_EQ(r.index[2].second.name, name1023);
    EXPECT_EQ(r.b.compute().size(), 3u);
    EXPECT_EQ(r.b.compute()[0], posLit(2));
    // Atom 9 occurs in no rule and has no name, yet the compute statement accepts it.
    EXPECT_EQ(r.b.compute()[2], negLit(9));
    // An atom listed under B- is already false in the builder once reading is done.
    EXPECT_EQ(r.b.getAtom(3)->value(), value_false);
}

TEST(LparseReader, BodyOf200000Literals) {
    const int n = 200000;
    // The first 1000 of the body atoms 2 to 200001 are negative, that is 2 to 1001.
    std::string text = "1 1 " + std::to_string(n) + " 1000";
    for (int i = 0; i != n; ++i) text += " " + std::to_string(i + 2);
    Read r;
    read(r, text + "\n0\n" + kEnd);
    ASSERT_EQ(r.b.numBodies(), 1u);
    const PrgBodyNode& b = *r.b.getBody(0);
    EXPECT_EQ(b.size(), uint32(n));
    EXPECT_EQ(b.posSize(), uint32(n - 1000));
    // The positive literals come first, so goal 0 is atom 1002, and the negative ones end with
    // atom 1001.
    EXPECT_EQ(b.goal(0), posLit(1002));
    EXPECT_EQ(b.goal(n - 1), negLit(1001));
    // The body atoms, the head 1 and atom 0 make 200000 + 2.
    EXPECT_EQ(r.b.numAtoms(), uint32(n + 2));
}

TEST(LparseReader, EveryErrorWithItsLine) {
    for (const lp::ErrorCase& c : lp::lparseErrorCases()) {
        SCOPED_TRACE(c.text);
        unsigned line = 0;
        // If nothing is thrown, the message is empty and the comparison fails, so a text that is
        // wrongly accepted is noticed too.
        EXPECT_EQ(errorOf(c.text, &line),
                  "Read Error: Line " + std::to_string(c.line) + ", " + c.msg);
        EXPECT_EQ(line, c.line);
    }
}

TEST(LparseReader, UnusableStreamIsLineZero) {
    std::istringstream in("0\n");
    in.setstate(std::ios::failbit);
    AtomIndex index;
    ProgramBuilder b;
    b.startProgram(index);
    try {
        parseLparse(in, b);
        ADD_FAILURE() << "no ReadError";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.line, 0u);
        EXPECT_STREQ(e.what(), "Read Error: Line 0, Could not read from stream!");
    }
}

TEST(LparseReader, StreamInputReadsIntoTheBuilder) {
    std::istringstream in("1 1 0 0\n0\n1 a\n0\nB+\n0\nB-\n0\n1\n");
    // Detection must leave the first rule in the stream, since the same stream is parsed right
    // after it.
    ASSERT_EQ(detectFormat(in), Input::SMODELS);
    StreamInput input(in, Input::SMODELS);
    AtomIndex index;
    ProgramBuilder b;
    b.startProgram(index);
    Solver s;
    EXPECT_TRUE(input.read(s, &b, 1));
    // Reading fills only the builder; the solver has no variables yet.
    EXPECT_EQ(s.numVars(), 0u);
    EXPECT_EQ(b.stats().rules[basicRule], 1u);
    EXPECT_EQ(index.size(), 1u);
}
