// The complete search (solve loop, restarts, deletion, Berkmin) against an
// independent DPLL on formulas too large for brute force.

#include "heuristics.h"
#include "solve_algorithms.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/model_log.h"

#include <gtest/gtest.h>

using namespace Brelt;

// Each formula is decided twice, by the DPLL oracle and by the solver under Berkmin, and the first
// disagreement ends the test. A reported model is also checked against the clauses.
TEST(SearchOracle, BerkminDecidesRandomAndStructuredFormulas) {
    oracle::Rng rng(60);
    std::vector<std::pair<oracle::Cnf, int>> formulas;
    for (int i = 0; i != 240; ++i) {
        const int vars = rng.range(20, 60);
        // Around the 3-SAT threshold, so that both answers occur.
        formulas.push_back(
            {oracle::randomCnf(rng, vars, vars * rng.range(38, 48) / 10, 3, 3), vars});
    }
    for (int i = 0; i != 40; ++i) {
        const int vars = rng.range(20, 40);
        formulas.push_back({oracle::randomCnf(rng, vars, vars * 3, 2, 6), vars});
    }
    // Six pigeons do not fit into five holes, so this one is unsatisfiable; five into five fit.
    formulas.push_back({oracle::pigeonhole(6, 5), 30});
    formulas.push_back({oracle::pigeonhole(5, 5), 25});
    int sat = 0, unsat = 0;
    for (size_t k = 0; k != formulas.size(); ++k) {
        const auto& [f, vars] = formulas[k];
        SCOPED_TRACE(oracle::toDimacs(f, vars));
        const bool expected = oracle::dpllSat(f, vars);
        Solver s;
        s.strategies.setHeuristic(new BreltBerkmin());
        // Parity and remainder by 3 together run through all six combinations in any six
        // consecutive formulas.
        s.strategies.randomWatches = k % 2 == 0;
        s.strategies.saveProgress = static_cast<int>(k % 3);
        SolveParams params;
        oracle::ModelLog capture(f);
        params.enumerator->setReport(&capture);
        params.restartBase = 16; // many restarts and deletions on small formulas
        params.problemSize = 60;
        bool ok = oracle::load(s, f, vars);
        params.enumerator->init(s, 1);
        ok = ok && s.endAddConstraints();
        if (ok) solve(s, params);
        // The result of solve is no substitute for the model count: it is false also when a model
        // follows by propagation alone. A formula refuted during loading never reaches solve and
        // counts as unsatisfiable.
        const bool found = ok && s.stats.models == 1;
        ASSERT_EQ(found, expected);
        if (found) {
            ++sat;
            EXPECT_TRUE(oracle::satisfies(f, capture.last));
        } else {
            ++unsat;
        }
    }
    // Of the 282 formulas, more than 60 must fall on each side, or the comparison would say little
    // about one answer.
    EXPECT_GT(sat, 60);
    EXPECT_GT(unsat, 60);
}
