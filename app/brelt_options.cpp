// The solver's option table: declarations and help texts, the mappers that
// turn option texts into settings, the default command line, the checks
// after parsing and the configurations.

#include "brelt_options.h"

#include "brelt_facade.h"
#include "heuristics.h"
#include "proof.h"
#include "satelite.h"
#include "solver.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Brelt {

namespace po = ProgramOptions;

namespace {

// Numbers of the restart sequence come as doubles; negative ones mean 0.
uint32 toUint32(double d) {
    // The test is written as !(d > 0.0) so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(d > 0.0)) return 0;
    // Converting a double outside the range of uint32 is undefined behaviour, so large values are
    // capped before the cast. For example 1e10 gives UINT32_MAX, while 100.7 passes both tests and
    // is cut to 100.
    if (d >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32>(d);
}

// Pairs a word with an int code. mapWord deduces one type T from the yes and no codes, the table
// and the output together, which is why enum values are cast to int wherever this table type is
// used with it.
typedef std::pair<const char*, int> WordCode;

// A word option: a bool text selects yesCode or noCode, any other text must be
// one of the words (compared in lower case).
template <class T, std::size_t N>
bool mapWord(const std::string& text, T yesCode, T noCode,
             const std::pair<const char*, T> (&words)[N], T& out) {
    // Lower-casing a copy makes the words case-insensitive; the tables must therefore hold
    // lower-case words, or they could not match.
    std::string t = po::toLower(text);
    bool b;
    // The bool reading comes first, so a text that reads as yes or no is settled here and the
    // table is not consulted for it.
    if (po::parseValue(t, b)) {
        out = b ? yesCode : noCode;
        return true;
    }
    for (const std::pair<const char*, T>& w : words) {
        if (t == w.first) {
            out = w.second;
            return true;
        }
    }
    // An unknown word leaves out untouched, so a caller that fails here keeps its previous
    // setting.
    return false;
}

// The SAT configuration as command-line texts: SatELite-like preprocessing
// with limits, VSIDS with full progress saving, glue-based restarts and
// learnt-nogood tiers instead of the geometric restarts and the size-based
// database limit, trail reuse at restarts, and recursive strengthening of
// conflict nogoods.
//
// Each entry is set only where the command line leaves its option out. The
// glue techniques replace the restart sequence and the size limit, so they
// belong to those options too: a command line that gives --restarts (or
// --deletion) chooses the restart (deletion) policy itself, and the
// configuration leaves the glue restarts (the glue reduction) off.
//
// The program configuration decides by VSIDS. Phase saving, the glue-based
// learnt-nogood tiers, recursive strengthening, trail reuse, rephasing and
// walks keep the geometric restarts and join in for OPB problems and for
// programs whose positive loops survive preprocessing (where the loop
// nogoods and the supports of the reached atoms are worth keeping); on
// tight programs phase saving and the glue tiers lose, several times on
// Latin squares and colourings. Glue restarts lose on programs and OPB
// (unsatisfiable programs with loops, colourings), so none of them has
// those. OPB optimization restarts from each better model with its values as
// phases: backtracking from the model holds off every restart after the
// first model, and the improvements then come in small steps; a program's
// optimization is left as it is.
struct ConfigurationEntry {
    // Key of the option in two places: initOptions looks it up in the visible group, and
    // validateOptions checks under this name whether the command line gave it. An option
    // registered in the hidden group would not be found.
    const char* name;
    // Goes through the option's own parser in applyPart, so it has to be a text that the command
    // line would accept for that option too.
    const char* text;
    const char* policy; // the classic option that also drops this entry, or null
    unsigned parts;     // the ConfigurationPart bits of the configurations that set it
};
// The three masks say when an entry joins in. bothHeuristic entries are set as soon as the program
// configuration is chosen; bothSearch entries wait for OPB input or for a program with surviving
// loops; satOnly entries belong to the sat configuration alone.
const unsigned satOnly = ConfigurationPart::sat;
const unsigned bothHeuristic = ConfigurationPart::sat | ConfigurationPart::program;
const unsigned bothSearch = ConfigurationPart::sat | ConfigurationPart::programSearch;
// Example for the policy column: --restarts=50 drops the entries restarts, glue-restarts and
// restart-blocking, so plain restarts remain. With --glue-restarts=1.5 just that one entry goes,
// and restarts=no and restart-blocking=1.4 are still set around the user's margin.
const ConfigurationEntry configurationEntries_g[] = {
    {"heuristic", "vsids", nullptr, bothHeuristic},
    {"restarts", "no", nullptr, satOnly},
    {"glue-restarts", "1.2", "restarts", satOnly},
    {"restart-blocking", "1.4", "restarts", satOnly},
    {"deletion", "no", nullptr, bothSearch},
    {"glue-reduce", "500,100", "deletion", bothSearch},
    {"glue-tiers", "2,6", "deletion", bothSearch},
    {"save-progress", "all", nullptr, bothSearch},
    {"recursive-str", "yes", nullptr, bothSearch},
    {"sat-prepro", "20,25,120", nullptr, satOnly},
    {"reuse-trail", "yes", nullptr, bothSearch},
    {"rephase", "1000", nullptr, bothSearch},
    {"walk", "100", nullptr, bothSearch},
    {"tier1-idle", "4", "deletion", bothSearch},
    {"model-phases", "yes", nullptr, ConfigurationPart::opbSearch},
};

// Builds the preprocessor from the parsed limits and hands the pointer to the strategies; no copy
// of it is kept here. A limit of -1 turns into 4294967295 by the cast to uint32, so for iterations
// and occurrences it acts as the largest possible bound.
void installSatElite(SolverStrategies& strategies, const SatEliteLimits& limits) {
    SatElite* pre = new SatElite();
    pre->maxIters = static_cast<uint32>(limits.maxIters);
    pre->maxOcc = static_cast<uint32>(limits.maxOcc);
    pre->maxTime = limits.maxTime;
    strategies.setSatPrePro(pre);
}

} // namespace

// A wrapper merely carries a pointer to the settings and has no text form of its own. Options of
// these two types name a mapper through parser(); a text that reached this generic overload would
// be rejected.
bool parseValue(const std::string&, SolverStrategiesWrapper&) { return false; }
bool parseValue(const std::string&, SolveOptionsWrapper&) { return false; }

// Takes effect through the global randSeed_g and not through a bound variable, since the option is
// declared without a target. Positive seeds are stored; -1 is accepted and leaves the generator's
// seed alone; 0 and other negative numbers are refused.
bool mapSeed(const std::string& text, int& seed) {
    if (!po::parseValue(text, seed)) return false;
    if (seed > 0) randSeed_g = static_cast<uint32>(seed);
    return seed > 0 || seed == -1;
}

// -1 is the value of an option not given; other negative counts are invalid.
bool mapNumber(const std::string& text, int& n) { return po::parseValue(text, n) && n >= -1; }

// Stores the lower-case form, so "Berkmin" and "BERKMIN" both become "berkmin" and later
// comparisons need a single spelling. On an unknown name the old one stays.
bool mapHeuristic(const std::string& text, std::string& name) {
    std::string h = po::toLower(text);
    if (h != "berkmin" && h != "vmtf" && h != "vsids" && h != "unit" && h != "none") return false;
    name = h;
    return true;
}

bool parseValue(const std::string& text, ProgramBuilder::ExtendedRuleMode& mode) {
    typedef ProgramBuilder P;
    static const std::pair<const char*, P::ExtendedRuleMode> words[] = {
        {"all", P::ext_all},       {"choice", P::ext_choice}, {"card", P::ext_card},
        {"weight", P::ext_weight}, {"integ", P::ext_integ},   {"dynamic", P::ext_dynamic}};
    // A plain yes stands for ext_all and no for ext_no, which is why the table has no entry for
    // "no".
    return mapWord(text, P::ext_all, P::ext_no, words, mode);
}

bool parseValue(const std::string& text, DefaultUnfoundedCheck::ReasonStrategy& strategy) {
    typedef DefaultUnfoundedCheck U;
    static const std::pair<const char*, U::ReasonStrategy> words[] = {
        {"common", U::common_reason},
        {"shared", U::shared_reason},
        {"distinct", U::distinct_reason}};
    // Here yes means common_reason, the default representation, and no means only_reason, the mode
    // the help text describes as learning no loop formulas.
    return mapWord(text, U::common_reason, U::only_reason, words, strategy);
}

bool parseValue(const std::string& text, Lookahead::Type& type) {
    static const std::pair<const char*, Lookahead::Type> words[] = {
        {"atom", Lookahead::atom}, {"body", Lookahead::body}, {"hybrid", Lookahead::hybrid}};
    // A plain yes selects lookahead on atoms, the same type that --no-lookback falls back to when
    // no lookahead is given.
    return mapWord(text, Lookahead::atom, Lookahead::no, words, type);
}

// Splits the text into three outcomes: a yes or no that sets install and keeps the default limits,
// a list that sets install and overrides limits from the left, or a failure. On failure install is
// not written, so callers must test the result before reading it.
bool parseSatElite(const std::string& text, bool& install, SatEliteLimits& limits) {
    limits = SatEliteLimits();
    std::vector<int> list;
    bool b;
    // Must be tested before the bool reading below: "1" is meant as one iteration with default
    // values for the other limits, not as yes, which would keep the default iteration limit too.
    if (text == "1") {
        list.push_back(1); // a list, although "1" also reads as yes
    } else if (po::parseValue(text, b)) {
        install = b;
        return true;
    } else if (!po::parseValue(text, list)) {
        return false;
    }
    install = true;
    // List positions map onto the limits in this order: "20,25,120" sets 20 iterations, an
    // occurrence cutoff of 25 and 120 seconds. With "20,25" the time limit keeps its default, and
    // numbers after the third are ignored.
    int* fields[3] = {&limits.maxIters, &limits.maxOcc, &limits.maxTime};
    for (std::size_t i = 0; i != list.size() && i != 3; ++i) *fields[i] = list[i];
    return true;
}

// Works during parsing: an accepted text other than no creates the preprocessor at once in the
// solver's strategies. A text of no installs nothing.
bool mapSatElite(const std::string& text, SolverStrategiesWrapper& s) {
    bool install;
    SatEliteLimits limits;
    if (!parseSatElite(text, install, limits)) return false;
    if (install) installSatElite(*s.strategies, limits);
    return true;
}

bool mapSaveProg(const std::string& text, SolverStrategiesWrapper& s) {
    // The starting value serves the option without an argument: empty text skips the number
    // parsing below and leaves n at 1.
    int n = 1;
    if (po::toLower(text) == "all") {
        n = SolverStrategies::saveAll;
    } else if (!text.empty() && (!po::parseValue(text, n) || n < 0)) {
        return false;
    }
    s.strategies->saveProgress = n;
    return true;
}

bool mapStrengthen(const std::string& text, SolverStrategiesWrapper& s) {
    // The codes are bit sets of antecedent kinds. "tern" includes the binary bit because it widens
    // the check to ternary antecedents without giving up the binary ones; no gives 0, the empty
    // set.
    static const WordCode words[] = {{"all", int(CflMin_t::all)},
                                     {"bin", int(CflMin_t::binary)},
                                     {"tern", int(CflMin_t::binary | CflMin_t::ternary)}};
    int mode;
    if (!mapWord(text, int(CflMin_t::all), 0, words, mode)) return false;
    s.strategies->cflMinAntes = static_cast<uint32>(mode);
    return true;
}

bool mapContract(const std::string& text, SolverStrategiesWrapper& s) {
    int n;
    if (!po::parseValue(text, n)) return false;
    // The field is a length threshold, so "do not contract" has to be the largest length and not
    // 0. With the default of 250 a nogood of 251 literals is contracted, one of 250 is not.
    s.strategies->compress = n == 0 ? UINT32_MAX : static_cast<uint32>(n);
    return true;
}

bool mapRandFreq(const std::string& text, SolveOptionsWrapper& p) {
    double f;
    if (!po::parseValue(text, f)) return false;
    if (f >= 0.0 && f <= 1.0) p.params->randFreq = f;
    return true;
}

bool mapRandProb(const std::string& text, SolveOptionsWrapper& p) {
    bool b;
    // A yes stands for 50 passes of at most 20 conflicts; a no returns without writing, so the
    // parameters keep the values they had. Texts that are not bools go on to the pair form.
    if (po::parseValue(text, b)) {
        if (b) {
            p.params->randRuns = 50;
            p.params->randConflicts = 20;
        }
        return true;
    }
    std::pair<int, int> runs(0, 0);
    if (!po::parseValue(text, runs)) return false;
    // Both numbers have to be nonzero to take effect, since either a pass count or a conflict
    // limit of 0 means no probing; such a pair is accepted without changing the parameters.
    if (runs.first != 0 && runs.second != 0) {
        p.params->randRuns = static_cast<uint32>(runs.first);
        p.params->randConflicts = static_cast<uint32>(runs.second);
    }
    return true;
}

bool mapRestarts(const std::string& text, SolveOptionsWrapper& p) {
    SolveParams& sp = *p.params;
    bool b;
    if (po::parseValue(text, b)) {
        // All three numbers are cleared so that no factor or outer bound of an earlier sequence
        // survives; a yes keeps the sequence already set.
        if (!b) {
            sp.restartBase = 0;
            sp.restartInc = 0.0;
            sp.restartOuter = 0;
        }
        return true;
    }
    std::vector<double> v;
    if (!po::parseValue(text, v) || v.empty() || v.size() > 3) return false;
    // Padding with zeros encodes which sequence is meant. "100" gives factor 0 and outer 0, the
    // Luby form; "100,1.5" gives the geometric form with intervals 100, 150, 225 and so on; a
    // nonzero third number selects the inner-outer form.
    v.resize(3, 0.0);
    sp.restartBase = toUint32(v[0]);
    sp.restartOuter = toUint32(v[2]);
    // A factor in (0, 1) would shrink the intervals; it keeps the previous one.
    if (v[1] >= 1.0 || v[1] == 0.0) sp.restartInc = v[1];
    return true;
}

bool mapShuffle(const std::string& text, SolveOptionsWrapper& p) {
    std::pair<int, int> s(0, 0);
    if (!po::parseValue(text, s)) return false;
    p.params->shuffleFirst = static_cast<uint32>(s.first);
    p.params->shuffleNext = static_cast<uint32>(s.second);
    return true;
}

bool mapReduce(const std::string& text, SolveOptionsWrapper& p) {
    SolveParams& sp = *p.params;
    bool b;
    if (po::parseValue(text, b)) {
        // The bool form touches noDeletion alone and keeps the three size numbers, so a yes means
        // deletion with the current limits.
        sp.noDeletion = !b;
        return true;
    }
    std::vector<double> v;
    if (!po::parseValue(text, v) || v.size() > 3) return false;
    // Fills in missing numbers from the right: "2" becomes 2.0, 1.1, 3.0. The values repeat the
    // defaults announced in the help text and in addDefaults, so the three places have to change
    // together.
    const double defaults[3] = {3.0, 1.1, 3.0};
    for (std::size_t i = v.size(); i < 3; ++i) v.push_back(defaults[i]);
    // The lower bounds keep the limit formula of the help text meaningful: the base is a divisor
    // and must not reach 0, and a growth below 1.0 would shrink the database. With the defaults
    // and a problem size of 3000, the limit starts at 1000, is 1100 after one restart and is
    // capped at 9000, reached at the 24th.
    sp.reduceBase = std::max(v[0], 0.0001);
    sp.reduceInc = std::max(v[1], 1.0);
    sp.reduceMaxF = std::max(v[2], 0.0001);
    return true;
}

bool mapGlueReduce(const std::string& text, SolverStrategiesWrapper& s) {
    bool b;
    // Just the negative reading ends here. A text such as "1" also reads as a bool, but as true,
    // and goes on to be taken as an interval of one conflict.
    if (po::parseValue(text, b) && !b) {
        s.strategies->reduceFirst = s.strategies->reduceInc = 0;
        return true;
    }
    std::vector<int> v;
    // The first interval has to be positive because 0 in reduceFirst is the code for "off", which
    // the branch above writes; "0,100" is therefore refused if it gets this far.
    if (!po::parseValue(text, v) || v.empty() || v.size() > 2 || v[0] <= 0) return false;
    // A missing second number means no growth, so "500" reduces at a constant interval, while
    // "500,100" gives intervals of 500, 600, 700 conflicts for k = 0, 1, 2.
    v.resize(2, 0);
    if (v[1] < 0) return false;
    s.strategies->reduceFirst = static_cast<uint32>(v[0]);
    s.strategies->reduceInc = static_cast<uint32>(v[1]);
    return true;
}

bool mapGlueTiers(const std::string& text, SolverStrategiesWrapper& s) {
    std::pair<int, int> t(0, 0);
    // The tiers must be nested, so the order is checked before either field is written. With
    // "2,6", glue up to 2 is the core tier and glue 3 to 6 the middle one; "3,3" is allowed and
    // leaves the middle tier empty.
    if (!po::parseValue(text, t) || t.first < 0 || t.second < t.first) return false;
    s.strategies->glueCore = static_cast<uint32>(t.first);
    s.strategies->glueMid = static_cast<uint32>(t.second);
    return true;
}

// A number of at least lo, read as P and stored as T, or "no" for 0.
template <class T, class P> bool mapAtLeast(const std::string& text, P lo, T& out) {
    // A true reading is deliberately not used up here: "1" reads as yes, but must reach the number
    // parsing below and count as the number 1.
    bool b;
    if (po::parseValue(text, b) && !b) {
        out = T(0);
        return true;
    }
    P x;
    // Negating x >= lo instead of testing x < lo also refuses NaN, for which both comparisons are
    // false. Reading as P before storing as T lets a negative number be refused before it could
    // wrap around in an unsigned field.
    if (!po::parseValue(text, x) || !(x >= lo)) return false;
    out = static_cast<T>(x);
    return true;
}

// A factor of at least 1.0, or "no" for 0.
bool mapFactor(const std::string& text, double& out) { return mapAtLeast(text, 1.0, out); }

// A stored margin of 0.0 means that glue restarts are off. It cannot collide with a real margin,
// since mapFactor refuses numbers below 1.0; the block factor in the next mapper is coded in the
// same way.
bool mapGlueRestarts(const std::string& text, SolverStrategiesWrapper& s) {
    return mapFactor(text, s.strategies->restartMargin);
}

bool mapRestartBlocking(const std::string& text, SolverStrategiesWrapper& s) {
    return mapFactor(text, s.strategies->blockFactor);
}

bool mapTargetPhase(const std::string& text, SolverStrategiesWrapper& s) {
    // The single table word is the middle setting between yes, which maps to always, and no. Codes
    // travel as int and are turned back into the enum when stored.
    static const std::pair<const char*, int> words[] = {{"stable", int(TargetPhase_t::stable)}};
    int mode;
    if (!mapWord(text, int(TargetPhase_t::always), int(TargetPhase_t::no), words, mode)) {
        return false;
    }
    s.strategies->targetPhase = TargetPhase_t::Mode(mode);
    return true;
}

// A count >= 0 of the strategy field, or "no" for 0.
template <uint32 SolverStrategies::*field>
bool mapCount(const std::string& text, SolverStrategiesWrapper& s) {
    // The literal 0 makes the text be read as int although the field is uint32, so "-1" is refused
    // instead of becoming 4294967295. As the field is a template argument, every instance is a
    // plain function that parser() can take, without a separate mapper for each counter.
    return mapAtLeast(text, 0, s.strategies->*field);
}

// <n1[,n2]>: every n1 conflicts (0 = off), n2 >= 0 per mille (100 if left
// out); yes or no value for 1000,100, no for off. Numbers are read first, so 1 is
// an interval, not yes.
bool mapVivify(const std::string& text, SolverStrategiesWrapper& s) {
    SolverStrategies& st = *s.strategies;
    std::vector<int> v;
    bool b;
    if (!po::parseValue(text, v) || v.empty()) {
        if (!po::parseValue(text, b)) return false;
        // Replaces whatever the failed list parse may have left in v by a single number, so that
        // yes and no run through the same padding and checks as numbers: yes ends as 1000,100 and
        // no as 0,100, where the interval 0 switches vivification off.
        v.assign(1, b ? 1000 : 0);
    }
    // Pads short lists but does not cut long ones: resizing straight to 2 would drop a third
    // number silently, whereas this way "1000,100,5" still has three entries and is refused in the
    // next line.
    v.resize(std::max<std::size_t>(v.size(), 2), 100);
    if (v.size() > 2 || v[0] < 0 || v[1] < 0) return false;
    st.vivifyInterval = static_cast<uint32>(v[0]);
    st.vivifyEffort = static_cast<uint32>(v[1]);
    return true;
}

// <n1[,f]>: the first focused phase lasts n1 > 0 conflicts, each later
// phase f >= 1.0 times the one before (2.0 if left out); "no" for none.
bool mapModes(const std::string& text, SolverStrategiesWrapper& s) {
    bool b;
    // As in the other mappers, a true reading falls through, so "1" means a first phase of one
    // conflict. For no, a first length of 0 is the code for a single unchanging search mode, and
    // the growth factor is left as it was.
    if (po::parseValue(text, b) && !b) {
        s.strategies->modeFirst = 0;
        return true;
    }
    std::vector<double> v;
    if (!po::parseValue(text, v) || v.empty() || v.size() > 2) return false;
    // With the growth factor left out, "1000" gives phases of 1000, 2000, 4000 conflicts. The size
    // was checked before, so nothing is cut off here.
    v.resize(2, 2.0);
    // The list is read as doubles because the factor may be fractional, so the conflict count
    // needs its own checks: at least 1, within uint32 so that the cast below is defined, and
    // whole. "1000.5,2" is refused, and so is NaN, by the negated comparisons.
    if (!(v[0] >= 1.0) || v[0] > 4294967295.0 || v[0] != std::floor(v[0]) || !(v[1] >= 1.0)) {
        return false;
    }
    s.strategies->modeFirst = static_cast<uint32>(v[0]);
    s.strategies->modeGrowth = v[1];
    return true;
}

bool mapStableRestarts(const std::string& text, SolverStrategiesWrapper& s) {
    int n;
    // A unit length of 0 would make every interval of the Luby sequence empty, so it is refused
    // and not taken as "off". With the default unit the intervals start 1024, 1024, 2048.
    if (!po::parseValue(text, n) || n <= 0) return false;
    s.strategies->stableBase = static_cast<uint32>(n);
    return true;
}

bool mapStableDecay(const std::string& text, SolverStrategiesWrapper& s) {
    double f;
    // Both ends are excluded: 0 would wipe out all activities at each conflict and 1 would not
    // decay them. At 0.975 an old activity loses half its weight after about 27 conflicts, against
    // about 14 at the 0.95 of focused phases.
    if (!po::parseValue(text, f) || !(f > 0.0 && f < 1.0)) return false;
    s.strategies->stableDecay = f;
    return true;
}

bool mapConfiguration(const std::string& text, int& configuration) {
    static const WordCode words[] = {{"auto", Configuration_t::automatic},
                                     {"classic", Configuration_t::classic},
                                     {"sat", Configuration_t::sat},
                                     {"program", Configuration_t::program}};
    // Searches its table directly instead of calling mapWord, because a configuration has no yes
    // or no form and mapWord would need codes for both.
    std::string t = po::toLower(text);
    for (const WordCode& w : words) {
        if (t == w.first) {
            configuration = w.second;
            return true;
        }
    }
    return false;
}

bool mapProofFormat(const std::string& text, int& format) {
    const std::string t = po::toLower(text);
    if (t != "binary" && t != "text") return false;
    // The first word decides: after the check above, anything but "binary" can just be "text".
    format = t == "binary" ? ProofWriter::binary : ProofWriter::text;
    return true;
}

void BasicOptions::initOptions(po::OptionGroup& visible) {
    po::OptionGroup basic("Basic Options");
    po::OptionGroupInitHelper add = basic.addOptions();
    add("stats", po::bool_switch(&stats), "Print extended statistics");
    add("quiet,q", po::bool_switch(&quiet), "Do not print models");
    add("asp09", po::bool_switch(&asp09), "Write output in ASP Competition'09 format");
    add("time-limit", po::value<int>(&timeLimit), "Set time limit to <n> seconds", "<n>");
    add("proof", po::value<std::string>(&proof),
        "Write a DRAT proof of unsatisfiability to <file>\n"
        "      CNF input only; excludes --lemma-in",
        "<file>");
    add("proof-format", po::value<int>(&proofFormat)->parser(mapProofFormat),
        "Configure the format of the proof file\n"
        "      Default: binary\n"
        "      Valid:   binary, text\n"
        "        binary: Write binary DRAT (byte-coded steps, as in the SAT competition)\n"
        "        text  : Write clauses as DIMACS lines, deletions prefixed \"d \"",
        "<fmt>");
    visible.addOptions(basic, true);
}

// Binds the options to fields of the configuration and of the solver's strategies, so parsing
// writes the settings in place. Both pointers are dereferenced while the table is built, so
// setConfig must have run with a solver attached.
void GeneralOptions::initOptions(po::OptionGroup& visible, po::OptionGroup& hidden) {
    EnumerateOptions& e = config->enumerate;
    ApiOptions& api = config->api;
    po::OptionGroup general("Brelt - General Options");
    po::OptionGroupInitHelper add = general.addOptions();
    add("number,n", po::value<int>(&e.numModels)->parser(mapNumber),
        "Enumerate at most <num> models (0 for all)\n"
        "      Default: 1 (0 when optimizing/computing consequences)",
        "<num>");
    // No target variable is given since mapSeed writes the global seed itself.
    add("seed", po::value<int>()->parser(mapSeed), "Set random number generator's seed to <num>\n",
        "<num>");
    add("solution-recording", po::bool_switch(&e.recordSolutions),
        "Add conflicts for computed models");
    add("restart-on-model", po::bool_switch(&e.restartOnModel),
        "Restart (instead of backtrack) after each model");
    add("project", po::bool_switch(&e.project),
        "Project models to named atoms in enumeration mode\n");
    add("brave", po::bool_switch(&e.brave), "Compute brave consequences");
    add("cautious", po::bool_switch(&e.cautious), "Compute cautious consequences\n");
    add("pre", po::bool_switch(&config->onlyPre), "Run ASP preprocessor and exit");
    add("opt-all", po::bool_switch(&e.optAll), "Compute all optimal models");
    add("opt-ignore", po::bool_switch(&e.optIgnore), "Ignore minimize statements");
    add("opt-heu", po::bool_switch(&e.optHeu), "Consider minimize statements in heuristics");
    add("model-phases", po::bool_switch(&e.modelPhases),
        "Restart from each better model, with its values as phases");
    // Declared without a target: the parsed list stays in the option values until validateOptions
    // copies it into the enumeration options.
    add("opt-value", po::value<std::vector<int64>>(),
        "Initialize objective function(s)\n"
        "      Valid:   <n1[,n2,n3,...]>\n",
        "<arg>");
    add("supp-models", po::bool_switch(&api.suppModels),
        "Compute supported models (disable unfounded set check)\n");
    // No mapper is named here; the parseValue overload for the type of the bound field does the
    // conversion. The same holds for --lookahead and --loops.
    add("trans-ext", po::value(&api.transExt),
        "Configure handling of Lparse-like extended rules\n"
        "      Default: no\n"
        "      Valid:   all, choice, card, weight, integ, dynamic, no\n"
        "        all    : Transform all extended rules to basic rules\n"
        "        choice : Transform choice rules, but keep cardinality and weight rules\n"
        "        card   : Transform cardinality rules, but keep choice and weight rules\n"
        "        weight : Transform cardinality and weight rules, but keep choice rules\n"
        "        integ  : Transform cardinality integrity constraints\n"
        "        dynamic: Transform \"simple\" extended rules, but keep more complex ones\n"
        "        no     : Do not transform extended rules\n",
        "<arg>");
    add("eq", po::value<int>(&api.eqIters),
        "Configure equivalence preprocessing\n"
        "      Default: 5\n"
        "      Valid:\n"
        "        -1 : Run to fixpoint\n"
        "        0  : Do not run equivalence preprocessing\n"
        "        > 0: Run for at most <n> iterations",
        "<n>");
    add("backprop", po::bool_switch(&api.backprop),
        "Enable backpropagation in ASP-preprocessing\n");
    add("sat-prepro",
        po::value<SolverStrategiesWrapper>(&strategies)->implicit()->parser(mapSatElite),
        "Configure SatELite-like preprocessing\n"
        "      Default: no\n"
        "      Valid:   yes, no, <n1[,n2,n3]>\n"
        "        <n1>: Run for at most <n1> iterations           (-1=run to fixpoint)\n"
        "        <n2>: Run variable elimination with cutoff <n2> (-1=no cutoff)\n"
        "        <n3>: Run for at most <n3> seconds              (-1=no time limit)\n"
        "        yes : Run to fixpoint, no cutoff and no time limit\n",
        "<opts>");
    add("elim-grow",
        po::value<SolverStrategiesWrapper>(&strategies)
            ->parser(mapCount<&SolverStrategies::elimGrow>),
        "Grow the clause bound of --sat-prepro's variable elimination\n"
        "      Default: no\n"
        "      Valid:   <n> (>= 0), no\n"
        "        After the fixpoint, rounds allow 1, 2, 4, ... up to <n> more\n"
        "        resolvents than clauses per eliminated variable, each of at\n"
        "        most 20 literals",
        "<n>");
    // Binds straight to a field inside the solver, not to a copy, so the solver must stay alive
    // for as long as these options can still be parsed, including the later parsing of
    // configuration texts.
    add("elim-gates", po::bool_switch(&strategies.strategies->elimGates),
        "Resolve only gate with non-gate clauses in --sat-prepro's variable\n"
        "      elimination when an AND gate or an equivalence defines the variable\n"
        "        (resolvents of at most 20 literals)\n");
    visible.addOptions(general);
    hidden.addOptions()("project-opt", po::value<int>(&e.projectOpts),
                        "Additional options for projection as octal digit\n", "<arg>");
}

void SearchOptions::initOptions(po::OptionGroup& visible, po::OptionGroup& hidden) {
    HeuristicOptions& h = config->heuristic;
    SolveParams& p = config->solve;
    po::OptionGroup searchGroup("Brelt - Search Options");
    po::OptionGroupInitHelper add = searchGroup.addOptions();
    // Parsing merely records the choice. The settings behind it depend on the input format and on
    // what else was given, so they are applied afterwards by applyConfiguration.
    add("configuration", po::value<int>(&configuration)->parser(mapConfiguration),
        "Configure default search settings\n"
        "      Default: auto\n"
        "      Valid:   auto, classic, sat, program\n"
        "        auto   : Use sat for CNF input, program for programs and OPB\n"
        "        classic: Use the defaults shown in this help\n"
        "        sat    : Use --sat-prepro=20,25,120 --heuristic=vsids\n"
        "                 --save-progress=all --recursive-str --reuse-trail\n"
        "                 --restarts=no --glue-restarts=1.2 --restart-blocking=1.4\n"
        "                 --deletion=no --glue-reduce=500,100 --glue-tiers=2,6\n"
        "                 --tier1-idle=4 --rephase=1000 --walk=100\n"
        "        program: Use --heuristic=vsids; for OPB input and for a program\n"
        "                 whose positive loops survive preprocessing also\n"
        "                 --save-progress=all --recursive-str --reuse-trail\n"
        "                 --deletion=no --glue-reduce=500,100 --glue-tiers=2,6\n"
        "                 --tier1-idle=4 --rephase=1000 --walk=100, and for\n"
        "                 OPB input --model-phases\n"
        "      Options given on the command line override the configuration;\n"
        "      --restarts replaces its glue restarts and --deletion its glue\n"
        "      reduction, unless those are given too",
        "<arg>");
    // Has no target because one switch changes several settings; validateOptions reads the value
    // and derives the search mode, heuristic and lookahead from it.
    add("no-lookback", po::bool_switch(),
        "Disable lookback strategies (learning, backjumping,...)\n");
    add("lookahead", po::value(&h.lookahead)->implicit(),
        "Configure failed-literal detection (fld)\n"
        "      Default: no (atom, if --nolookback)\n"
        "      Valid:   atom, body, hybrid, no\n"
        "        atom  : Apply failed-literal detection to atoms\n"
        "        body  : Apply failed-literal detection to bodies\n"
        "        hybrid: Apply Nomore++-like failed-literal detection\n"
        "        no    : Do not apply failed-literal detection",
        "<arg>");
    add("initial-lookahead", po::value<int>(&h.initialLookahead), "Restrict fld to <n> decisions\n",
        "<n>");
    add("heuristic", po::value<std::string>(&h.name)->parser(mapHeuristic),
        "Configure decision heuristic\n"
        "      Default: Berkmin (Unit, if --no-lookback)\n"
        "      Valid:   Berkmin, Vmtf, Vsids, Unit, None\n"
        "        Berkmin: Apply BerkMin-like heuristic\n"
        "        Vmtf   : Apply Siege-like heuristic\n"
        "        Vsids  : Apply Chaff-like heuristic\n"
        "        Unit   : Apply Smodels-like heuristic\n"
        "        None   : Select the first free variable",
        "<arg>");
    add("rand-freq", po::value<SolveOptionsWrapper>(&solve)->parser(mapRandFreq),
        "Make random decisions with probability <p>\n"
        "      Default: 0.0\n"
        "      Valid:   [0.0...1.0]\n",
        "<p>");
    add("rand-prob", po::value<SolveOptionsWrapper>(&solve)->implicit()->parser(mapRandProb),
        "Configure random probing\n"
        "      Default: no\n"
        "      Valid:   yes, no, <n1,n2> (<n1> >= 0, <n2> > 0)\n"
        "        yes    : Run 50 random passes up to at most 20 conflicts each\n"
        "        no     : Do not run random probing\n"
        "        <n1,n2>: Run <n1> random passes up to at most <n2> conflicts each\n",
        "<opts>");
    // Has no target either: validateOptions reads the value back and stores it in the strategies,
    // with the default given here covering a command line without the option.
    add("rand-watches", po::bool_switch()->defaultValue(true),
        "Configure watched literal initialization\n"
        "      Default: yes\n"
        "      Valid:   yes, no\n"
        "        yes: Randomly determine watched literals\n"
        "        no : Watch first and last literal in a nogood\n");

    po::OptionGroup lookback("Brelt - Lookback Options");
    // Points the helper at the second group; from here on, options land in the lookback section
    // although the same variable is used.
    add = lookback.addOptions();
    add("restarts,r", po::value<SolveOptionsWrapper>(&solve)->parser(mapRestarts),
        "Configure restart policy\n"
        "      Default: 100,1.5\n"
        "      Valid:   <n1[,n2,n3]> (<n1> >= 0, <n2>,<n3> > 0), no\n"
        "        <n1>          : Run Luby et al.'s sequence with unit length <n1>\n"
        "        <n1>,<n2>     : Run geometric sequence of <n1>*(<n2>^i) conflicts\n"
        "        <n1>,<n2>,<n3>: Run Biere's inner-outer geometric sequence (<n3>=outer)\n"
        "        <n1> = 0, no  : Disable restarts",
        "<arg>");
    add("low-function", po::value<int>(&p.lowFunction),
        "The function which is called if the ACL is below the given factor "
        "({0,1} - 0..curr, 1..prev)",
        "<num>");
    add("acl-factor", po::value<float>(&p.aclFactor),
        "The factor which is to be reached by the ACLs", "<num>");
    add("precycle", po::value<int>(&p.precycle), "Repeats the first restart interval n times",
        "<num>");
    add("local-restarts", po::bool_switch(&p.localRestarts),
        "Enable Ryvchin et al.'s local restarts");
    add("bounded-restarts", po::bool_switch(&p.boundedRestarts),
        "Enable (bounded) restarts during model enumeration");
    add("reset-restarts", po::bool_switch(&p.resetRestarts),
        "Reset restart strategy during model enumeration");
    add("save-progress",
        po::value<SolverStrategiesWrapper>(&strategies)->implicit()->parser(mapSaveProg),
        "Enable RSat-like progress saving on backjumps > <n>\n"
        "      Valid:   <n> (>= 0), all (save every unassigned variable)\n",
        "<n>");
    add("glue-restarts", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapGlueRestarts),
        "Restart when the recent glue average exceeds <f> times the overall one\n"
        "      Default: no\n"
        "      Valid:   <f> (>= 1.0), no\n"
        "        Glue: distinct decision levels in a learnt nogood",
        "<f>");
    add("restart-blocking",
        po::value<SolverStrategiesWrapper>(&strategies)->parser(mapRestartBlocking),
        "Postpone glue restarts while the trail exceeds <f> times its average\n"
        "      Default: no\n"
        "      Valid:   <f> (>= 1.0), no\n",
        "<f>");
    add("target-phase", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapTargetPhase),
        "Decide by the phases of the longest conflict-free trail since the last restart\n"
        "      Default: no\n"
        "      Valid:   no, stable (in stable search mode only), yes\n",
        "<mode>");
    add("rephase",
        po::value<SolverStrategiesWrapper>(&strategies)
            ->parser(mapCount<&SolverStrategies::rephaseInterval>),
        "Reset the saved phases after <n>*k more conflicts (k-th rephase)\n"
        "      Default: no\n"
        "      Valid:   <n> (>= 0), no\n"
        "        Cycle: best, walk, original, best, walk, inverted (walk with --walk)\n",
        "<n>");
    add("walk",
        po::value<SolverStrategiesWrapper>(&strategies)
            ->parser(mapCount<&SolverStrategies::walkEffort>),
        "Run a local-search walk of <n> ticks per clause literal at rephases\n"
        "      Default: no\n"
        "      Valid:   <n> (>= 0), no\n"
        "        At most 50 ticks per literal propagated since the last walk\n",
        "<n>");
    add("vivify", po::value<SolverStrategiesWrapper>(&strategies)->implicit()->parser(mapVivify),
        "Shorten learnt clauses of the second glue tier by propagation at restarts\n"
        "      Default: no (yes: 1000,100)\n"
        "      Valid:   yes, no, <n1[,n2]> (<n1> >= 0, <n2> >= 0)\n"
        "        <n1>: Vivify at the first restart after <n1> more conflicts\n"
        "        <n2>: Spend at most <n2> per mille of the search's propagations",
        "<n1[,n2]>");
    add("modes", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapModes),
        "Alternate focused and stable search phases\n"
        "      Default: no\n"
        "      Valid:   <n1[,f]> (<n1> > 0, <f> >= 1.0), no\n"
        "        <n1>: Conflicts of the first (focused) phase\n"
        "        <f> : Each later phase is <f> times longer (default 2.0)\n"
        "        Focused phases restart as configured, stable ones by\n"
        "        --stable-restarts and with --stable-decay",
        "<n1[,f]>");
    add("stable-restarts",
        po::value<SolverStrategiesWrapper>(&strategies)->parser(mapStableRestarts),
        "Restart stable phases by Luby's sequence with unit length <n>\n"
        "      Default: 1024\n"
        "      Valid:   <n> (> 0)",
        "<n>");
    add("stable-decay", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapStableDecay),
        "Decay VSIDS activities by <f> per conflict in stable phases\n"
        "      Default: 0.975 (focused phases: 0.95)\n"
        "      Valid:   <f> (0 < <f> < 1)",
        "<f>");
    // A switch from the command line's point of view, but the configuration sets it through the
    // same value object with the text "yes". --recursive-str works alike.
    add("reuse-trail", po::bool_switch(&strategies.strategies->reuseTrail),
        "Keep the decisions ranked above the next one on restarts\n"
        "      Works with vsids and vmtf; other heuristics restart fully\n");
    add("shuffle,s", po::value<SolveOptionsWrapper>(&solve)->parser(mapShuffle),
        "Configure shuffling after restarts\n"
        "      Default: 0,0\n"
        "      Valid:   <n1,n2> (<n1> >= 0, <n2> >= 0)\n"
        "        <n1> > 0: Shuffle problem after <n1> and re-shuffle every <n2> restarts\n"
        "        <n1> = 0: Do not shuffle problem after restarts\n"
        "        <n2> = 0: Do not re-shuffle problem\n",
        "<n1,n2>");
    add("deletion,d", po::value<SolveOptionsWrapper>(&solve)->parser(mapReduce),
        "Configure size of learnt nogood database\n"
        "      Default: 3.0,1.1,3.0\n"
        "      Valid:   <n1[,n2,n3]> (<n3> >= <n1> >= 0, <n2> >= 1.0), no\n"
        "        <n1,n2,n3>: Store at most min(P/<n1>*(<n2>^i),P*<n3>) learnt nogoods,\n"
        "                    P and i being initial problem size and number of restarts\n"
        "        no        : Do not delete learnt nogoods",
        "<arg>");
    add("glue-reduce", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapGlueReduce),
        "Delete learnt nogoods by glue every <n1>+<n2>*k conflicts\n"
        "      Default: no\n"
        "      Valid:   <n1[,n2]> (<n1> > 0, <n2> >= 0), no\n"
        "        Keeps the tiers of --glue-tiers and the locked nogoods; of the\n"
        "        others the quarter of lowest glue (then highest activity)",
        "<n1[,n2]>");
    add("glue-tiers", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapGlueTiers),
        "Configure the tiers of --glue-reduce\n"
        "      Default: 2,6\n"
        "      Valid:   <n1,n2> (0 <= <n1> <= <n2>)\n"
        "        <n1>: Keep nogoods of glue <= <n1> for good\n"
        "        <n2>: Keep nogoods of glue <= <n2> while used as reasons",
        "<n1,n2>");
    add("tier1-idle",
        po::value<SolverStrategiesWrapper>(&strategies)
            ->parser(mapCount<&SolverStrategies::tier1Idle>),
        "Demote nogoods of the first glue tier unused in <n> reductions\n"
        "      Default: no\n"
        "      Valid:   <n> (>= 0), no\n"
        "        Demoted nogoods compete for deletion with those of higher glue",
        "<n>");
    add("subsume-recent",
        po::value<SolverStrategiesWrapper>(&strategies)
            ->parser(mapCount<&SolverStrategies::subsumeRecent>),
        "Remove those of the <n> latest learnt clauses a new one subsumes\n"
        "      Default: no\n"
        "      Valid:   <n> (>= 0), no\n",
        "<n>");
    add("reduce-on-restart", po::bool_switch(&p.reduceOnRestart),
        "Delete some learnt nogoods after every restart\n");
    add("estimate", po::bool_switch(&p.estimate),
        "Use estimated problem complexity to init learnt db\n");
    add("strengthen", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapStrengthen),
        "Configure conflict nogood strengthening\n"
        "      Default: all\n"
        "      Valid:   bin, tern, all, no\n"
        "        bin : Check only binary antecedents for self-subsumption\n"
        "        tern: Check binary and ternary antecedents for self-subsumption\n"
        "        all : Check all antecedents for self-subsumption\n"
        "        no  : Do not check antecedents for self-subsumption",
        "<arg>");
    add("recursive-str", po::bool_switch(&strategies.strategies->recursiveStr),
        "Enable MiniSAT-like conflict nogood strengthening\n");
    // Shown among the lookback options, but stored with the options of the logic-program front
    // end, where the unfounded-set check's reason strategy is kept.
    add("loops", po::value(&config->api.reasonStrategy),
        "Configure representation and learning of loop formulas\n"
        "      Default: common\n"
        "      Valid:   common, distinct, shared, no\n"
        "        common  : Create loop nogoods for atoms in an unfounded set\n"
        "        distinct: Create distinct loop nogood for each atom in an unfounded set\n"
        "        shared  : Create loop formula for a whole unfounded set\n"
        "        no      : Do not learn loop formulas\n",
        "<arg>");
    add("contraction", po::value<SolverStrategiesWrapper>(&strategies)->parser(mapContract),
        "Configure (temporary) contraction of learnt nogoods\n"
        "      Default: 250\n"
        "      Valid:\n"
        "        0  : Do not contract learnt nogoods\n"
        "        > 0: Contract learnt nogoods containing more than <num> literals\n",
        "<num>");
    visible.addOptions(searchGroup);
    visible.addOptions(lookback);

    // These options go to the hidden group, so they are kept apart from the visible ones, and the
    // configuration table cannot name them because its lookup searches the visible group.
    add = hidden.addOptions();
    add("loops-in-heu", po::value<int>(&h.loopsInHeu), "Consider loop nogoods in heuristic",
        "<arg>");
    // Shares its target heuParam with --vmtf-mtf below. The number is read as nogoods or as moved
    // literals depending on the heuristic chosen, so giving both options leaves a single value for
    // whichever heuristic runs.
    add("berk-max", po::value<int>(&h.heuParam), "Consider at most <n> nogoods in Berkmin",
        "<arg>");
    add("berk-moms", po::bool_switch(&h.berkMoms), "Enable/Disable MOMs in Berkmin");
    add("berk-huang", po::bool_switch(&h.berkHuang), "Enable/Disable Huang-scoring in Berkmin");
    add("vmtf-mtf", po::value<int>(&h.heuParam),
        "In Vmtf move up to <n> conflict-literals to the front", "<arg>");
    add("nant", po::bool_switch(&h.nant), "In Unit count only atoms in NAnt(P)");
}

bool GeneralOptions::validateOptions(po::OptionValues& values, Messages&) {
    // The count test has to come first, since the value can be cast to a list only if the option
    // is present; otherwise the objective keeps the bounds already in the configuration.
    if (values.count("opt-value")) {
        config->enumerate.optValues = po::value_cast<std::vector<int64>>(values["opt-value"]);
    }
    // Supported-model mode turns equivalence preprocessing off by default, yet an explicit --eq
    // wins: --supp-models alone runs no iterations, --supp-models --eq=3 runs up to three.
    if (config->api.suppModels && !values.count("eq")) config->api.eqIters = 0;
    return true;
}

bool SearchOptions::validateOptions(po::OptionValues& values, Messages& m) {
    // Presence alone does not decide, because the switch may be present with the value false; the
    // value is looked at as well.
    if (values.count("no-lookback") && po::value_cast<bool>(values["no-lookback"])) {
        SolveParams& p = config->solve;
        strategies.strategies->search = SolverStrategies::noLearning;
        // Heuristic and lookahead change just where the command line is silent. This runs after
        // parsing, so an unconditional assignment would overwrite a heuristic the user named.
        if (!values.count("heuristic")) config->heuristic.name = "unit";
        if (!values.count("lookahead")) config->heuristic.lookahead = Lookahead::atom;
        // Such options are a reason for a warning, not for failure. Switches are tested by their
        // stored value, the others by presence, since a given text such as --restarts=no does not
        // show in one common flag.
        if (p.localRestarts || p.boundedRestarts || p.reduceOnRestart || values.count("restarts") ||
            values.count("deletion") || values.count("rand-prob") || values.count("shuffle")) {
            m.warning.push_back("lookback-options ignored because lookback strategy is not used!");
        }
    }
    strategies.strategies->randomWatches =
        values.count("rand-watches") && po::value_cast<bool>(values["rand-watches"]);
    // Tests the stored search mode and not the option, so a solver that was set to no-learning in
    // another way is treated alike. It must therefore follow the block above, which sets that
    // mode.
    if (strategies.strategies->search == SolverStrategies::noLearning) {
        if (configuration == Configuration_t::sat || configuration == Configuration_t::program) {
            m.error = std::string("Configuration '") +
                      (configuration == Configuration_t::sat ? "sat" : "program") +
                      "' requires lookback strategy!";
            return false;
        }
        // What is left is auto or classic. Making it classic keeps applyConfiguration from
        // switching on VSIDS, glue restarts and the other lookback settings later, whatever the
        // input format.
        configuration = Configuration_t::classic;
    }
    return true;
}

// Spreads one configuration over the option groups. A null configuration, or one without a solver,
// yields null pointers here instead of failing; initOptions is the place that insists on both.
void BreltOptions::setConfig(BreltConfig* config) {
    config_ = config;
    general.config = search.config = config;
    SolverStrategies* s = config && config->solver ? &config->solver->strategies : nullptr;
    general.strategies.strategies = search.strategies.strategies = s;
    search.solve.params = config ? &config->solve : nullptr;
}

void BreltOptions::initOptions(po::OptionGroup& visible, po::OptionGroup& hidden) {
    // Checked before any option is declared, because the declarations take addresses inside the
    // configuration and the solver's strategies.
    if (!config_) throw std::runtime_error("brelt options: config not set!");
    if (!config_->solver) throw std::runtime_error("brelt options: solver not set!");
    // The solver may have been attached to the configuration after setConfig.
    setConfig(config_);
    general.initOptions(visible, hidden);
    search.initOptions(visible, hidden);
    basic.initOptions(visible);
    // Starts afresh so that a second call does not list every entry twice, and so that entries
    // removed by an earlier validateOptions come back.
    configurable_.clear();
    for (const ConfigurationEntry& e : configurationEntries_g) {
        // Runs after the groups have been added, as the lookup needs the finished visible group.
        // The shared value object is kept with the entry, so a configuration text can be parsed
        // into the same target later, when the command line is long done.
        configurable_.push_back(
            {e.name, e.text, e.policy, e.parts, visible.find(e.name).sharedValue()});
    }
}

// Appends descriptive text to the caller's string without reading any setting. The numbers are
// written out by hand, so a changed default has to be changed here and in the help texts as well.
void BreltOptions::addDefaults(std::string& defaults) const {
    defaults += "1 --trans-ext=no --eq=5 --sat-prepro=no --rand-watches=yes\n";
    defaults += "  --lookahead=no --heuristic=Berkmin --rand-freq=0.0 --rand-prob=no\n";
    defaults += "  --restarts=100,1.5 --shuffle=0,0 --deletion=3.0,1.1,3.0\n";
    defaults += "  --strengthen=all --loops=common --contraction=250\n";
    defaults += "  --precycle=0 --acl-factor=0.8 --low-function=0\n";
    defaults += "  --configuration=auto (CNF input: sat, programs and OPB: program)\n";
}

// Must run after validateOptions, which removes the options given by the user; before that, the
// configuration would overwrite them. Needs the input format but not the program itself. The
// returned name is a string literal, so the caller has nothing to release.
const char* BreltOptions::applyConfiguration(Input::Format format) {
    int c = search.configuration;
    if (c == Configuration_t::automatic) {
        c = format == Input::DIMACS ? Configuration_t::sat : Configuration_t::program;
    }
    // Remembers the configuration after auto has been resolved, because applyLoopConfiguration
    // later has to know what was really applied and not what was asked for.
    applied_ = c;
    // Classic applies no part: the defaults set up elsewhere and the user's options stand as they
    // are.
    if (c == Configuration_t::classic) return "classic";
    if (c == Configuration_t::sat) {
        applyPart(ConfigurationPart::sat);
        return "sat";
    }
    applyPart(ConfigurationPart::program);
    // OPB input has no rules and thus no loops to wait for, so its search settings are set right
    // away. For a logic program just the heuristic is set at this point, and the rest depends on
    // applyLoopConfiguration.
    if (format == Input::OPB)
        applyPart(ConfigurationPart::programSearch | ConfigurationPart::opbSearch);
    return "program";
}

// Second step of the program configuration, to be called after applyConfiguration and once
// preprocessing has counted the strongly connected components. Returns whether the search settings
// were added. OPB input has no builder and leaves at the first test, having received its settings
// already.
bool BreltOptions::applyLoopConfiguration(const BreltFacade& f) {
    const ProgramBuilder* api = f.api();
    if (applied_ != Configuration_t::program || !api) return false;
    const uint32 sccs = api->stats().sccs;
    // Zero components means a tight program, for which these settings are not wanted.
    // PrgNode::noScc is a marker and not a count, so it must not be mistaken for a large number of
    // loops.
    if (sccs == 0 || sccs == PrgNode::noScc) return false;
    applyPart(ConfigurationPart::programSearch);
    return true;
}

void BreltOptions::applyPart(unsigned part) {
    for (const Configurable& option : configurable_) {
        // Parsing the text through the option's own value object runs the same mapper and writes
        // the same field as the command line would. With the program part the table yields
        // heuristic=vsids alone; entries dropped by validateOptions are no longer in the list and
        // so cannot be reset.
        if ((option.parts & part) != 0) option.value->parse(option.text);
    }
}

bool BreltOptions::validateOptions(po::OptionValues& values, Messages& m) {
    std::size_t j = 0;
    // Keeps the entries the configuration may still set, compacting the vector in place. The write
    // position j never passes the entry being read, so nothing is overwritten before it was looked
    // at. With --deletion=no given, the entries deletion, glue-reduce, glue-tiers and tier1-idle
    // all go.
    for (const Configurable& option : configurable_) {
        const bool given = values.count(option.name) != 0 ||
                           (option.policy != nullptr && values.count(option.policy) != 0);
        if (!given) configurable_[j++] = option;
    }
    configurable_.resize(j);
    // The order matters: the search options set the no-learning mode and the fallback heuristic,
    // and the configuration's own check needs to see both. The first step that fails ends the
    // chain, so its message in m.error is not replaced by a later one.
    return general.validateOptions(values, m) && search.validateOptions(values, m) &&
           config_->validate(m.error);
}

} // namespace Brelt
