// The in-process solving job of the tests: the option table, the stream
// reader and the facade driven as the application drives them, with every
// model recorded.

#include "support/solve_job.h"

#include "heuristics.h"
#include "minimize_constraint.h"
#include "program_builder.h"
#include "reader.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace Brelt {

// GoogleTest finds this through argument-dependent lookup when it prints a test parameter, so it
// must stay in the namespace of OptionSet.
void PrintTo(const OptionSet& set, std::ostream* os) {
    *os << set.name;
    for (const std::string& a : set.args) *os << ' ' << a;
}

Job::Job() {
    // config holds the address of a member from here on, so a copied Job would still point at the
    // solver of the original.
    config.solver = &solver;
    options.setConfig(&config);
}

bool Job::configure(std::vector<std::string> args) {
    // The seed is global to the process; without this, a job would depend on those run before it.
    randSeed_g = 1;
    args.insert(args.begin(), "corvane");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change until parse returns.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return parse(static_cast<int>(args.size()), argv.data(), parsePositional);
}

void Job::run(const std::string& text) {
    std::istringstream in(text);
    // Detection reads from its own stream; the overload opens a fresh one, so parsing starts at
    // the first character.
    run(text, detectFormat(in));
}

void Job::run(const std::string& text, Input::Format format) {
    std::istringstream in(text);
    StreamInput input(in, format);
    options.applyConfiguration(input.format());
    facade.solve(input, config, this);
}

std::set<std::string> Job::markedNames() const {
    std::set<std::string> names;
    if (const AtomIndex* index = solver.strategies.symTab) {
        for (const AtomIndex::value_type& a : *index) {
            if (a.second.consequence) names.insert(a.second.name);
        }
    }
    return names;
}

void Job::event(BreltFacade::Event e, BreltFacade& f) {
    if (e == BreltFacade::eventProgramPrepared) options.applyLoopConfiguration(f);
    if (e != BreltFacade::eventModel) return;
    uint64_t mask = 0;
    for (Var v = 1; v <= solver.numVars(); ++v) {
        if (solver.value(v) == value_free) partialModel = true;
        // With variables 1 and 3 true the mask is 1 + 4 = 5. The bound keeps the shift below 64
        // bits; later variables still count for partialModel.
        if (v <= 64 && solver.value(v) == value_true) mask |= uint64_t(1) << (v - 1);
    }
    models.push_back(mask);
    std::set<std::string> names;
    if (const AtomIndex* index = solver.strategies.symTab) {
        for (const AtomIndex::value_type& a : *index) {
            if (!a.second.name.empty() && solver.isTrue(a.second.lit)) {
                names.insert(a.second.name);
            }
        }
    }
    // Added even when there is no symbol table, so that models and namedModels share their
    // indices.
    namedModels.push_back(names);
    if (const MinimizeConstraint* m = config.solve.enumerator->minimize()) {
        std::vector<int64_t> c;
        for (uint32 i = 0; i != m->numRules(); ++i) c.push_back(m->sum(i));
        costs.push_back(c);
    }
}

void Job::initOptions(ProgramOptions::OptionGroup& visible, ProgramOptions::OptionGroup& hidden) {
    options.initOptions(visible, hidden);
}

void Job::addDefaults(std::string& defaults) { options.addDefaults(defaults); }

bool Job::validateOptions(ProgramOptions::OptionValues& values, Messages& m) {
    return options.validateOptions(values, m);
}

std::vector<std::set<std::string>> sortedNamedModels(const Job& job) {
    // Sorts a copy, leaving the job's own list in the order found; a repeated model stays
    // repeated.
    std::vector<std::set<std::string>> out = job.namedModels;
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace Brelt
