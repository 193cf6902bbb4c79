#ifndef CORVANE_TESTS_LPARSE_PROGRAMS_H
#define CORVANE_TESTS_LPARSE_PROGRAMS_H

// Generated logic programs in the lparse format for end-to-end runs.

#include <string>

namespace lp {

// {a2, ..., a(n+1)}.: 2^n answer sets, all atoms named.
inline std::string choiceProgram(int n) {
    std::string text = "3 " + std::to_string(n);
    for (int a = 2; a <= n + 1; ++a) text += " " + std::to_string(a);
    text += " 0 0\n0\n";
    for (int a = 2; a <= n + 1; ++a) text += std::to_string(a) + " a" + std::to_string(a) + "\n";
    return text + "0\nB+\n0\nB-\n0\n1\n";
}

} // namespace lp

#endif
