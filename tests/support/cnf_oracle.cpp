// The independent CNF helpers: random formulas, pigeonhole formulas, brute
// force and a plain DPLL, DIMACS text, and loading a formula into a solver.

#include "support/cnf_oracle.h"

#include "clause.h"
#include "solver.h"

#include <cstdlib>

namespace oracle {

Cnf randomCnf(Rng& rng, int vars, int clauses, int minLen, int maxLen) {
    Cnf f;
    for (int c = 0; c != clauses; ++c) {
        std::vector<int> cl;
        int len = rng.range(minLen, maxLen);
        for (int i = 0; i != len; ++i) {
            int v = rng.range(1, vars);
            // The low bit of a second draw picks the sign. The order of draws is part of the
            // result: changing it gives other formulas for the same seed.
            cl.push_back(rng.next() & 1 ? v : -v);
        }
        f.push_back(cl);
    }
    return f;
}

Cnf pigeonhole(int pigeons, int holes) {
    // Numbers the pairs row by row from 1: with 3 holes, pigeon 1 in hole 2 is 1 * 3 + 2 + 1 = 6.
    auto var = [holes](int p, int h) { return p * holes + h + 1; };
    Cnf f;
    for (int p = 0; p != pigeons; ++p) {
        std::vector<int> cl;
        for (int h = 0; h != holes; ++h) cl.push_back(var(p, h));
        f.push_back(cl);
    }
    // The clauses above give each pigeon a hole; these forbid two pigeons in one. For 3 pigeons
    // and 2 holes that makes 3 + 2 * 3 = 9 clauses.
    for (int h = 0; h != holes; ++h) {
        for (int p = 0; p != pigeons; ++p) {
            for (int q = p + 1; q != pigeons; ++q) f.push_back({-var(p, h), -var(q, h)});
        }
    }
    return f;
}

bool satisfies(const Cnf& f, const std::vector<bool>& model) {
    for (const auto& cl : f) {
        bool sat = false;
        for (int l : cl) {
            size_t v = static_cast<size_t>(std::abs(l));
            // A variable outside the model satisfies no literal of either sign, and an empty
            // clause fails.
            if (v < model.size() && model[v] == (l > 0)) sat = true;
        }
        if (!sat) return false;
    }
    return true;
}

bool bruteForceSat(const Cnf& f, int vars) {
    std::vector<std::pair<uint32_t, uint32_t>> masks; // positive, negative variables
    for (const auto& c : f) {
        uint32_t pos = 0, neg = 0;
        // Duplicate literals merge into one bit. A tautology sets its variable in both masks, so
        // no assignment can falsify it below.
        for (int x : c) (x > 0 ? pos : neg) |= 1u << (std::abs(x) - 1);
        masks.push_back({pos, neg});
    }
    // The shift is on 32 bits, so vars must stay below 32.
    for (uint32_t a = 0; a != (1u << vars); ++a) {
        bool ok = true;
        for (auto [pos, neg] : masks) {
            // The clause is false when none of its positive variables is true and none of its
            // negative ones is false. For {1, -3}, pos is 1 and neg is 4, and a = 4 falsifies it.
            if ((a & pos) == 0 && (~a & neg) == 0) {
                ok = false;
                break;
            }
        }
        if (ok) return true;
    }
    return false;
}

uint64_t maskOf(const std::vector<bool>& model) {
    uint64_t x = 0;
    // Index 0 is unused, so model[1] becomes bit 0; the mask has room for 64 variables.
    for (size_t v = 1; v < model.size(); ++v) x |= uint64_t(model[v]) << (v - 1);
    return x;
}

namespace {
// val[v]: 0 free, 1 true, -1 false.
bool dpll(const Cnf& f, std::vector<int>& val) {
    // Variables set by propagation in this call, to be freed on failure: a call that returns false
    // leaves val as it found it, one that returns true leaves the model in it.
    std::vector<int> assigned;
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& cl : f) {
            int freeLit = 0, numFree = 0;
            bool sat = false;
            for (int l : cl) {
                // The literal's own value: variable 3 false (-1) makes the literal -3 true (1).
                int x = val[std::abs(l)] * (l > 0 ? 1 : -1);
                if (x > 0) {
                    sat = true;
                    break;
                }
                if (x == 0) {
                    // Counts occurrences, not variables: a free clause {2, 2} counts 2 and is not
                    // propagated. Branching on 2 settles it later, so the answer stays right.
                    ++numFree;
                    freeLit = l;
                }
            }
            if (sat) continue;
            // Also catches an empty clause, in the first pass.
            if (numFree == 0) {
                for (int v : assigned) val[v] = 0;
                return false;
            }
            if (numFree == 1) {
                val[std::abs(freeLit)] = freeLit > 0 ? 1 : -1;
                assigned.push_back(std::abs(freeLit));
                changed = true;
            }
        }
    }
    size_t branch = 0;
    for (size_t v = 1; v < val.size() && !branch; ++v) {
        if (val[v] == 0) branch = v;
    }
    // 0 can stand for "none" because variables start at 1. With nothing free and a last pass
    // without conflict, each clause holds a true literal.
    if (!branch) return true;
    for (int sign : {1, -1}) {
        val[branch] = sign;
        // After a failure the recursive call has undone its own assignments, so the second sign
        // starts from the same state as the first.
        if (dpll(f, val)) return true;
    }
    val[branch] = 0;
    for (int v : assigned) val[v] = 0;
    return false;
}
} // namespace

bool dpllSat(const Cnf& f, int vars) {
    std::vector<int> val(static_cast<size_t>(vars) + 1, 0);
    return dpll(f, val);
}

std::vector<uint64_t> allModels(const Cnf& f, int vars) {
    std::vector<uint64_t> out;
    // Counting upwards gives the masks in increasing order; vars must be below 64.
    for (uint64_t m = 0; m != (uint64_t(1) << vars); ++m) {
        bool ok = true;
        for (const auto& cl : f) {
            bool sat = false;
            for (int l : cl) {
                bool val = (m >> (std::abs(l) - 1)) & 1;
                if (val == (l > 0)) {
                    sat = true;
                    break;
                }
            }
            if (!sat) {
                ok = false;
                break;
            }
        }
        if (ok) out.push_back(m);
    }
    return out;
}

std::string toDimacs(const Cnf& f, int vars) {
    std::string s = "p cnf " + std::to_string(vars) + " " + std::to_string(f.size()) + "\n";
    for (const auto& cl : f) {
        for (int l : cl) s += std::to_string(l) + " ";
        s += "0\n";
    }
    return s;
}

bool load(Brelt::Solver& s, const Cnf& f, int vars) {
    using namespace Brelt;
    for (int v = 0; v != vars; ++v) s.addVar(Var_t::atomVar);
    s.startAddConstraints();
    ClauseCreator cc(&s);
    for (const auto& cl : f) {
        cc.start();
        for (int l : cl) cc.add(Literal(static_cast<Var>(std::abs(l)), l < 0));
        cc.simplify();
        // Stops at the first clause that fails and leaves the later ones out. On success the
        // caller still has to call endAddConstraints.
        if (!cc.end()) return false;
    }
    return true;
}

std::vector<bool> modelOf(const Brelt::Solver& s) {
    std::vector<bool> m(s.numVars() + 1, false);
    // A variable that is still free reads as false, so the result is a model only for a total
    // assignment.
    for (Brelt::Var v = 1; v <= s.numVars(); ++v) m[v] = s.value(v) == Brelt::value_true;
    return m;
}

} // namespace oracle
