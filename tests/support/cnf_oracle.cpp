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
            cl.push_back(rng.next() & 1 ? v : -v);
        }
        f.push_back(cl);
    }
    return f;
}

Cnf pigeonhole(int pigeons, int holes) {
    auto var = [holes](int p, int h) { return p * holes + h + 1; };
    Cnf f;
    for (int p = 0; p != pigeons; ++p) {
        std::vector<int> cl;
        for (int h = 0; h != holes; ++h) cl.push_back(var(p, h));
        f.push_back(cl);
    }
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
            if (v < model.size() && model[v] == (l > 0)) sat = true;
        }
        if (!sat) return false;
    }
    return true;
}

std::vector<uint64_t> allModels(const Cnf& f, int vars) {
    std::vector<uint64_t> out;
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
        if (!cc.end()) return false;
    }
    return true;
}

std::vector<bool> modelOf(const Brelt::Solver& s) {
    std::vector<bool> m(s.numVars() + 1, false);
    for (Brelt::Var v = 1; v <= s.numVars(); ++v) m[v] = s.value(v) == Brelt::value_true;
    return m;
}

} // namespace oracle
