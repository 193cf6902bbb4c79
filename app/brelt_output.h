#ifndef APP_BRELT_OUTPUT_H
#define APP_BRELT_OUTPUT_H

// Output formats: how models, consequences, optimization values, results and
// statistics are printed in the ASP, SAT and PB styles.

#include "literal.h"
#include "program_builder.h"
#include "vek_lib/pod_vector.h"

#include <cstdio>

namespace Brelt {

class Solver;
class Enumerator;
class MinimizeConstraint;
class ProgramBuilder;
struct SolverStatistics;

// How models, results and statistics are printed for one kind of input. The
// strings are the prefixes and result words of the style; every operation
// writes with printf-style formats to the stream given at construction.
class OutputFormat {
public:
    explicit OutputFormat(FILE* a_out = stdout);
    OutputFormat(const OutputFormat&) = delete;
    OutputFormat& operator=(const OutputFormat&) = delete;
    virtual ~OutputFormat();

    virtual void initSolve(const Solver& s, ProgramBuilder* b);
    virtual void printModel(const Solver& s, const Enumerator& e) = 0;
    virtual void printStats(const SolverStatistics& st, const Enumerator& e) = 0;
    // The model prefix and the names of the atoms of the solver's symbol
    // table that carry the consequence mark, each followed by atomSuffix and
    // a blank, in table order.
    virtual void printConsequences(const Solver& s, const Enumerator& e);
    // The optimization line of the model just found: opt, then the value
    // of every objective level, most significant first, each followed by a
    // blank.
    virtual void printOptimize(const MinimizeConstraint& m);
    // The result line: solution prefix and result word.
    virtual void printSolution(const Solver& s, const Enumerator& e, bool complete);
    // The values of printOptimize alone, without prefix and line end.
    void printOptimizeValues(const MinimizeConstraint& m);

    FILE* stream() const { return out; }

    const char* comment;    // prefix of status and summary lines
    const char* model;      // prefix of a consequences line
    const char* opt;        // prefix of an optimization line
    const char* solution;   // prefix of the result line
    const char* atomSuffix; // printed after each atom name
    const char* sat;
    const char* optimum;
    const char* unsat;
    const char* unknown;

protected:
    // A complete search with a model is optimal when the enumerator
    // optimizes; an incomplete one without a model is unknown.
    const char* resultWord(const Solver& s, const Enumerator& e, bool complete) const;

    FILE* out;
};

// Output of logic programs; in asp09 mode in the ASP Competition'09 style.
class AspOutput : public OutputFormat {
public:
    explicit AspOutput(bool a_asp09, FILE* a_out = stdout);

    // Adds the program statistics of b, if any, to those printed.
    void initSolve(const Solver& s, ProgramBuilder* b) override;
    // The names of the true atoms of the solver's symbol table, each
    // followed by atomSuffix and a blank.
    void printModel(const Solver& s, const Enumerator& e) override;
    // The search and problem counters; nothing in asp09 mode.
    void printStats(const SolverStatistics& st, const Enumerator& e) override;
    // Nothing in asp09 mode.
    void printOptimize(const MinimizeConstraint& m) override;
    // Hook for text printed behind the atoms of a model.
    virtual void printExtendedModel(const Solver& s);

private:
    void printProgramStats() const;

    PreproStats prepro;
    bool asp09;
};

// SAT-competition style: "c " comments, "v " model lines, "s " result line.
class SatOutput : public OutputFormat {
public:
    explicit SatOutput(FILE* a_out = stdout);

    // Ten literals per "v " line.
    void printModel(const Solver& s, const Enumerator& e) override;
    void printStats(const SolverStatistics& st, const Enumerator& e) override;
};

// PB-competition style. When optimizing without printAll, only the best model
// is printed, once, right before the result line.
class PbOutput : public SatOutput {
public:
    explicit PbOutput(bool a_printAll, FILE* a_out = stdout);

    void printModel(const Solver& s, const Enumerator& e) override;
    void printSolution(const Solver& s, const Enumerator& e, bool complete) override;

private:
    // best[v] is the value of variable v in the best model so far.
    vek_lib::pod_vector<ValueRep> best;
    bool hasBest;
    bool printAll;
};

} // namespace Brelt

#endif
