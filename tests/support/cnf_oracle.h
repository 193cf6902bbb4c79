#ifndef CORVANE_TESTS_CNF_ORACLE_H
#define CORVANE_TESTS_CNF_ORACLE_H

// Independent helpers for the tests: random formulas with fixed seeds, a
// brute-force decision procedure and a model checker that share nothing
// with the solver.

#include <cstdint>
#include <string>
#include <vector>

namespace Brelt {
class Solver;
}

namespace oracle {

typedef std::vector<std::vector<int>> Cnf;

// Small deterministic generator (independent of the solver's own).
class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed * 2862933555777941757ull + 3037000493ull) {}
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % uint32_t(hi - lo + 1)); }

private:
    uint64_t state;
};

// Clauses of random widths in [minLen, maxLen] over vars variables; may
// contain duplicate literals and tautologies.
Cnf randomCnf(Rng& rng, int vars, int clauses, int minLen, int maxLen);
// Pigeonhole: pigeons into holes (unsatisfiable when pigeons > holes).
Cnf pigeonhole(int pigeons, int holes);
bool satisfies(const Cnf& f, const std::vector<bool>& model); // model[v] for v = 1..n
// model[v] as a bit mask: bit v-1 = variable v.
uint64_t maskOf(const std::vector<bool>& model);
// Satisfiability by trying every assignment (vars <= 20), with bit masks.
bool bruteForceSat(const Cnf& f, int vars);
// Plain recursive DPLL with unit propagation: decides formulas that are too
// large for allModels (some 60 variables of random 3-SAT).
bool dpllSat(const Cnf& f, int vars);
// All models over variables 1..vars, each as a bit mask (bit v-1 = variable v).
std::vector<uint64_t> allModels(const Cnf& f, int vars);
std::string toDimacs(const Cnf& f, int vars);

// Adds variables 1..vars and the clauses to a fresh solver; false if a
// clause is already conflicting at the top level.
bool load(Brelt::Solver& s, const Cnf& f, int vars);
// The solver's current total assignment as model[v].
std::vector<bool> modelOf(const Brelt::Solver& s);

} // namespace oracle

#endif
