#ifndef CORVANE_TESTS_DIMACS_CASES_H
#define CORVANE_TESTS_DIMACS_CASES_H

// Malformed DIMACS texts with the line and message of their read error,
// shared by the reader's unit test and the compressed-input test.

#include "support/lparse_cases.h"

#include <string>
#include <vector>

namespace dimacs {

using lp::ErrorCase;

inline std::vector<ErrorCase> dimacsErrorCases() {
    const char* const cnfFormat = "'cnf'-format expected!";
    const char* const badParams = "Bad parameters in the problem line!";
    const char* const badClause = "Bad parameter in clause!";
    const char* const noProblem = "Unrecognized format - missing problem line!";
    const char* const badVar =
        "Unrecognized format - variables must be numbered from 1 up to $VARS!";
    const char* const multiple = "Multiple problem lines!";
    const char* const nul = "Unexpected NUL character!";
    return {
        {"p  cnf 3 1\n", 1, cnfFormat},
        {"p\ncnf 3 1\n", 1, cnfFormat},
        {"p cnf 3\n1 0\n", 1, badParams},
        {"p cnf\n", 1, badParams},
        {"c comment\n1 0\n", 2, noProblem},
        {"p cnf 3 1\n1 4 0\n", 2, badVar},
        {"p cnf 3 1\n1 -4 0\n", 2, badVar},
        {"p cnf 3 1\n1 c 0\n", 2, badClause},
        {"p cnf 3 1\n% 1 0\n", 2, badClause},
        {"p cnf 3 1\n\n1 x 0\n", 3, badClause},
        {"p cnf 3 1\n1 2\n", 3, badClause}, // not terminated by 0
        // A carriage return is white space only before a newline.
        {"p cnf 2 1\r\n1\r 0\r\n", 2, badClause},
        {"p cnf 2 1\r\n1 0\r", 2, badClause},
        {"\n\r p cnf 2 1\n", 2, noProblem},
        // Numbers beyond 32 bits would wrap to valid values.
        {"p cnf 3 1\n1 -2 4294967297 0\n", 2, badClause},
        {"p cnf 4294967299 1\n1 0\n", 1, badParams},
        {"p cnf 3 4294967297\n1 0\n", 1, badParams},
        {"p cnf 3 1\n-2147483648 0\n", 2, badVar},
        // Counts out of range.
        {"p cnf -1 0\n", 1, badParams},
        {"p cnf 3 -1\n", 1, badParams},
        {"p cnf 1073741824 1\n", 1, badParams}, // more variables than a literal can name
        {"p cnf 3 1\np cnf 3 1\n", 2, multiple},
        {"p cnf 3 1\n1 0\n\np cnf 4 1\n", 4, multiple},
        {std::string("p cnf 3 1\n1 \0 2 0\n", 18), 2, nul},
        {std::string("c a\0b\np cnf 1 0\n", 16), 1, nul},
    };
}

} // namespace dimacs

#endif
