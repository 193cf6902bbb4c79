#ifndef CORVANE_TESTS_MODEL_LOG_H
#define CORVANE_TESTS_MODEL_LOG_H

// The report that collects the models of an enumeration in the tests.

#include "solve_algorithms.h"
#include "solver.h"
#include "support/cnf_oracle.h"

#include <vector>

namespace oracle {

// The report of an enumerator in the tests: collects every model as a mask
// (the search undoes the assignment before solve returns), counts those that
// violate the formula and keeps the final outcome.
class ModelLog : public Brelt::Enumerator::Report {
public:
    explicit ModelLog(const Cnf& a_f) : f(a_f) {}
    void reportModel(const Brelt::Solver& s, const Brelt::Enumerator&) override {
        last = modelOf(s);
        if (!satisfies(f, last)) ++nonModels;
        models.push_back(maskOf(last));
    }
    void reportSolution(const Brelt::Solver&, const Brelt::Enumerator&, bool isComplete) override {
        complete = isComplete;
    }
    const Cnf& f;
    std::vector<uint64_t> models;
    std::vector<bool> last; // the latest model, model[v] for v = 1..n
    int nonModels = 0;
    bool complete = false;
};

} // namespace oracle

#endif
