#ifndef BRELT_MODEL_ENUMERATORS_H
#define BRELT_MODEL_ENUMERATORS_H

// Enumerators of several models, with and without projection.

#include "clause.h"
#include "solve_algorithms.h"

namespace Brelt {

// Enumerates several models. After each model the search is forced into a
// part of the search space that cannot yield the same model again.
//
// With projection, models are distinguished only by the values of the named
// atoms of the solver's symbol table whose names do not start with "_"; each
// projected combination is reported once.
//
// The model literal of an assigned variable is its literal that is true now,
// the block literal its complement.
class ModelEnumerator : public Enumerator {
public:
    explicit ModelEnumerator(Report* r = nullptr);

    // Discards the projected variables; with on, projection starts anew.
    void setEnableProjection(bool on);
    // The projected variables (ascending, never empty after init); null
    // without projection.
    const VarVec* projectedVars() const { return projectVars; }

    void doInit(Solver& s) override;
    bool backtrack(Solver& s) override;
    bool ignoreSymmetric() const override;

    // Undoes the model so that the search continues above level.
    virtual bool doBacktrack(Solver& s, uint32 level) = 0;
    // The highest decision level of a projected variable (0 if none).
    virtual uint32 getProjectLevel(Solver& s) = 0;

protected:
    ~ModelEnumerator() override;
    static Literal blockLiteral(const Solver& s, Var v);

    VarVec* projectVars; // null = projection off
};

// Backtracks chronologically from a model: the last decision is flipped and
// no nogood is added; the search stays complete because backjumping never
// goes below the solver's backtrack level.
//
// With projection, a contracted clause over the block literals of the
// projected variables excludes the projected model instead; it lives until
// the level at which it was recorded is undone.
class BacktrackEnumerator : public ModelEnumerator {
public:
    // Bits of projectOpts.
    enum ProjectOpt {
        heuristicChoice = 1, // the heuristic chooses the projection decision
        saveProgress = 2,    // switch on progress saving
        extendBacktrack = 4  // extend the backtrack level over projected decisions
    };

    explicit BacktrackEnumerator(unsigned projectOpts = 7, Report* r = nullptr);

    void undoLevel(Solver& s) override;
    void terminateSearch(Solver& s) override;
    bool doBacktrack(Solver& s, uint32 level) override;
    uint32 getProjectLevel(Solver& s) override;

    unsigned projectOptions() const { return projectOpts; }

protected:
    ~BacktrackEnumerator() override;

private:
    struct Nogood {
        Clause* clause;
        uint32 level; // decision level at which it was recorded
    };
    static void removeNogood(Solver& s, Clause* c);

    LitVec projectLits;                  // scratch: block literals of a projected model
    vek_lib::pod_vector<Nogood> nogoods; // attached projection nogoods, levels ascending
    unsigned projectOpts;
};

// Adds a solution nogood after each model, the clause of the negated
// decisions (or, with projection, of the block literals of the projected
// variables), and backjumps as after an ordinary conflict.
class RecordEnumerator : public ModelEnumerator {
public:
    explicit RecordEnumerator(Report* r = nullptr);

    bool simplify(Solver& s, bool reinit) override;
    void terminateSearch(Solver& s) override;
    bool doBacktrack(Solver& s, uint32 level) override;
    uint32 getProjectLevel(Solver& s) override;

    // The solution nogoods of more than three literals; shorter ones belong
    // to the solver.
    uint32 numSolutions() const { return solutions.size(); }

protected:
    ~RecordEnumerator() override;

private:
    // Puts the nogood of the current model's decisions into creator.
    void addSolution(Solver& s);
    // Removes the solution nogoods from the solver and destroys them; with
    // keepLocked those that are the reason of an assignment stay.
    void removeSolutions(Solver& s, bool keepLocked);

    ClauseCreator creator;
    vek_lib::pod_vector<Clause*> solutions;
};

} // namespace Brelt

#endif
