/*
 * Gives tests a ready table of ground-program texts that a reader must refuse. Each call builds a
 * new vector whose entries hold complete inputs, so one case can run without the others; the later
 * ones extend a short valid prefix.
 */
#ifndef CORVANE_TESTS_LPARSE_CASES_H
#define CORVANE_TESTS_LPARSE_CASES_H

// Malformed lparse texts with the line and message of their read error,
// shared by the reader's unit test and the end-to-end test.

#include <string>
#include <vector>

namespace lp {

struct ErrorCase {
    // A std::string because the text may hold a NUL: the last case passes its length 9 explicitly,
    // since a plain literal would be cut off before that byte.
    std::string text;
    unsigned line;
    // Not owned: a string literal outlives every copy of the case, while a pointer into a
    // temporary string would dangle.
    const char* msg;
};

inline std::vector<ErrorCase> lparseErrorCases() {
    const std::string rules = "1 1 0 0\n0\n"; // lines 1 and 2: one rule and the end of the rules
    return {
        {"1 1 0 0\n\tx\n", 2, "Rule type expected!"},
        {"1 1 0 0\n\n4 1 0 0\n", 3, "Unsupported rule type!"},
        {"7 1 0 0\n", 1, "Unsupported rule type!"},
        {"1 x", 1, "Atom id expected!"},
        {"1 0 0 0\n", 1, "Atom out of bounds"},
        {"1 1073741825 0 0\n", 1, "Atom out of bounds"},
        {"1 1 1 0 -2\n", 1, "Atom out of bounds"},
        {"5 1 -1 0 0\n", 1, "Weightrule: Positive weight expected!"},
        {"5 1\n", 1, "Weightrule: Positive weight expected!"},
        {"3 0 0 0\n", 1, "Choicerule: To few heads"},
        {"6 1 0 0\n", 1, "Minimize rule: 0 expected!"},
        {"1 1 -1 0\n", 1, "Number of body literals expected!"},
        {"1 1 2 3\n", 1, "Illegal negative body size!"},
        {"1 1 1 -1 2\n", 1, "Illegal negative body size!"},
        {"2 1 1 0 -1 2\n", 1, "Constraint rule: Positive bound expected!"},
        {"5 1 2 2 0 2 3 1\n", 1, "Weight Rule: bad or missing weight!"},
        {"6 0 1 0 2 -1\n", 1, "Weight Rule: bad or missing weight!"},
        {"1 1 0 0 x\n", 1, "Illformed rule body!"},
        {"1 1 0 0", 1, "Illformed rule body!"},
        {"1 1 0 0\r\n", 1, "Illformed rule body!"},
        {"1 1 0 0\n0 1\n", 2, "Symbol table expected!"},
        {rules + "a b\n", 3, "Symbol Table: Atom id expected!"},
        {rules + "-1 a\n", 3, "Symbol Table: Atom id out of bounds!"},
        {rules + "1073741825 a\n", 3, "Symbol Table: Atom id out of bounds!"},
        {rules + "1 " + std::string(1024, 'n') + "\n", 3,
         "Symbol Table: Atom name too long or end of file!"},
        {rules + "1 a\r\n", 3, "Symbol Table: Carriage return before newline!"},
        {rules + "0 1\n", 3, "Compute Statement expected!"},
        {rules + "0\nB+ \n", 4, "B+ expected!"},
        {rules + "0\nB+\r\n", 4, "B+ expected!"},
        {rules + "0\nB-\n", 5, "B+ expected!"}, // found once the line is read
        {rules + "0\nB+\nx\n", 5, "Compute Statement: Atom id or 0 expected!"},
        {rules + "0\nB+\n-1\n", 5, "Compute Statement: Atom out of bounds"},
        {rules + "0\nB+\n1073741825\n", 5, "Compute Statement: Atom out of bounds"},
        {rules + "0\nB+\n1 2\n", 5, "Newline expected!"},
        {rules + "0\nB+\n0 1\n", 5, "B- expected!"},
        {rules + "0\nB+\n0\nB+\n", 7, "B- expected!"},
        {rules + "0\nB+\n0\nB-\n1\n0 1\n", 8, "Number of models expected!"},
        {rules + "0\nB+\n0\nB-\n0\n-1\n", 8, "Number of models expected!"},
        {rules + "0\nB+\n0\nB-\n0\n", 8, "Number of models expected!"},
        {std::string("1 1 0 0\n\0", 9), 2, "Unexpected NUL character!"},
    };
}

} // namespace lp

#endif
