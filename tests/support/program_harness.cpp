// The logic-program and pseudo-Boolean harnesses declared in
// support/reader_harness.h.

#include "program_builder.h"
#include "support/program_scanners.h"
#include "support/reader_harness.h"
#include "support/solve_job.h"

#include <algorithm>
#include <new>

namespace fuzz {

namespace {

using Brelt::BreltFacade;
using Brelt::Input;

// Inputs with more literals than this are not compared with brute force,
// which evaluates every rule or constraint for each of up to 2^12 sets.
const std::size_t maxOracleLits = maxBruteForceLits;

typedef std::vector<bool> Assignment; // [i] for atom or variable i; [0] unused

// A job of the application that records each model as the truth values of
// the first items atoms (a logic program) or variables (a PB problem) of
// the text.
class HarnessJob : public Brelt::Job {
public:
    HarnessJob(Input::Format f, int n) : format(f), items(n) {}

    // The atoms of the program are the ones the builder holds when its
    // preprocessing starts. Transformed rules then get auxiliary atoms
    // numbered after them, which may reuse the number of an atom that the
    // text mentions only where rule simplification dropped it: such an atom
    // is in no rule, hence false.
    void state(BreltFacade::Event e, BreltFacade& f) override {
        if (e == BreltFacade::eventStateEnter && f.state() == BreltFacade::statePreprocess &&
            f.api()) {
            programAtoms = f.api()->numAtoms();
        }
    }

    void event(BreltFacade::Event e, BreltFacade& f) override {
        Job::event(e, f);
        if (e == BreltFacade::eventModel) record();
    }

    // The current assignment as a model.
    void record() {
        Assignment m(static_cast<std::size_t>(items) + 1);
        Brelt::ProgramBuilder* api = facade.api();
        for (int i = 1; i <= items; ++i) {
            const Brelt::Var v = static_cast<Brelt::Var>(i);
            if (format == Input::OPB) {
                m[i] = solver.isTrue(Brelt::posLit(v));
            } else if (v < programAtoms) {
                m[i] = solver.isTrue(api->getAtom(api->getEqAtom(v))->literal());
            }
        }
        for (Brelt::Var v = 1; v <= solver.numVars(); ++v) {
            partialModel = partialModel || solver.value(v) == Brelt::value_free;
        }
        assignments.push_back(m);
    }

    const Input::Format format;
    const int items;
    Brelt::uint32 programAtoms = 0;
    std::vector<Assignment> assignments;
};

// A named command line of the option table.
struct Setting {
    const char* name;
    std::vector<std::string> args;
};

struct Run {
    const char* name;
    Outcome outcome = Outcome::unknown;
    std::string error;
    std::string finding;
    std::vector<Assignment> models;
    std::vector<std::vector<int64_t>> costs; // reported objective values of each model
};

// One job on the text with the options; bounded stops after preprocessing
// and searches with the conflict budget, otherwise the search runs to its end.
Run runJob(const Setting& setting, const std::string& text, Input::Format f, int items,
           bool bounded) {
    Run r;
    r.name = setting.name;
    HarnessJob job(f, items);
    if (!job.configure(setting.args)) {
        r.finding = "options refused: " + job.messages.error;
        return r;
    }
    job.config.onlyPre = bounded;
    try {
        job.run(text, f);
    } catch (const Brelt::BreltError& e) {
        r.outcome = Outcome::rejected;
        r.error = e.what();
        return r;
    }
    if (job.facade.result() == BreltFacade::resultUnsat) {
        r.outcome = Outcome::unsat;
    } else if (bounded) {
        const Brelt::ValueRep v = job.solver.search(searchBudget, 50, 0.0, false);
        if (v == Brelt::value_true) {
            job.record();
            r.outcome = Outcome::sat;
        } else if (v == Brelt::value_false) {
            r.outcome = Outcome::unsat;
        }
    } else if (job.facade.more()) {
        r.finding = "a search without limits stopped early";
    } else {
        r.outcome = Outcome::sat;
    }
    if (job.partialModel) r.finding = "a model leaves a variable unassigned";
    r.models = job.assignments;
    r.costs = job.costs;
    return r;
}

// The runs end alike: the same rejection, or no model where another
// refuted the input.
std::string compareRuns(const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        if (!r.finding.empty()) return std::string(r.name) + ": " + r.finding;
    }
    const Run* sat = nullptr;
    const Run* unsat = nullptr;
    for (const Run& r : runs) {
        if (r.outcome == Outcome::rejected) {
            if (r.error != runs[0].error || runs[0].outcome != Outcome::rejected) {
                return std::string("the runs end differently: ") + runs[0].name + " '" +
                       runs[0].error + "', " + r.name + " '" + r.error + "'";
            }
        } else if (runs[0].outcome == Outcome::rejected) {
            return std::string("the runs end differently: ") + runs[0].name + " '" + runs[0].error +
                   "', " + r.name + " read the input";
        }
        if (r.outcome == Outcome::sat && !sat) sat = &r;
        if (r.outcome == Outcome::unsat && !unsat) unsat = &r;
    }
    if (sat && unsat) {
        return std::string(sat->name) + " found a model, " + unsat->name + " refuted the input";
    }
    return std::string();
}

std::string setText(const Assignment& m) {
    std::string s = "{";
    for (std::size_t i = 1; i < m.size(); ++i) {
        if (!m[i]) continue;
        if (s.size() > 1) s += ',';
        s += std::to_string(i);
    }
    return s + "}";
}

uint64_t maskOf(const Assignment& m) {
    uint64_t x = 0;
    for (std::size_t i = 1; i < m.size(); ++i) x |= uint64_t(m[i]) << (i - 1);
    return x;
}

// The models of a complete run as masks, sorted; empty with a finding
// if one of them was reported twice.
std::vector<uint64_t> sortedMasks(const Run& r, std::string& finding) {
    std::vector<uint64_t> out;
    for (const Assignment& m : r.models) out.push_back(maskOf(m));
    std::sort(out.begin(), out.end());
    if (std::adjacent_find(out.begin(), out.end()) != out.end()) {
        finding = std::string(r.name) + ": a model reported twice";
    }
    return out;
}

// Runs the text to its end under each enumeration setting and, if given,
// the optimization setting (the last run then); the models each
// enumeration finds must be want, the sorted masks of brute force.
std::string enumerateAll(const std::string& text, Input::Format f, int items,
                         const std::vector<Setting>& enumerations, const Setting* optimization,
                         const std::vector<uint64_t>& want, const char* what,
                         std::vector<Run>& runs) {
    const std::size_t first = runs.size();
    for (const Setting& e : enumerations) runs.push_back(runJob(e, text, f, items, false));
    if (optimization) runs.push_back(runJob(*optimization, text, f, items, false));
    std::string finding = compareRuns(runs);
    if (!finding.empty() || runs[0].outcome == Outcome::rejected) return finding;
    for (std::size_t i = first; i != first + enumerations.size(); ++i) {
        const std::vector<uint64_t> got = sortedMasks(runs[i], finding);
        if (!finding.empty()) return finding;
        if (got != want) {
            return std::string(runs[i].name) + ": " + std::to_string(got.size()) + ' ' + what +
                   " enumerated, brute force finds " + std::to_string(want.size()) +
                   (got.size() == want.size() ? " others" : "");
        }
    }
    return std::string();
}

// check gives the fault of one model, or "".
template <class Check> std::string checkModels(const std::vector<Run>& runs, Check check) {
    for (const Run& r : runs) {
        for (const Assignment& m : r.models) {
            const std::string f = check(m);
            if (!f.empty()) return std::string(r.name) + ": model " + setText(m) + ' ' + f;
        }
    }
    return std::string();
}

Report reportOf(const std::vector<Run>& runs, std::string finding) {
    Report report;
    report.outcome = runs[0].outcome == Outcome::unknown ? runs[1].outcome : runs[0].outcome;
    report.error = runs[0].error;
    report.finding = std::move(finding);
    return report;
}

// ------------------------------------------------------------- logic programs

oracle::AtomSet atomSetOf(const Assignment& m) { return static_cast<oracle::AtomSet>(maskOf(m)); }

std::string checkAnswerSet(const oracle::Program& p, const Assignment& m) {
    const oracle::AtomSet s = atomSetOf(m);
    if (oracle::reductLeastModel(p, s) != s) return "is no answer set";
    for (int a : p.computePos) {
        if (!m[a]) return "leaves atom " + std::to_string(a) + " of B+ false";
    }
    for (int a : p.computeNeg) {
        if (m[a]) return "makes atom " + std::to_string(a) + " of B- true";
    }
    return std::string();
}

std::size_t literalsOf(const oracle::Program& p) {
    std::size_t n = 0;
    for (const oracle::Rule& r : p.rules)
        n += r.heads.size() + r.body.pos.size() + r.body.neg.size();
    for (const oracle::Minimize& m : p.minimize) n += m.body.pos.size() + m.body.neg.size();
    return n;
}

const std::vector<Setting> kLpBounded = {
    {"preprocessed run", {"--backprop"}},
    {"run without preprocessing, sat configuration",
     {"--eq=0", "--configuration=sat", "--trans-ext=all"}}};
const std::vector<Setting> kLpEnumerations = {
    {"enumeration", {"-n", "0", "--opt-ignore", "--backprop"}},
    {"enumeration of transformed rules",
     {"-n", "0", "--opt-ignore", "--eq=0", "--trans-ext=all", "--heuristic=vmtf"}}};
const Setting kLpOptimization = {"optimization", {"-n", "0", "--eq=0"}};

// All answer sets and, with minimize statements, the optimum, against brute force.
std::string solveSmallProgram(const std::string& text, const oracle::Program& p,
                              std::vector<Run>& runs) {
    const std::vector<oracle::AtomSet> sets = oracle::answerSets(p);
    const std::vector<uint64_t> want(sets.begin(), sets.end());
    const bool optimize = !p.minimize.empty();
    std::string finding =
        enumerateAll(text, Input::SMODELS, p.numAtoms, kLpEnumerations,
                     optimize ? &kLpOptimization : nullptr, want, "answer sets", runs);
    if (!finding.empty() || !optimize || want.empty() || runs[0].outcome == Outcome::rejected) {
        return finding;
    }
    const Run& opt = runs.back();
    if (opt.models.empty()) return "optimization: no answer set found";
    if (oracle::costs(p, atomSetOf(opt.models.back())) != oracle::optimum(p)) {
        return "optimization: the last answer set " + setText(opt.models.back()) +
               " is not of least cost";
    }
    return std::string();
}

// ------------------------------------------------------------ pseudo-Boolean

std::string checkPbModel(const oracle::PbProblem& p, const Assignment& m) {
    for (std::size_t i = 0; i != p.constraints.size(); ++i) {
        const oracle::PbConstraint& c = p.constraints[i];
        if (!oracle::meets(c, oracle::valueOf(c.sum, m))) {
            return "falsifies constraint " + std::to_string(i + 1) + " of the text";
        }
    }
    return std::string();
}

std::size_t literalsOf(const oracle::PbProblem& p) {
    std::size_t n = p.objective.size();
    for (const oracle::PbConstraint& c : p.constraints) n += c.sum.size();
    return n;
}

const std::vector<Setting> kPbBounded = {
    {"Berkmin run", {}}, {"sat configuration run", {"--configuration=sat"}}};
const std::vector<Setting> kPbEnumerations = {
    {"enumeration", {"-n", "0", "--opt-ignore"}},
    {"enumeration with SatELite", {"-n", "0", "--opt-ignore", "--sat-prepro", "--heuristic=vmtf"}}};
const Setting kPbOptimization = {"optimization", {"-n", "0"}};

// All models and, with an objective, the optimum, against brute force.
std::string solveSmallPb(const std::string& text, const oracle::PbProblem& p,
                         std::vector<Run>& runs) {
    const std::vector<uint64_t> want = oracle::pbModels(p);
    std::string finding =
        enumerateAll(text, Input::OPB, p.vars, kPbEnumerations,
                     p.hasObjective ? &kPbOptimization : nullptr, want, "models", runs);
    if (!finding.empty() || !p.hasObjective || want.empty() ||
        runs[0].outcome == Outcome::rejected) {
        return finding;
    }
    const Run& opt = runs.back();
    if (opt.models.empty()) return "optimization: no model found";
    const int64_t best = oracle::pbOptimum(p).value;
    const int64_t last = oracle::valueOf(p.objective, opt.models.back());
    if (last != best) {
        return "optimization: the last model " + setText(opt.models.back()) + " has objective " +
               std::to_string(last) + ", the optimum is " + std::to_string(best);
    }
    if (opt.costs.empty() || opt.costs.back() != std::vector<int64_t>{best}) {
        return "optimization: the reported objective of the last model is not " +
               std::to_string(best);
    }
    return std::string();
}

} // namespace

Report runLparseHarness(const std::uint8_t* data, std::size_t size) {
    if (size > maxInputSize) return Report();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const oracle::ScannedLparse scan = oracle::scanLparse(text);
    // Every atom up to the largest identifier gets a node in the builder.
    if (scan.maxAtom > maxAnnouncedVars) return Report();
    const oracle::Program& p = scan.program;
    const int items = scan.hasProgram ? p.numAtoms : 0;
    try {
        const Input::Format f = Input::SMODELS;
        std::vector<Run> runs;
        for (const Setting& b : kLpBounded) runs.push_back(runJob(b, text, f, items, true));
        std::string finding = compareRuns(runs);
        if (finding.empty() && scan.hasProgram)
            finding = checkModels(runs, [&p](const Assignment& m) { return checkAnswerSet(p, m); });
        if (finding.empty() && scan.hasProgram && p.numAtoms <= maxBruteForceVars &&
            literalsOf(p) <= maxOracleLits) {
            finding = solveSmallProgram(text, p, runs);
        }
        return reportOf(runs, finding);
    } catch (const std::bad_alloc&) {
        return Report();
    }
}

Report runOpbHarness(const std::uint8_t* data, std::size_t size) {
    if (size > maxInputSize) return Report();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (announcesTooManyVars(text)) return Report();
    const oracle::ScannedOpb scan = oracle::scanOpb(text);
    const oracle::PbProblem& p = scan.problem;
    try {
        const Input::Format f = Input::OPB;
        std::vector<Run> runs;
        for (const Setting& b : kPbBounded) runs.push_back(runJob(b, text, f, p.vars, true));
        std::string finding = compareRuns(runs);
        if (finding.empty() && scan.complete)
            finding = checkModels(runs, [&p](const Assignment& m) { return checkPbModel(p, m); });
        const bool small = p.vars <= maxBruteForceVars && literalsOf(p) <= maxOracleLits;
        // A refuting run read at most the constraints before the first
        // malformed item: a model of those refutes the refutation.
        const bool refuted = runs[0].outcome == Outcome::unsat || runs[1].outcome == Outcome::unsat;
        if (finding.empty() && small && refuted && !oracle::pbModels(p).empty()) {
            finding = "unsatisfiable verdict on a satisfiable problem";
        }
        if (finding.empty() && small && scan.complete) finding = solveSmallPb(text, p, runs);
        return reportOf(runs, finding);
    } catch (const std::bad_alloc&) {
        return Report();
    }
}

} // namespace fuzz
