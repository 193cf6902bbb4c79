// The DIMACS CNF reader: clauses go straight into the solver, or into the
// SAT preprocessor when one is installed and the formula is not huge; pure
// literals are fixed when a single model is wanted.

#include "dimacs_reader.h"

#include "clause.h"
#include "proof.h"
#include "reader.h"
#include "satelite.h"
#include "solver.h"

#include <istream>

namespace Brelt {

namespace {

// Occurrence flags, one byte per variable. The in-clause bits mark the
// literals of the clause being read and are cleared again when it ends; the
// occurs bits collect the polarities over all kept clauses.
const uint8 inClauseBoth = 3u;
inline uint8 inClauseBit(Literal p) { return uint8(1u << p.sign()); }
inline uint8 occursBit(Literal p) { return uint8(4u << p.sign()); }
const uint8 occursPos = 4u;
const uint8 occursNeg = 8u;

// A Literal keeps its variable in 30 bits.
const int maxVars = (1 << 30) - 1;
// Above this many announced clauses, the SAT preprocessor would cost more
// than it saves: the clauses go straight into the solver.
const int maxPreproClauses = 4000000;

class DimacsReader {
public:
    DimacsReader(std::istream& in, Solver& s)
        : source(in), solver(s), creator(&s), numVars(-1), savedPrepro(nullptr) {}
    DimacsReader(const DimacsReader&) = delete;
    DimacsReader& operator=(const DimacsReader&) = delete;
    // Also on a ReadError, so that a detached preprocessor is never lost.
    ~DimacsReader() { restorePreprocessor(); }

    bool read(bool assignPure);
    bool fixedPure() const { return fixedPure_; }

private:
    void readProblemLine();
    bool readClause();
    void skipLine();
    void skipSpace();
    void restorePreprocessor();
    bool assignPureLiterals();

    StreamSource source;
    Solver& solver;
    ClauseCreator creator;
    LitVec clause; // the distinct literals of the current clause, in input order
    vek_lib::pod_vector<uint8> occurs;
    int numVars; // -1 until the problem line was read
    SatPreprocessor* savedPrepro;
    bool fixedPure_ = false; // a free variable was fixed as pure
};

bool DimacsReader::read(bool assignPure) {
    bool ok = true;
    while (ok) {
        skipSpace();
        int c = *source;
        if (c == 0) break;
        if (c == 'p') {
            readProblemLine();
        } else if (c == 'c') {
            skipLine();
        } else if (numVars == -1) {
            throw ReadError(source.line(), "Unrecognized format - missing problem line!");
        } else {
            ok = readClause();
        }
    }
    // Only comments: the empty formula, set up as "p cnf 0 0" would set it up.
    if (numVars == -1) {
        numVars = 0;
        solver.startAddConstraints();
    }
    restorePreprocessor();
    return ok && (!assignPure || assignPureLiterals());
}

void DimacsReader::readProblemLine() {
    if (numVars != -1) throw ReadError(source.line(), "Multiple problem lines!");
    if (!match(source, "p cnf", false)) throw ReadError(source.line(), "'cnf'-format expected!");
    int vars, clauses;
    if (!source.parseInt(vars) || !source.parseInt(clauses) || vars < 0 || vars > maxVars ||
        clauses < 0) {
        throw ReadError(source.line(), "Bad parameters in the problem line!");
    }
    numVars = vars;
    solver.reserveVars(uint32(vars) + 1);
    occurs.resize(uint32(vars) + 1, 0);
    for (int v = 1; v <= vars; ++v) solver.addVar(Var_t::atomVar, false);
    solver.startAddConstraints();
    if (clauses > maxPreproClauses) savedPrepro = solver.strategies.releaseSatPrePro();
}

// Blanks, tabs and line ends, where a line end may also be the carriage
// return and newline pair of Windows files. Any other carriage return is no
// white space, and it is rejected with the message a stray character gets here.
void DimacsReader::skipSpace() {
    skipSpaceAndLineEnds(source, numVars == -1 ? "Unrecognized format - missing problem line!"
                                               : "Bad parameter in clause!");
}

void DimacsReader::skipLine() {
    for (int c; (c = *source) != 0;) {
        ++source;
        if (c == '\n') break;
    }
}

// Reads one clause up to its terminating 0. Duplicate literals are dropped
// and tautologies are not added; false if the clause is conflicting at level 0.
bool DimacsReader::readClause() {
    creator.start(Constraint_t::typeStatic);
    clause.clear();
    bool tautology = false;
    for (;;) {
        int n;
        if (!source.parseInt(n)) throw ReadError(source.line(), "Bad parameter in clause!");
        // In 64 bits: the magnitude of the smallest int does not fit into an int.
        int64 v = n < 0 ? -int64(n) : int64(n);
        if (v > numVars) {
            throw ReadError(source.line(),
                            "Unrecognized format - variables must be numbered from 1 up to $VARS!");
        }
        skipSpace();
        if (n == 0) break;
        Literal x(Var(v), n < 0);
        uint8& flags = occurs[x.var()];
        if ((flags & inClauseBit(x)) != 0) continue;
        flags |= inClauseBit(x);
        creator.add(x);
        clause.push_back(x);
        tautology |= (flags & inClauseBoth) == inClauseBoth;
    }
    ProofWriter* proof = solver.proof();
    if (tautology) {
        for (Literal p : clause) occurs[p.var()] &= uint8(~inClauseBoth);
        // Out of the proof too: a variable of pure polarity elsewhere is set
        // by a unit that holds by RAT only without the tautology.
        if (proof) proof->deleteClause(clause);
        return true;
    }
    for (Literal p : clause) {
        uint8& flags = occurs[p.var()];
        flags = uint8((flags & ~inClauseBoth) | occursBit(p));
    }
    if (creator.satisfied()) return true;
    if (proof && creator.lits().size() != clause.size()) { // literals false at level 0 left out
        proof->addClause(creator.lits());
        proof->deleteClause(clause);
    }
    return ClauseCreator::createClause(solver, Constraint_t::typeStatic, creator.lits(),
                                       creator.secondWatch(), nullptr);
}

void DimacsReader::restorePreprocessor() {
    if (savedPrepro != nullptr && savedPrepro != solver.strategies.satPrePro) {
        solver.strategies.setSatPrePro(savedPrepro);
    }
    savedPrepro = nullptr;
}

// A variable of one polarity is set to it; an unused one is set false.
bool DimacsReader::assignPureLiterals() {
    for (Var v = 1; v < occurs.size(); ++v) {
        uint8 f = occurs[v] & (occursPos | occursNeg);
        if (f == (occursPos | occursNeg)) continue;
        Literal p = f == occursPos ? posLit(v) : negLit(v);
        fixedPure_ |= solver.value(v) == value_free;
        if (!solver.force(p, Antecedent())) return false;
    }
    return true;
}

} // namespace

bool parseDimacs(std::istream& in, Solver& s, bool assignPure, bool* fixedPure) {
    DimacsReader reader(in, s);
    const bool ok = reader.read(assignPure);
    if (fixedPure) *fixedPure = reader.fixedPure();
    return ok;
}

} // namespace Brelt
