/*
 * Builds two tables of OPB texts that a reader has to refuse, one of malformed texts and one whose
 * numbers are too large. An entry pairs the text with the 1-based line and the message expected
 * for it. Most texts are a shared prefix plus a short faulty tail, so the expected line is counted
 * from the lines the prefix already holds: a line added to a prefix shifts the numbers of the
 * entries built on it. The two functions share no state, and each call returns a new vector.
 */
#ifndef CORVANE_TESTS_OPB_CASES_H
#define CORVANE_TESTS_OPB_CASES_H

// Malformed OPB texts with the line and message of their read error, and
// well-formed ones whose numbers are beyond 63 bits, shared by the reader's
// unit test and the end-to-end test.

#include "support/lparse_cases.h"

#include <string>
#include <vector>

namespace opb {

using lp::ErrorCase;

// The entries run roughly in reading order: the problem line, then line ends and blank lines,
// product terms, terms, relations and right-hand sides. Many texts stop short of the two
// constraints the header announces, because the error expected is the first one met, not a wrong
// count.
inline std::vector<ErrorCase> opbErrorCases() {
    // Three variables make x4 the first identifier out of bounds, while x0 and x-1 fail as not
    // strictly positive.
    const std::string head = "* #variable= 3 #constraint= 2\n";                // line 1
    const std::string oneLine = head + "+1 x1 >= 1 ;\n";                       // lines 1 and 2
    const std::string crlf = "* #variable= 3 #constraint= 2\r\n* comment\r\n"; // lines 1 and 2
    // Product terms are accepted only with "#product=" on the problem line, so faults inside a
    // product need this header; under head the second literal would be refused first.
    const std::string products = "* #variable= 3 #constraint= 2 #product= 1 sizeproduct= 2\n";
    return {
        {"*  #variable= 2 #constraint= 1\n", 1, "Missing problem line \"* #variable=\""},
        {"* #variables= 2 #constraint= 1\n", 1, "Missing problem line \"* #variable=\""},
        {"* #variable= x #constraint= 1\n", 1, "Number of vars expected\n"},
        {"* #variable=\n2 #constraint= 1\n", 1, "Number of vars expected\n"},
        {"* #variable= -1 #constraint= 0\n", 1, "Number of vars out of range\n"},
        {"* #variable= 1073741824 #constraint= 0\n", 1, "Number of vars out of range\n"},
        {"* #variable= 99999999999999999999 #constraint= 0\n", 1, "Number of vars out of range\n"},
        {"* #variable= 2\n+1 x1 >= 1 ;\n", 1, "Bad problem line. Missing \"#constraint=\""},
        {"* #variable= 2 #constraints= 1\n", 1, "Bad problem line. Missing \"#constraint=\""},
        {"* #variable= 2 #constraint=\n", 1, "Number of constraints expected\n"},
        {"* #variable= 2 #constraint= -1\n", 1, "Number of constraints expected\n"},
        {"* #variable= 2 #constraint= 1 x\n", 1, "Unrecognized characters in problem line\n"},
        {"* #variable= 2 #constraint= 1 #equal=\n", 1, "Unrecognized characters in problem line\n"},
        {"* #variable= 2 #constraint= 1 #= 4\n", 1, "Unrecognized characters in problem line\n"},
        {"* #variable= 2 #constraint= 1 intsize 4\n", 1,
         "Unrecognized characters in problem line\n"},
        {"* #variable= 2 #constraint= 1\r", 1, "Unrecognized characters in problem line\n"},
        {"* #variable= 2 #constraint= 1\r+1 x1 >= 1 ;\n", 1,
         "Unrecognized characters in problem line\n"},
        {"* #variable= 2 #constraint= 1 #product=\r\n", 1,
         "Unrecognized characters in problem line\n"},
        {head + "\n+1 x1 >= 1 ;\n", 2, "Coefficient expected\n"},
        {head + "* comment\n\n+1 x1 >= 1 ;\n", 3, "Coefficient expected\n"},
        {head + "+1 x1 >= 1 ;\r+1 x2 >= 1 ;\n", 2, "Coefficient expected\n"},
        {head + "min: +1 x1 ;\r", 2, "Coefficient expected\n"},
        {head + "+1 x1 +1 x2\r\n>= 1 ;\n", 2, "Coefficient expected\n"},
        {crlf + "\r\n+1 x1 >= 1 ;\r\n", 3, "Coefficient expected\n"},
        {crlf + "+1 x1 >= 1 ;\r\n\r\n+1 x4 >= 1 ;\r\n", 5, "Identifier out of bounds\n"},
        {crlf + "min: +1 x1 ;\r\n+1 x1 >= 1\r\n", 4, "Semicolon missing after constraint\n"},
        {head + "+1 x1 x2 >= 1 ;\n", 2, "Product term without \"#product=\" on the problem line\n"},
        {head + "min: +1 ~x1 ~x2 ;\n", 2,
         "Product term without \"#product=\" on the problem line\n"},
        {products + "+1 x1 x4 >= 1 ;\n", 2, "Identifier out of bounds\n"},
        {products + "min: -1 x1 ~x0 ;\n", 2, "Identifier must be strictly positive\n"},
        {products + "+1 x1 ~ >= 1 ;\n", 2, "Identifier expected\n"},
        {products + "+1 x1 x2 x >= 1 ;\n", 2, "Identifier expected\n"},
        // A problem with products is read to its end before any constraint
        // is added: an unsatisfiable constraint does not stop the reading.
        {products + "+1 x1 >= 2 ;\n+1 x1 x2 >= 1\n", 3, "Semicolon missing after constraint\n"},
        {head + "+1 x1 +1\n x2 >= 1 ;\n", 2, "Identifier expected\n"},
        {head + "+1 x1 +1 x2\n>= 1 ;\n", 2, "Coefficient expected\n"},
        {head + "+1 x1 +1 x2", 2, "Coefficient expected\n"},
        {head + "max: +1 x1 ;\n", 2, "Coefficient expected\n"},
        {head + "mi", 2, "Coefficient expected\n"},
        {head + "min: +1 x1", 2, "Coefficient expected\n"},
        {head + "min: +1 x1 >= 1 ;\n", 2, "Coefficient expected\n"},
        {oneLine + "min: +1 x1 ;\n", 3, "Coefficient expected\n"},
        {head + "+1 y1 >= 1 ;\n", 2, "Identifier expected\n"},
        {head + "+1 x >= 1 ;\n", 2, "Identifier expected\n"},
        {head + "+1 ~ >= 1 ;\n", 2, "Identifier expected\n"},
        {head + "+1 x0 >= 1 ;\n", 2, "Identifier must be strictly positive\n"},
        {head + "+1 x-1 >= 1 ;\n", 2, "Identifier must be strictly positive\n"},
        {head + "+1 x4 >= 1 ;\n", 2, "Identifier out of bounds\n"},
        {head + "+1 x99999999999999999999 >= 1 ;\n", 2, "Identifier out of bounds\n"},
        {oneLine + "+1 x1 > 1 ;\n", 3, "Relational operator expected\n"},
        {oneLine + "+1 x1 < 1 ;\n", 3, "Relational operator expected\n"},
        {oneLine + "+1 x1 <> 1 ;\n", 3, "Relational operator expected\n"},
        {oneLine + "+1 x1 != 1 ;\n", 3, "Relational operator expected\n"},
        {products + "+1 x1 x2 =< 1 ;\n", 2, "Missing coefficient on rhs of constraint\n"},
        {oneLine + "+1 x1 ;\n", 4, "Relational operator expected\n"},
        {oneLine + "+1 x1 +1 x2 >= 1 ;;\n+1 x1 >= 1 ;\n", 4, "Relational operator expected\n"},
        {oneLine + "+1 x1 ;\n\n  \n+1 x1 >= 1 ;\n", 6, "Relational operator expected\n"},
        {oneLine + "+1 x1 == 1 ;\n", 3, "Missing coefficient on rhs of constraint\n"},
        {oneLine + "+1 x1 >= ;\n", 3, "Missing coefficient on rhs of constraint\n"},
        {oneLine + "+1 x1 >=\n1 ;\n", 3, "Missing coefficient on rhs of constraint\n"},
        {oneLine + "+1 x1 >= 1\n", 3, "Semicolon missing after constraint\n"},
        {oneLine + "+1 x1 >= 1", 3, "Semicolon missing after constraint\n"},
        {oneLine + "+1 x1 >= 1 x ;\n", 3, "Semicolon missing after constraint\n"},
        {oneLine + "* comment\n+1 x2 >= 1.5 ;\n", 4, "Semicolon missing after constraint\n"},
        {oneLine + std::string("+1 x1 >= \0 1 ;\n", 15), 3, "Unexpected NUL character!"},
    };
}

// Numbers of more than 63 bits, and sums that need more: the stored bound
// is the right-hand side plus the magnitudes of the negative coefficients,
// an equality or an upper bound needs that bound + 1, and the magnitudes of one sum (the
// objective's too) must add up inside 63 bits.
inline std::vector<ErrorCase> opbUnsupportedCases() {
    const std::string head = "* #variable= 3 #constraint= 2\n";
    // For single numbers that are too large on their own. The limit is 2^63 - 1 =
    // 9223372036854775807, and it applies to the magnitude: the coefficient -9223372036854775808
    // is refused although an int64_t could hold it.
    const char* number = "Number beyond 63 bits is not supported\n";
    // For numbers that fit one by one while a value computed from them does not. With -1 x1 >=
    // 2^63 - 1 the stored bound would be 2^63 - 1 + 1 = 2^63. With -1 x1 = 2^63 - 2 the bound
    // still fits, but the extra 1 that an equality needs takes it to 2^63.
    const char* sum = "Sum of coefficients beyond 63 bits is not supported\n";
    // The sum entries sit exactly one past the limit, so an off-by-one in the check shows up:
    // 4611686018427387904 is 2^62, and two such magnitudes add up to 2^63 whatever their signs.
    return {
        {head + "+9223372036854775808 x1 >= 1 ;\n", 2, number},
        {head + "-9223372036854775808 x1 >= -1 ;\n", 2, number},
        {head + "+1 x1 >= 9223372036854775808 ;\n", 2, number},
        {head + "+1 x1 >= -9223372036854775809 ;\n", 2, number},
        {head + "min: +12345678901234567890 x1 ;\n", 2, number},
        {head + "+1 x1 >= 1 ;\n+99999999999999999999999999 x2 >= 1 ;\n", 3, number},
        {head + "+9223372036854775807 x1 +1 x2 >= 1 ;\n", 2, sum},
        {head + "+4611686018427387904 x1 -4611686018427387904 x2 >= 0 ;\n", 2, sum},
        {head + "-1 x1 >= 9223372036854775807 ;\n", 2, sum},
        {head + "-4611686018427387904 x1 >= 4611686018427387904 ;\n", 2, sum},
        {head + "+1 x1 = 9223372036854775807 ;\n", 2, sum},
        {head + "-1 x1 = 9223372036854775806 ;\n", 2, sum},
        {head + "+1 x1 <= 9223372036854775807 ;\n", 2, sum},
        {head + "-1 x1 <= 9223372036854775806 ;\n", 2, sum},
        {head + "min: +4611686018427387904 x1 +4611686018427387904 x2 ;\n", 2, sum},
        {head + "min: -9223372036854775807 x1 -1 ~x2 ;\n", 2, sum},
    };
}

} // namespace opb

#endif
