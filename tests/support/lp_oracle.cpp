#include "support/lp_oracle.h"

#include <sstream>

namespace lp {

namespace {

bool holds(int lit, uint32_t m) {
    const bool in = (m >> (std::abs(lit) - 1)) & 1u;
    return lit > 0 ? in : !in;
}

// The least model of the reduct of p with respect to m: negative literals
// are evaluated in m, positive ones by the fixpoint.
uint32_t leastModelOfReduct(const Program& p, uint32_t m) {
    uint32_t lm = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (const Rule& r : p.rules) {
            long long sum = 0, need = 0;
            bool all = true;
            for (size_t i = 0; i != r.body.size(); ++i) {
                const int l = r.body[i];
                const long long w = r.type == 5 ? r.weights[i] : 1;
                const bool t = l > 0 ? holds(l, lm) : holds(l, m);
                all = all && t;
                if (t) sum += w;
            }
            if (r.type == 1 || r.type == 3) {
                need = 0;
                if (!all) continue;
            } else {
                need = r.bound;
                if (sum < need) continue;
            }
            for (int h : r.heads) {
                const uint32_t bit = 1u << (h - 1);
                // A choice rule derives only the heads that m chooses.
                if (r.type == 3 && (m & bit) == 0) continue;
                if ((lm & bit) == 0) {
                    lm |= bit;
                    changed = true;
                }
            }
        }
    }
    return lm;
}

} // namespace

std::string toLparse(const Program& p) {
    std::ostringstream out;
    for (const Rule& r : p.rules) {
        std::vector<int> neg, pos;
        std::vector<int> negW, posW;
        for (size_t i = 0; i != r.body.size(); ++i) {
            const int w = r.type == 5 ? r.weights[i] : 1;
            if (r.body[i] < 0) {
                neg.push_back(-r.body[i]);
                negW.push_back(w);
            } else {
                pos.push_back(r.body[i]);
                posW.push_back(w);
            }
        }
        out << r.type;
        if (r.type == 3) {
            out << ' ' << r.heads.size();
            for (int h : r.heads) out << ' ' << h;
        } else {
            out << ' ' << r.heads[0];
        }
        if (r.type == 5) out << ' ' << r.bound;
        out << ' ' << r.body.size() << ' ' << neg.size();
        if (r.type == 2) out << ' ' << r.bound;
        for (int a : neg) out << ' ' << a;
        for (int a : pos) out << ' ' << a;
        if (r.type == 5) {
            for (int w : negW) out << ' ' << w;
            for (int w : posW) out << ' ' << w;
        }
        out << '\n';
    }
    out << "0\n";
    for (int a = 1; a <= p.atoms; ++a) out << a << " a" << a << '\n';
    out << "0\nB+\n";
    for (int c : p.compute) {
        if (c > 0) out << c << '\n';
    }
    out << "0\nB-\n";
    for (int c : p.compute) {
        if (c < 0) out << -c << '\n';
    }
    out << "0\n1\n";
    return out.str();
}

std::vector<uint32_t> answerSets(const Program& p) {
    std::vector<uint32_t> out;
    for (uint32_t m = 0; m != (1u << p.atoms); ++m) {
        bool ok = true;
        for (int c : p.compute) ok = ok && holds(c, m);
        if (ok && leastModelOfReduct(p, m) == m) out.push_back(m);
    }
    return out;
}

Program randomProgram(oracle::Rng& rng, int atoms, int rules) {
    Program p;
    p.atoms = atoms;
    const auto randomLit = [&] {
        const int a = rng.range(1, atoms);
        return rng.range(0, 2) == 0 ? -a : a;
    };
    for (int i = 0; i != rules; ++i) {
        Rule r;
        const int kind = rng.range(0, 9);
        r.type = kind < 5 ? 1 : kind < 7 ? 3 : kind < 8 ? 2 : 5;
        const int heads = r.type == 3 ? rng.range(1, 3) : 1;
        for (int h = 0; h != heads; ++h) r.heads.push_back(rng.range(1, atoms));
        const int size = rng.range(0, r.type == 1 || r.type == 3 ? 3 : 4);
        for (int k = 0; k != size; ++k) {
            r.body.push_back(randomLit());
            r.weights.push_back(rng.range(0, 3));
        }
        r.bound = rng.range(0, size + 1);
        p.rules.push_back(r);
    }
    if (rng.range(0, 3) == 0) p.compute.push_back(randomLit());
    return p;
}

} // namespace lp
