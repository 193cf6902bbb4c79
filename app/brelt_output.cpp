// Output formats: the ASP, SAT-competition and PB-competition styles of
// models, consequences, optimization values, results and statistics.

#include "brelt_output.h"

#include "minimize_constraint.h"
#include "program_builder.h"
#include "solve_algorithms.h"
#include "solver.h"

namespace Brelt {

// Writes solver results to a FILE*, one output style per class. The base class supplies the shared
// result, consequence and optimization lines, built from string fields that the constructors of
// the derived styles overwrite, so a style mostly changes prefixes and words instead of code.
// Models and statistics are printed by the derived classes. Two of them carry state between calls:
// AspOutput gathers program statistics in initSolve for printStats, and PbOutput may hold a model
// back in printModel until printSolution.
OutputFormat::OutputFormat(FILE* a_out)
    : comment(""), model(""), opt("Optimization: "), solution(""), atomSuffix(""),
      sat("SATISFIABLE"), optimum("OPTIMUM FOUND"), unsat("UNSATISFIABLE"), unknown("UNKNOWN"),
      out(a_out) {}

OutputFormat::~OutputFormat() {}

// Nothing to prepare in the base style; AspOutput uses this call to collect preprocessing
// statistics.
void OutputFormat::initSolve(const Solver&, ProgramBuilder*) {}

// Goes by the consequence flag in the symbol table, not by the solver's current assignment.
// Without a symbol table the line holds just the model prefix.
void OutputFormat::printConsequences(const Solver& s, const Enumerator&) {
    std::fputs(model, out);
    if (const AtomIndex* index = s.strategies.symTab) {
        for (const AtomIndex::value_type& e : *index) {
            if (e.second.consequence) std::fprintf(out, "%s%s ", e.second.name.c_str(), atomSuffix);
        }
    }
    std::fputs("\n", out);
    std::fflush(out);
}

// Having no model means unsatisfiable only if the search was complete, otherwise unknown. The
// optimum word needs a complete search, a model and a minimize constraint; an interrupted
// optimization that found models reports plain satisfiability.
const char* OutputFormat::resultWord(const Solver& s, const Enumerator& e, bool complete) const {
    bool found = s.stats.models > 0;
    if (complete) return found ? (e.minimize() != nullptr ? optimum : sat) : unsat;
    return found ? sat : unknown;
}

void OutputFormat::printSolution(const Solver& s, const Enumerator& e, bool complete) {
    std::fprintf(out, "%s%s\n", solution, resultWord(s, e, complete));
}

// Shared by the styles through the opt prefix: the same values follow "Optimization: " by default
// and "o " in the SAT and PB styles.
void OutputFormat::printOptimize(const MinimizeConstraint& m) {
    std::fputs(opt, out);
    printOptimizeValues(m);
    std::fputc('\n', out);
    std::fflush(out);
}

// While optimizing, the last level's optimum is one below the best model's
// value, so that only better models remain.
void OutputFormat::printOptimizeValues(const MinimizeConstraint& m) {
    for (uint32 i = 0; i != m.numRules(); ++i) {
        int64 v = m.optimum(i);
        // With a stored last-level optimum of 6, the best model's value 7 is printed. Earlier
        // levels and other modes are printed as stored, and noOptimum is left out so that the
        // marker itself is not shifted.
        if (i + 1 == m.numRules() && m.mode() == 0 && v != MinimizeConstraint::noOptimum) ++v;
        std::fprintf(out, "%lld ", static_cast<long long>(v));
    }
}

// ---------------------------------------------------------------------------
// AspOutput

AspOutput::AspOutput(bool a_asp09, FILE* a_out) : OutputFormat(a_out), asp09(a_asp09) {
    // The base constructor has already set the defaults, so these assignments win. Each atom then
    // ends in a period, as in "a. b. ", and a plain satisfiable result prints an empty word.
    if (asp09) {
        atomSuffix = ".";
        sat = "";
    }
}

// The true named atoms, in symbol-table order.
void AspOutput::printModel(const Solver& s, const Enumerator&) {
    if (const AtomIndex* index = s.strategies.symTab) {
        for (const AtomIndex::value_type& e : *index) {
            if (!e.second.name.empty() && s.isTrue(e.second.lit)) {
                std::fprintf(out, "%s%s ", e.second.name.c_str(), atomSuffix);
            }
        }
    }
    // Called before the newline, so whatever the hook writes stays on the model's line.
    printExtendedModel(s);
    std::fputs("\n", out);
    // Flushed per model, so that a reader on a pipe sees it at once and not when the stdio buffer
    // fills.
    std::fflush(out);
}

void AspOutput::printExtendedModel(const Solver&) {}

void AspOutput::printOptimize(const MinimizeConstraint& m) {
    if (!asp09) OutputFormat::printOptimize(m);
}

namespace {
// The factor 100.0 makes the arithmetic floating point before the division; 30 of 120 gives 25.0.
// An empty whole gives 0.0 instead of a division by zero.
double percent(uint64 part, uint64 whole) { return whole != 0 ? part * 100.0 / whole : 0.0; }
double average(uint64 sum, uint64 n) { return n != 0 ? double(sum) / double(n) : 0.0; }
} // namespace

// The builder is null when there is no logic program to report on. This must run before
// printStats, which reads the accumulated figures.
void AspOutput::initSolve(const Solver&, ProgramBuilder* b) {
    if (b) prepro.accu(b->stats());
}

// Atoms, rules by type, bodies, equivalences and tightness. Rules of the
// transformed types are counted as read and, after the slash, as kept.
void AspOutput::printProgramStats() const {
    const PreproStats& p = prepro;
    const TransformStats* t = p.trans.get();
    std::fprintf(out, "\n%-12s: %-6u", "Atoms", p.atoms);
    // The atom total includes the auxiliary ones: 120 atoms with 20 auxiliary are shown as 100
    // original.
    if (t) std::fprintf(out, " (Original: %u Auxiliary: %u)", p.atoms - t->auxAtoms, t->auxAtoms);
    std::fprintf(out, "\n%-12s: %-6u (", "Rules", p.rules[0]);
    // Type 1 runs opposite to the other types, because transformation adds rules to it: with
    // rules[1] = 50 and 20 in the transform's slot 0, this prints "1: 30/50". For a type r above 1
    // the transformed rules are taken off after the slash, so 5 rules all transformed print "5/0".
    std::fprintf(out, "1: %u", p.rules[1] - (t ? t->rules[0] : 0));
    if (t) std::fprintf(out, "/%u", p.rules[1]);
    for (int r = 2; r <= 6; ++r) {
        if (p.rules[r] == 0) continue;
        std::fprintf(out, " %d: %u", r, p.rules[r]);
        if (t) std::fprintf(out, "/%u", p.rules[r] - t->rules[r]);
    }
    std::fprintf(out, ")\n");
    std::fprintf(out, "%-12s: %-6u\n", "Bodies", p.bodies);
    if (p.numEqs() > 0) {
        std::fprintf(out, "%-12s: %-6u (Atom=Atom: %u Body=Body: %u Other: %u)\n", "Equivalences",
                     p.numEqs(), p.eqAtoms, p.eqBodies, p.eqOther);
    }
    std::fprintf(out, "%-12s: ", "Tight");
    if (p.sccs == 0)
        std::fputs("Yes", out);
    else if (p.sccs == PrgNode::noScc)
        std::fputs("N/A", out);
    else
        std::fprintf(out, "%-6s (SCCs: %u Nodes: %u)", "No", p.sccs, p.ufsNodes);
    std::fputc('\n', out);
}

void AspOutput::printStats(const SolverStatistics& st, const Enumerator&) {
    if (asp09) return;
    std::fprintf(out, "%-12s: %llu\n", "Choices", (unsigned long long)st.choices);
    std::fprintf(out, "%-12s: %llu\n", "Conflicts", (unsigned long long)st.conflicts);
    std::fprintf(out, "%-12s: %llu\n", "Restarts", (unsigned long long)st.restarts);
    printProgramStats();
    std::fprintf(out, "\n%-12s: %-6u (Eliminated: %4u)\n", "Variables", st.vars, st.eliminated);
    // Unsigned subtraction: the total must include the binary and ternary constraints, or it would
    // wrap. 200 in total with 120 binary and 50 ternary leaves 30 others.
    uint32 other = st.constraints - st.binary - st.ternary;
    std::fprintf(out, "%-12s: %-6u (Binary:%5.1f%% Ternary:%5.1f%% Other:%5.1f%%)\n", "Constraints",
                 st.constraints, percent(st.binary, st.constraints),
                 percent(st.ternary, st.constraints), percent(other, st.constraints));
    uint32 otherLearnt = st.learnt - st.learntBinary - st.learntTernary;
    std::fprintf(out, "%-12s: %-6u (Binary:%5.1f%% Ternary:%5.1f%% Other:%5.1f%%)\n", "Lemmas",
                 st.learnt, percent(st.learntBinary, st.learnt),
                 percent(st.learntTernary, st.learnt), percent(otherLearnt, st.learnt));
    // Loop nogoods are learnt constraints too; the rest were learnt from conflicts.
    uint64 conflictLemmas = st.learnt > st.loops ? st.learnt - st.loops : 0;
    // The average divides by the conflict lemmas alone: 500 learnt with 40 loop nogoods gives 460.
    // If none remain, average returns 0.0.
    std::fprintf(out, "%-12s: %-6llu (Average Length: %.1f) \n", "  Conflicts",
                 (unsigned long long)conflictLemmas, average(st.conflictLits, conflictLemmas));
    std::fprintf(out, "%-12s: %-6llu (Average Length: %.1f) \n", "  Loops",
                 (unsigned long long)st.loops, average(st.loopLits, st.loops));
    if (st.vivified != 0) {
        std::fprintf(out, "%-12s: %-6u (Shortened: %u)\n", "  Vivified", st.vivified,
                     st.vivifyShortened);
    }
    if (st.subsumed != 0) std::fprintf(out, "%-12s: %u\n", "  Subsumed", st.subsumed);
    std::fflush(out);
}

// ---------------------------------------------------------------------------
// SatOutput

SatOutput::SatOutput(FILE* a_out) : OutputFormat(a_out) {
    comment = "c ";
    model = "v ";
    opt = "o ";
    solution = "s ";
}

// A variable counts as negative only if it is false, so an unassigned one is printed as positive.
void SatOutput::printModel(const Solver& s, const Enumerator&) {
    std::fputs("v ", out);
    const uint32 n = s.numVars();
    for (Var v = 1; v <= n; ++v) {
        std::fprintf(out, "%s%u", s.value(v) == value_false ? "-" : "", v);
        // Breaks the line after every tenth variable; the space written next completes the new "v
        // " prefix. The test v < n avoids an empty trailing "v" line when, say, n is 20.
        if (v % 10 == 0 && v < n) std::fputs("\nv", out);
        std::fputc(' ', out);
    }
    std::fputc('\n', out);
    std::fflush(out);
}

// Every line starts with "c ", so that parsers of the format skip the statistics as comments.
void SatOutput::printStats(const SolverStatistics& st, const Enumerator&) {
    std::fprintf(out, "c %-10s: %llu\n", "Choices", (unsigned long long)st.choices);
    std::fprintf(out, "c %-10s: %llu\n", "Conflicts", (unsigned long long)st.conflicts);
    std::fprintf(out, "c %-10s: %llu\n", "Restarts", (unsigned long long)st.restarts);
    std::fprintf(out, "c %-10s: %-6u (Eliminated: %u)\n", "Variables", st.vars, st.eliminated);
    std::fprintf(out, "c %-10s: %u\n", "Clauses", st.constraints);
    std::fprintf(out, "c %-10s: %u\n", "  Binary", st.binary);
    std::fprintf(out, "c %-10s: %u\n", "  Ternary", st.ternary);
    std::fprintf(out, "c %-10s: %u\n", "Lemmas", st.learnt);
    std::fprintf(out, "c %-10s: %u\n", "  Binary", st.learntBinary);
    std::fprintf(out, "c %-10s: %u\n", "  Ternary", st.learntTernary);
    std::fprintf(out, "c %-10s: %u\n", "  Deleted", st.deleted);
    if (st.vivified != 0) {
        std::fprintf(out, "c %-10s: %-6u (Shortened: %u)\n", "  Vivified", st.vivified,
                     st.vivifyShortened);
    }
    if (st.subsumed != 0) std::fprintf(out, "c %-10s: %u\n", "  Subsumed", st.subsumed);
    std::fflush(out);
}

// ---------------------------------------------------------------------------
// PbOutput

namespace {
// The "v " line of the PB style: every variable of the problem as x<n> or
// -x<n>. The body variables are the reader's own, one per product of
// literals, and no part of the problem.
template <class IsFalse> void printPbModel(FILE* out, const Solver& s, IsFalse isFalse) {
    std::fputs("v ", out);
    for (Var v = 1; v <= s.numVars(); ++v) {
        if (!s.isBody(v)) std::fprintf(out, "%sx%u ", isFalse(v) ? "-" : "", v);
    }
    std::fputc('\n', out);
    std::fflush(out);
}
} // namespace

PbOutput::PbOutput(bool a_printAll, FILE* a_out)
    : SatOutput(a_out), hasBest(false), printAll(a_printAll) {}

void PbOutput::printModel(const Solver& s, const Enumerator& e) {
    if (e.minimize() == nullptr || printAll) {
        printPbModel(out, s, [&s](Var v) { return s.value(v) == value_false; });
        return;
    }
    // While optimizing, each better model overwrites the copy, since the solver's assignment
    // changes as the search goes on. Variables start at 1, hence the extra element that lets best
    // be indexed by variable.
    best.resize(s.numVars() + 1);
    for (Var v = 0; v <= s.numVars(); ++v) best[v] = s.value(v);
    hasBest = true;
}

void PbOutput::printSolution(const Solver& s, const Enumerator& e, bool complete) {
    // Prints the last stored model just before the result line. The solver must not have gained
    // variables since that model was stored, because best is read up to the current numVars().
    if (hasBest) {
        printPbModel(out, s, [this](Var v) { return best[v] == value_false; });
    }
    OutputFormat::printSolution(s, e, complete);
}

} // namespace Brelt
