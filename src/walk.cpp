// A local-search walk (ProbSAT) that proposes phases for the search.
//
// CDCL search on random and arithmetic satisfiable formulas gets stuck
// repairing one region of the assignment; stochastic local search moves the
// whole assignment at once and often gets close to a model fast. The walk
// runs at the walk steps of the rephase cycle (phases.cpp), from the current
// phases: it repeatedly picks a falsified clause at random and flips one of
// its variables, chosen with probability cb^-break, where break counts the
// clauses the flip would falsify and cb grows with the clause length. Its
// best assignment, the one falsifying fewest clauses, becomes the saved
// phases. The walk never assigns anything in the solver: its result is a hint
// for the signs of decisions, so it cannot make the search wrong.
//
// It reads the problem clauses: the binary and ternary ones in the watch
// lists and the Clause objects among the problem constraints. The learnt
// binary and ternary clauses share those lists; they follow from the problem,
// so they exclude no model and may stay. Post propagators (the unfounded-set
// check, the enumerator) are left out: the walk then searches the clausal
// part only, which is still a useful hint. Any other problem constraint (a
// weight or minimize constraint) makes the walk decline, since ignoring it
// would steer towards assignments it forbids. Variables fixed at level 0 are
// not flipped: clauses they satisfy are dropped, literals they falsify
// removed. The budget counts occurrence-list entries visited (ticks) per
// literal of the clause set; the working arrays are allocated once per walk.

#include "clause.h"
#include "heuristics.h"
#include "solver.h"

#include <algorithm>
#include <cmath>

namespace Brelt {

namespace {
// ProbSAT's base cb by clause length: 2.5 for 3-SAT, larger for longer clauses.
double breakBase(double averageLength) {
    const double bases[] = {2.0, 2.0, 2.0, 2.5, 2.85, 3.7, 5.1, 7.4};
    const uint32 n = sizeof(bases) / sizeof(bases[0]);
    uint32 len = static_cast<uint32>(averageLength + 0.5);
    return bases[len < n ? len : n - 1];
}

// A xorshift generator: the walk draws many numbers from a wide range.
struct Xorshift {
    uint32 state;
    uint32 next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// The clause set and state of one walk. Clause c holds the literals
// lits[start[c], start[c + 1]); occ[occStart[i], occStart[i + 1]) are the
// clauses holding the literal with index i. trueCount[c] counts the true
// literals of clause c; falsified lists the clauses with none, and
// where[c] is the position of c in falsified.
class Walker {
public:
    explicit Walker(const Solver& s) : s_(s) {
        start.push_back(0);
        value.resize(s.numVars() + 1, 0);
        for (Var v = 1; v <= s.numVars(); ++v) {
            ValueRep x = s.savedValue(v);
            if (x == value_free) x = s.isBody(v) ? value_true : value_false;
            if (fixed(v)) x = s.value(v);
            value[v] = x == value_true;
        }
    }
    bool fixed(Var v) const { return s_.value(v) != value_free && s_.level(v) == 0; }
    bool isTrue(Literal p) const { return value[p.var()] != p.sign(); }

    // A clause is given literal by literal, then closed by endClause.
    void addLiteral(Literal p) {
        if (satisfied) return;
        if (!fixed(p.var())) {
            lits.push_back(p);
        } else if (s_.isTrue(p)) {
            satisfied = true;
            lits.resize(start.back());
        }
    }
    void endClause() {
        if (lits.size() != start.back()) start.push_back(lits.size());
        satisfied = false;
    }

    // Builds the occurrence lists and the falsified clauses.
    void finish() {
        const uint32 numClauses = start.size() - 1;
        occStart.resize(2 * value.size() + 1, 0);
        for (Literal p : lits) ++occStart[p.index() + 1];
        for (uint32 i = 1; i < occStart.size(); ++i) occStart[i] += occStart[i - 1];
        occ.resize(lits.size());
        vek_lib::pod_vector<uint32> fill(occStart);
        trueCount.resize(numClauses, 0);
        where.resize(numClauses, 0);
        for (uint32 c = 0; c != numClauses; ++c) {
            for (uint32 j = start[c]; j != start[c + 1]; ++j) {
                occ[fill[lits[j].index()]++] = c;
                trueCount[c] += isTrue(lits[j]);
            }
            if (trueCount[c] == 0) addFalsified(c);
        }
    }

    // Walks until no clause is falsified, ticks reach limit or a stop is
    // requested (polled every 1024 flips: a walk over millions of clauses
    // may take seconds); best then holds the assignment that falsified
    // fewest clauses.
    uint32 run(uint64 limit, uint32 seed) {
        Xorshift rng{seed | 1u};
        uint32 maxLen = 0;
        for (uint32 c = 0; c + 1 < start.size(); ++c)
            maxLen = std::max(maxLen, start[c + 1] - start[c]);
        const double cb = breakBase(double(lits.size()) / double(std::max(1u, start.size() - 1)));
        const uint32 maxBreak = 64;
        vek_lib::pod_vector<double> weight(maxBreak + 1);
        for (uint32 b = 0; b <= maxBreak; ++b) weight[b] = std::pow(cb, -double(b));
        vek_lib::pod_vector<double> score(maxLen);
        best = value;
        pending.resize(value.size(), 0);
        uint32 fewest = falsified.size();
        for (uint32 flips = 1; !falsified.empty() && ticks < limit; ++flips) {
            if ((flips & 1023u) == 0 && s_.stopRequested()) break;
            const uint32 c = falsified[rng.next() % falsified.size()];
            double sum = 0.0;
            for (uint32 j = start[c]; j != start[c + 1]; ++j) {
                const uint32 b = breakCount(~lits[j]);
                score[j - start[c]] = weight[std::min(b, maxBreak)];
                sum += score[j - start[c]];
            }
            double r = sum * (double(rng.next()) / 4294967296.0);
            uint32 j = start[c];
            while (j + 1 != start[c + 1] && (r -= score[j - start[c]]) >= 0.0) ++j;
            flip(lits[j].var());
            if (falsified.size() < fewest) {
                fewest = falsified.size();
                for (Var v : changed) {
                    best[v] = value[v];
                    pending[v] = 0;
                }
                changed.clear();
            }
        }
        return fewest;
    }

    // Variables that occur in a clause of the walk.
    bool occurs(Var v) const {
        const uint32 i = posLit(v).index();
        return occStart[i] != occStart[i + 2];
    }

    vek_lib::pod_vector<uint8> best;
    uint64 ticks = 0;
    uint64 numLits() const { return lits.size(); }

private:
    // Clauses whose only true literal is p.
    uint32 breakCount(Literal p) {
        uint32 b = 0;
        const uint32 first = occStart[p.index()], last = occStart[p.index() + 1];
        for (uint32 i = first; i != last; ++i) b += trueCount[occ[i]] == 1;
        ticks += last - first + 1;
        return b;
    }
    void flip(Var v) {
        const Literal p = Literal(v, value[v] != 0); // becomes true
        value[v] = !value[v];
        if (!pending[v]) {
            pending[v] = 1;
            changed.push_back(v);
        }
        for (uint32 i = occStart[p.index()]; i != occStart[p.index() + 1]; ++i) {
            if (trueCount[occ[i]]++ == 0) removeFalsified(occ[i]);
        }
        for (uint32 i = occStart[(~p).index()]; i != occStart[(~p).index() + 1]; ++i) {
            if (--trueCount[occ[i]] == 0) addFalsified(occ[i]);
        }
        ticks += occStart[p.index() + 1] - occStart[p.index()] + occStart[(~p).index() + 1] -
                 occStart[(~p).index()];
    }
    void addFalsified(uint32 c) {
        where[c] = falsified.size();
        falsified.push_back(c);
    }
    void removeFalsified(uint32 c) {
        const uint32 last = falsified.back();
        falsified[where[c]] = last;
        where[last] = where[c];
        falsified.pop_back();
    }

    const Solver& s_;
    bool satisfied = false;             // the clause being added has a literal true at level 0
    vek_lib::pod_vector<uint8> value;   // 1 = true, per variable
    vek_lib::pod_vector<uint8> pending; // 1 = in changed
    VarVec changed;                     // flipped since best was last brought up to date
    LitVec lits;
    vek_lib::pod_vector<uint32> start;
    vek_lib::pod_vector<uint32> occStart;
    vek_lib::pod_vector<uint32> occ;
    vek_lib::pod_vector<uint32> trueCount;
    vek_lib::pod_vector<uint32> where;
    vek_lib::pod_vector<uint32> falsified;
};
} // namespace

bool Solver::walkPhases(uint32 effort, WalkResult& out, uint64 cap) {
    Walker w(*this);
    for (const Constraint* c : constraints) {
        const Clause* cl = dynamic_cast<const Clause*>(c);
        if (!cl) return false;
        for (uint32 i = 0; i != cl->size(); ++i) w.addLiteral((*cl)[i]);
        w.endClause();
    }
    // Each short clause sits in the list of the complement of each of its
    // literals; it is taken from the list of its smallest literal's complement.
    for (uint32 i = 2; i < watches.size(); ++i) {
        const Literal x = Literal(i >> 1, (i & 1) != 0);
        const Literal first = ~x;
        for (const Literal q : watches[i].binary()) {
            if (first < q) {
                w.addLiteral(first);
                w.addLiteral(q);
                w.endClause();
            }
        }
        for (const TernaryWatch& t : watches[i].ternary()) {
            if (first < t.first && first < t.second) {
                w.addLiteral(first);
                w.addLiteral(t.first);
                w.addLiteral(t.second);
                w.endClause();
            }
        }
    }
    w.finish();
    out.limit = std::min(w.numLits() * uint64(effort), cap);
    out.unsatisfied = w.run(out.limit, nextRand(randSeed_g) * 65537u + stats.walks);
    out.ticks = w.ticks;
    sizePhases();
    for (Var v = 1; v <= numVars(); ++v) {
        if (w.occurs(v)) assign.saved[v] = w.best[v] ? value_true : value_false;
    }
    return true;
}

} // namespace Brelt
