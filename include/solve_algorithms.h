#ifndef BRELT_SOLVE_ALGORITHMS_H
#define BRELT_SOLVE_ALGORITHMS_H

// The solve loop: the enumerator through which models leave the search, the
// solve parameters, the restart sequences, and solve itself.

#include "constraint.h"

namespace Brelt {

class MinimizeConstraint;

// The policy of what happens after a model: stop, count, report, exclude it
// and continue. Concrete enumerators supply the exclusion step (backtrack).
// With a minimize constraint every model becomes its new optimum, and the
// search continues from the level below which a better (or, enumerating all
// optima, an equally good) model can still be found.
class Enumerator : public Constraint {
public:
    // Receives every model and the final outcome.
    class Report {
    public:
        Report() = default;
        Report(const Report&) = delete;
        Report& operator=(const Report&) = delete;
        virtual ~Report();
        virtual void reportModel(const Solver& s, const Enumerator& e) = 0;
        // complete: no further model exists.
        virtual void reportSolution(const Solver& s, const Enumerator& e, bool complete) = 0;
    };

    explicit Enumerator(Report* r = nullptr);

    PropResult propagate(const Literal& p, uint32& data, Solver& s) override;
    void reason(const Literal& p, LitVec& out) override;
    Constraint_t::Type type() const override;

    virtual void doInit(Solver& s) = 0;
    // Excludes the current model; false if no further model can exist.
    virtual bool backtrack(Solver& s) = 0;
    virtual void updateModel(Solver& s);
    virtual bool ignoreSymmetric() const;
    virtual void terminateSearch(Solver& s);

    void setReport(Report* r) { report = r; }
    void setMinimize(MinimizeConstraint* m) { mini = m; }
    void setRestartOnModel(bool b) { restartOnModel = b; }
    // In plain optimization: after each model, go back to the root level
    // instead of backtracking from the model, keep restarting, and keep the
    // model as the solver's phases (Solver::keepModelPhases); the minimize
    // constraint makes the first decision, as after a restart on model.
    void setModelPhases(bool b) { modelPhases = b; }
    MinimizeConstraint* minimize() const { return mini; }
    uint64 remainingModels() const { return numModels; }

    void init(Solver& s, uint64 numModels);
    bool onModel(Solver& s);
    bool backtrackFromModel(Solver& s);
    // restarted: the search is back at the root level after the model.
    bool continueFromModel(Solver& s, bool restarted = false);
    // With model phases in plain optimization, the step that replaces
    // backtrack: back to the root level with the model as the phases; false
    // (nothing done) otherwise.
    bool guideByModel(Solver& s);
    // terminateSearch, then the final outcome to the report; returns complete.
    bool endSearch(Solver& s, bool complete);

protected:
    ~Enumerator() override;

    uint64 numModels; // models still wanted; 0 = unlimited
    Report* report;
    MinimizeConstraint* mini;
    uint32 activeLevel; // the level from which the search continues after a model
    bool restartOnModel;
    bool modelPhases;
};

// Stops after the first model.
class NullEnum : public Enumerator {
public:
    explicit NullEnum(Report* r = nullptr) : Enumerator(r) {}
    void doInit(Solver&) override {}
    bool backtrack(Solver&) override { return false; }
};

// Parameters of the solve loop: restarts, deletion schedule, randomization.
struct SolveParams {
    SolveParams();
    ~SolveParams();
    SolveParams(const SolveParams&) = delete;
    SolveParams& operator=(const SolveParams&) = delete;

    void setEnumerator(Enumerator* e); // takes ownership, destroys the old one
    // Initial size of the learnt-nogood database.
    double computeReduceBase(const Solver& s) const;

    double restartInc;   // growth factor; 0.0 selects Luby
    uint32 restartBase;  // base interval in conflicts; 0 disables restarts
    uint32 restartOuter; // outer bound of the inner-outer sequence; 0 = none
    int lowFunction;     // reaction to a low average conflict level (0..3)
    float aclFactor;
    int precycle;
    bool localRestarts;
    bool boundedRestarts;
    bool resetRestarts;
    double reduceBase;
    double reduceInc;
    double reduceMaxF;
    uint32 problemSize;
    bool reduceOnRestart;
    bool estimate;
    bool noDeletion;
    double randFreq;
    Enumerator* enumerator; // owned
    uint32 randRuns;
    uint32 randConflicts;
    uint32 shuffleFirst;
    uint32 shuffleNext;
};

// Runs restart intervals until the enumerator is satisfied, the search space
// is exhausted or an interruption is requested. True if the search stopped
// while models may remain.
bool solve(Solver& s, const SolveParams& p);
// The same under assumptions; the solver's root level protects them. When
// the search finds no model under them, failed (if given) receives a subset
// of the assumptions under which the problem has no model either: those the
// final conflict rests on (none if the problem itself has no model).
bool solve(Solver& s, const LitVec& assumptions, const SolveParams& p, LitVec* failed = nullptr);

} // namespace Brelt

#endif
