// The reader harness shared by the fuzz target and the corpus replay: every
// input is read twice into fresh solvers and searched with a small conflict
// budget; the two readings, the models and the verdicts are checked against
// each other, an independent scan of the text and brute force.

#include "support/reader_harness.h"

#include "support/program_scanners.h"

#include "compressed_input.h"
#include "heuristics.h"
#include "program_builder.h"
#include "reader.h"
#include "satelite.h"
#include "solver.h"

#include <cstdlib>
#include <sstream>

namespace fuzz {

namespace {

using Brelt::Input;
using Brelt::Solver;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isWhite(char c) { return isBlank(c) || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The count after each occurrence of key.
bool announcesTooManyVars(const std::string& t, const std::string& key) {
    for (std::size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + 1)) {
        std::size_t i = at + key.size();
        while (i < t.size() && isBlank(t[i])) ++i;
        bool negative = i < t.size() && t[i] == '-';
        if (negative) ++i;
        if (i < t.size() && t[i] == '+') ++i;
        long long v = 0;
        for (; i < t.size() && isDigit(t[i]) && v <= maxAnnouncedVars; ++i)
            v = v * 10 + (t[i] - '0');
        if (!negative && v > maxAnnouncedVars) return true;
    }
    return false;
}

// The character scanner of scanDimacs. pos is the current character; a
// failure records the line on which it stands.
class Scanner {
public:
    explicit Scanner(const std::string& text) : t(text), pos(0) {}

    ScannedCnf run() {
        ScannedCnf out;
        bool haveProblem = false;
        for (;;) {
            skipWhite();
            if (pos == t.size()) {
                out.complete = true;
                return out;
            }
            const char c = t[pos];
            if (c == 'p') {
                if (haveProblem || t.compare(pos, 5, "p cnf") != 0) return fail(out);
                pos += 5;
                long long vars, clauses;
                if (!readInt(vars) || !readInt(clauses) || vars < 0 || clauses < 0) {
                    return fail(out);
                }
                haveProblem = true;
                out.vars = static_cast<int>(vars);
            } else if (c == 'c') {
                // A NUL byte is malformed wherever it stands, also in a comment.
                while (pos < t.size() && t[pos] != '\n' && t[pos] != '\0') ++pos;
                if (pos < t.size() && t[pos] == '\0') return fail(out);
                if (pos < t.size()) ++pos;
            } else if (!haveProblem) {
                return fail(out);
            } else {
                std::vector<int> clause;
                for (;;) {
                    long long n;
                    if (!readInt(n) || std::llabs(n) > out.vars) return fail(out);
                    skipWhite();
                    if (n == 0) break;
                    clause.push_back(static_cast<int>(n));
                }
                out.clauses.push_back(clause);
            }
        }
    }

private:
    // A carriage return is white space only directly before a newline.
    void skipWhite() {
        while (pos < t.size() &&
               (isWhite(t[pos]) || (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n'))) {
            ++pos;
        }
    }

    // Blanks and tabs, an optional '-', an optional '+', then digits; the
    // value must fit into an int.
    bool readInt(long long& val) {
        while (pos < t.size() && isBlank(t[pos])) ++pos;
        const bool negative = pos < t.size() && t[pos] == '-';
        if (negative) ++pos;
        if (pos < t.size() && t[pos] == '+') ++pos;
        if (pos == t.size() || !isDigit(t[pos])) return false;
        const long long limit = 2147483647LL + negative;
        long long x = 0;
        for (; pos < t.size() && isDigit(t[pos]); ++pos) {
            x = x * 10 + (t[pos] - '0');
            if (x > limit) return false;
        }
        val = negative ? -x : x;
        return true;
    }

    ScannedCnf& fail(ScannedCnf& out) {
        out.errorLine = 1;
        for (std::size_t i = 0; i != pos; ++i) out.errorLine += t[i] == '\n';
        return out;
    }

    const std::string& t;
    std::size_t pos;
};

bool satisfiedBy(const std::vector<std::vector<int>>& clauses, uint64_t mask) {
    for (const std::vector<int>& cl : clauses) {
        bool sat = false;
        for (int l : cl) {
            const bool val = (mask >> (std::abs(l) - 1)) & 1u;
            if (val == (l > 0)) {
                sat = true;
                break;
            }
        }
        if (!sat) return false;
    }
    return true;
}

// -1 if the formula is too large for brute force, else 1 (satisfiable) or 0.
int bruteForce(const ScannedCnf& f) {
    std::size_t lits = 0;
    for (const std::vector<int>& cl : f.clauses) lits += cl.size();
    if (f.vars > maxBruteForceVars || lits > maxBruteForceLits) return -1;
    for (uint64_t m = 0; m != (uint64_t(1) << f.vars); ++m) {
        if (satisfiedBy(f.clauses, m)) return 1;
    }
    return 0;
}

// One reading and bounded search of the text in a fresh solver.
struct Pass {
    Outcome outcome = Outcome::unknown;
    bool readOk = false;    // the reader returned true
    bool readError = false; // rejected by a ReadError (not another BreltError)
    unsigned errorLine = 0;
    std::string error;
    std::string finding;
};

std::string modelFinding(const Solver& s, const ScannedCnf& f) {
    for (Brelt::Var v = 1; v <= s.numVars(); ++v) {
        if (s.value(v) == Brelt::value_free) {
            return "variable " + std::to_string(v) + " unassigned in a model";
        }
    }
    for (std::size_t i = 0; i != f.clauses.size(); ++i) {
        bool sat = false;
        for (int l : f.clauses[i]) {
            const Brelt::Var v = static_cast<Brelt::Var>(std::abs(l));
            sat |= s.value(v) == (l > 0 ? Brelt::value_true : Brelt::value_false);
        }
        if (!sat) return "model falsifies clause " + std::to_string(i + 1) + " of the text";
    }
    return std::string();
}

// The settings of the SAT configuration (its limited SAT preprocessor, VSIDS,
// full progress saving, glue restarts, glue tiers with their idle bound,
// trail reuse, rephasing with walks), with reduction and rephase schedules
// short enough for the search budget.
void setSatStrategies(Brelt::SolverStrategies& st) {
    Brelt::SatElite* pre = new Brelt::SatElite();
    pre->maxIters = 20;
    pre->maxOcc = 25;
    pre->maxTime = 120;
    st.setSatPrePro(pre);
    Brelt::setSatSearch(st);
    st.reduceFirst = 50;
    st.reduceInc = 10;
    st.rephaseInterval = 5;
}

enum class Settings { selectFirst, berkmin, sat };

Pass runPass(const std::string& text, const ScannedCnf& scan, bool oneModel, Settings settings) {
    Pass r;
    std::istringstream in(text);
    Solver s;
    if (settings == Settings::berkmin) s.strategies.setHeuristic(new Brelt::BreltBerkmin());
    if (settings == Settings::sat) setSatStrategies(s.strategies);
    Input::Format format = Input::DIMACS;
    Brelt::AtomIndex index;
    Brelt::ProgramBuilder api;
    api.startProgram(index);
    try {
        format = Brelt::detectFormat(in);
        Brelt::StreamInput input(in, format);
        r.readOk = input.read(s, &api, oneModel ? 1 : 0);
    } catch (const Brelt::ReadError& e) {
        r.outcome = Outcome::rejected;
        r.readError = true;
        r.errorLine = e.line;
        r.error = e.what();
        return r;
    } catch (const Brelt::BreltError& e) {
        r.outcome = Outcome::rejected;
        r.error = e.what();
        return r;
    }
    // A program is translated (its supported models: the loop check is off)
    // and then searched like a formula.
    if (format == Input::SMODELS && r.readOk) r.readOk = api.endProgram(s, false, false);
    const bool dimacs = format == Input::DIMACS;
    if (dimacs && r.readOk && s.numVars() != static_cast<Brelt::uint32>(scan.vars)) {
        r.finding = "solver has " + std::to_string(s.numVars()) + " variables, the problem line " +
                    std::to_string(scan.vars);
        return r;
    }
    if (!r.readOk || !s.endAddConstraints()) {
        r.outcome = Outcome::unsat;
        return r;
    }
    const Brelt::ValueRep v = s.search(searchBudget, 50, 0.0, false);
    if (v == Brelt::value_true) {
        r.outcome = Outcome::sat;
        if (dimacs) r.finding = modelFinding(s, scan);
    } else if (v == Brelt::value_false) {
        r.outcome = Outcome::unsat;
    }
    return r;
}

const char* passName(bool oneModel) {
    return oneModel ? "one-model reading" : "enumeration reading";
}

std::string compare(const std::string& text, const ScannedCnf& scan, const Pass& one,
                    const Pass& all) {
    for (const Pass* p : {&one, &all}) {
        if (!p->finding.empty()) return std::string(passName(p == &one)) + ": " + p->finding;
    }
    const bool rejected = one.outcome == Outcome::rejected;
    if (rejected != (all.outcome == Outcome::rejected) || one.error != all.error) {
        return "the readings end differently: '" + one.error + "' and '" + all.error + "'";
    }
    const bool dimacs = !text.empty() && (text[0] == 'c' || text[0] == 'p');
    if (!dimacs) return std::string();
    if (rejected) {
        if (!one.readError) return "DIMACS text rejected without a ReadError: " + one.error;
        if (scan.complete) return "well-formed text rejected: " + one.error;
        if (one.errorLine != scan.errorLine) {
            return "error on line " + std::to_string(one.errorLine) + ", malformed item on line " +
                   std::to_string(scan.errorLine) + ": " + one.error;
        }
        return std::string();
    }
    // A reading that returned true has consumed the whole text; one that
    // returned false stopped at a clause conflicting at the top level.
    if ((one.readOk || all.readOk) && !scan.complete) {
        return "malformed text accepted (malformed item on line " + std::to_string(scan.errorLine) +
               ")";
    }
    const bool unsat = one.outcome == Outcome::unsat || all.outcome == Outcome::unsat;
    const bool sat = one.outcome == Outcome::sat || all.outcome == Outcome::sat;
    if (unsat && sat) return "one search found a model, the other refuted the formula";
    // For a reading stopped at a conflicting clause, the scanned clauses
    // include every clause before it: a model of them refutes the verdict.
    if (unsat && bruteForce(scan) == 1) return "unsatisfiable verdict on a satisfiable formula";
    return std::string();
}

} // namespace

// Every announced count is read as the readers read it. Looking at every
// occurrence is conservative: only the first problem line counts.
bool announcesTooManyVars(const std::string& t) {
    return announcesTooManyVars(t, "p cnf") || announcesTooManyVars(t, "#variable=");
}

ScannedCnf scanDimacs(const std::string& text) { return Scanner(text).run(); }

Report runReaderHarness(const std::uint8_t* data, std::size_t size) {
    Report report;
    if (size > maxInputSize) return report;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (announcesTooManyVars(text)) return report;
    // A logic program (a leading digit) gets a node for every atom up to its
    // largest identifier.
    if (!text.empty() && isDigit(text[0]) && oracle::scanLparse(text).maxAtom > maxAnnouncedVars)
        return report;
    const ScannedCnf scan = scanDimacs(text);
    const Pass one = runPass(text, scan, true, Settings::sat);
    const Pass all =
        runPass(text, scan, false,
                scan.vars > maxSelectFirstVars ? Settings::berkmin : Settings::selectFirst);
    report.outcome = one.outcome == Outcome::unknown ? all.outcome : one.outcome;
    report.error = one.error;
    report.finding = compare(text, scan, one, all);
    return report;
}

Report runCompressedHarness(const std::uint8_t* data, std::size_t size) {
    Report report;
    if (size > maxInputSize) return report;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::istringstream source(raw);
    Brelt::DecompressingStream in(source);
    const Brelt::Compression kind = in.compression();
    std::string text;
    try {
        char block[4096];
        while (text.size() <= maxInputSize && in.read(block, sizeof(block)).gcount() > 0) {
            text.append(block, static_cast<std::size_t>(in.gcount()));
        }
    } catch (const Brelt::ReadError& e) {
        report.outcome = Outcome::rejected;
        report.error = e.what();
        const std::string name = Brelt::compressionName(kind);
        if (kind == Brelt::Compression::none ||
            report.error.find(", " + name + " input ") == std::string::npos) {
            report.finding = "decompression error of " + name + " input: " + report.error;
        }
        return report;
    }
    if (text.size() > maxInputSize) return report;
    if (kind == Brelt::Compression::none && text != raw) {
        report.finding = "plain input changed by the decompressing stream";
        return report;
    }
    return runReaderHarness(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace fuzz
