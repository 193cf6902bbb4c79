// Checks a DRAT proof (binary or text) of a DIMACS CNF file with the tests'
// checker: drat_check <cnf> <proof>. Prints "VERIFIED" and exits 0 if the
// proof refutes the formula, else prints the reason and exits 1.

#include "support/drat_checker.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {
bool slurp(const char* name, std::string& out) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}
} // namespace

int main(int argc, char** argv) {
    std::string cnf, proof;
    if (argc != 3 || !slurp(argv[1], cnf) || !slurp(argv[2], proof)) {
        std::cerr << "usage: drat_check <cnf> <proof>\n";
        return 2;
    }
    const std::string err = oracle::checkDrat(cnf, proof);
    std::cout << (err.empty() ? "VERIFIED" : "NOT VERIFIED: " + err) << "\n";
    return err.empty() ? 0 : 1;
}
