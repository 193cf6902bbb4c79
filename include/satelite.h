#ifndef BRELT_SATELITE_H
#define BRELT_SATELITE_H

#include "solver_types.h"

namespace Brelt {

// Simplifies the static clauses of a problem before the search. While one is
// installed in the solver's strategies, every static clause goes to addClause;
// preprocess hands the surviving clauses back to the solver.
class SatPreprocessor {
public:
    enum State { progStart = 0, progIter = 1, progIterDone = 2, progDone = 3, progStopped = 4 };
    typedef void (*ProgressCallback)(State, uint32);

    SatPreprocessor() : solver(nullptr), progress(nullptr) {}
    SatPreprocessor(const SatPreprocessor&) = delete;
    SatPreprocessor& operator=(const SatPreprocessor&) = delete;
    virtual ~SatPreprocessor();
    virtual bool addClause(const LitVec& lits) = 0;
    virtual bool preprocess() = 0;
    virtual void extendModel(Assignment& a) = 0;
    virtual void clearModel() = 0;
    virtual bool hasSymModel() const = 0;
    virtual void setEnumerate(bool b) = 0;

    void setSolver(Solver* s) { solver = s; }
    void setProgressCallback(ProgressCallback cb) { progress = cb; }

protected:
    Solver* solver;
    ProgressCallback progress;
};

} // namespace Brelt

#endif
