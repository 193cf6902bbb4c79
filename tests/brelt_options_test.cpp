// The solver's option table: help text and default command line, defaults of
// options not given, error texts, the mappers of the option texts and the
// checks after parsing.

#include "app_options.h"
#include "brelt_facade.h"
#include "brelt_options.h"
#include "heuristics.h"
#include "satelite.h"
#include "solver.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace Brelt {
namespace {

namespace po = ProgramOptions;

// What the application adds to the solver's option table: the lemma files in
// "Basic Options", verbosity 1 and "--verbose=1" in the default command line.
class TestApp : public AppOptions {
public:
    // The config is tied to this object's own solver before run() parses anything, since
    // validation refuses a null config or a null solver. ConfigurationMustBeSet undoes this wiring
    // to provoke both errors. As config.solver points into the object itself, the tests build a
    // fresh TestApp for a case rather than copy one.
    TestApp() {
        config.solver = &solver;
        options.setConfig(&config);
    }
    // Builds an argument vector like the one main() receives and returns what parse() returns. The
    // arguments come by value because a program name is put in front and mutable char pointers to
    // the texts are handed on: run({"-n", "2"}) passes a count of 3 and the pointers to "corvane",
    // "-n", "2" and a final null.
    bool run(std::vector<std::string> args) {
        args.insert(args.begin(), "corvane");
        std::vector<char*> argv;
        // The pointers are taken after the insert above, which may reallocate the vector and would
        // leave earlier pointers dangling. The final null is not part of the count, which is why
        // args.size() and not argv.size() is passed on.
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        return parse(static_cast<int>(args.size()), argv.data(), parsePositional);
    }
    // Several options are stored straight in the solver and not in BreltConfig, for example
    // --strengthen, --contraction and --save-progress, so the tests read those results here after
    // run().
    SolverStrategies& strategies() { return solver.strategies; }

    // Members are destroyed in reverse order, so the options and the config go before the solver
    // that config.solver points to.
    Solver solver;
    BreltConfig config;
    BreltOptions options;
    // The option values below are bound to these strings by address. As members they outlive the
    // parse, so a test can read them after run() has returned.
    std::string lemmaIn, lemmaOut;

protected:
    // The solver's options are registered first and the lemma options follow in a group that
    // repeats the caption "Basic Options". The expected help shows one section of that name, with
    // --lemma-out and --lemma-in after --proof-format, so the two groups have to merge and the
    // order of the calls shows in the text.
    void initOptions(po::OptionGroup& visible, po::OptionGroup& hidden) override {
        options.initOptions(visible, hidden);
        po::OptionGroup lemma("Basic Options");
        po::OptionGroupInitHelper add = lemma.addOptions();
        add("lemma-out", po::value<std::string>(&lemmaOut), "Write learnt lemmas to <file> on exit",
            "<file>");
        add("lemma-in", po::value<std::string>(&lemmaIn), "Read additional clauses from <file>",
            "<file>");
        visible.addOptions(lemma, true);
        // Set before the command line is read, so it is the value that stays when no verbosity is
        // given: the Verbosity test expects 1 for no arguments and 0 for --verbose=0.
        generic.verbose = 1;
    }
    // The solver's part must come first, because kDefaults is compared as a whole and ends with
    // the text appended here, down to its two leading spaces.
    void addDefaults(std::string& defaults) override {
        options.addDefaults(defaults);
        defaults += "  --verbose=1";
    }
    // The result is passed on because it decides the outcome of run(): a rejected combination such
    // as --brave with --cautious has to make the parse fail.
    bool validateOptions(po::OptionValues& values, Messages& m) override {
        return options.validateOptions(values, m);
    }
};

// Makes the trace label for a table row. A space follows every argument, so {"-d", "2"} becomes
// "-d 2 ", and a row without arguments gives an empty label.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += a + " ";
    return s;
}

// Runs args and checks the outcome: error empty means the parse must succeed.
bool runExpecting(TestApp& app, const std::vector<std::string>& args, const std::string& error) {
    bool ok = app.run(args);
    // Both checks are EXPECT, so the real outcome is still returned after a mismatch. Callers use
    // it as a guard: ASSERT_TRUE around the call stops a test whose parse should have succeeded,
    // and an if skips the stored values of a row that is meant to fail. Together the checks also
    // catch a failure without a text and a success that leaves one.
    EXPECT_EQ(app.messages.error, error);
    EXPECT_EQ(ok, error.empty());
    return ok;
}

// Two tests compare this with the generated help character by character, so a change to an
// option's text, order, default or column padding has to be repeated here. Adjacent literals join
// without a break: the entry for --low-function spans two of them and has its newline in the
// second. Options that are accepted but not listed, such as --nant, --berk-moms and --project-opt,
// have no entry.
const char* const kHelp =
    "\n"
    "Brelt - General Options\n"
    "  --number,-n <num>    : Enumerate at most <num> models (0 for all)\n"
    "      Default: 1 (0 when optimizing/computing consequences)\n"
    "  --seed=<num>         : Set random number generator's seed to <num>\n"
    "\n"
    "  --solution-recording : Add conflicts for computed models\n"
    "  --restart-on-model   : Restart (instead of backtrack) after each model\n"
    "  --project            : Project models to named atoms in enumeration mode\n"
    "\n"
    "  --brave              : Compute brave consequences\n"
    "  --cautious           : Compute cautious consequences\n"
    "\n"
    "  --pre                : Run ASP preprocessor and exit\n"
    "  --opt-all            : Compute all optimal models\n"
    "  --opt-ignore         : Ignore minimize statements\n"
    "  --opt-heu            : Consider minimize statements in heuristics\n"
    "  --model-phases       : Restart from each better model, with its values as phases\n"
    "  --opt-value=<arg>    : Initialize objective function(s)\n"
    "      Valid:   <n1[,n2,n3,...]>\n"
    "\n"
    "  --supp-models        : Compute supported models (disable unfounded set check)\n"
    "\n"
    "  --trans-ext=<arg>    : Configure handling of Lparse-like extended rules\n"
    "      Default: no\n"
    "      Valid:   all, choice, card, weight, integ, dynamic, no\n"
    "        all    : Transform all extended rules to basic rules\n"
    "        choice : Transform choice rules, but keep cardinality and weight rules\n"
    "        card   : Transform cardinality rules, but keep choice and weight rules\n"
    "        weight : Transform cardinality and weight rules, but keep choice rules\n"
    "        integ  : Transform cardinality integrity constraints\n"
    "        dynamic: Transform \"simple\" extended rules, but keep more complex ones\n"
    "        no     : Do not transform extended rules\n"
    "\n"
    "  --eq=<n>             : Configure equivalence preprocessing\n"
    "      Default: 5\n"
    "      Valid:\n"
    "        -1 : Run to fixpoint\n"
    "        0  : Do not run equivalence preprocessing\n"
    "        > 0: Run for at most <n> iterations\n"
    "  --backprop           : Enable backpropagation in ASP-preprocessing\n"
    "\n"
    "  --sat-prepro[=<opts>]: Configure SatELite-like preprocessing\n"
    "      Default: no\n"
    "      Valid:   yes, no, <n1[,n2,n3]>\n"
    "        <n1>: Run for at most <n1> iterations           (-1=run to fixpoint)\n"
    "        <n2>: Run variable elimination with cutoff <n2> (-1=no cutoff)\n"
    "        <n3>: Run for at most <n3> seconds              (-1=no time limit)\n"
    "        yes : Run to fixpoint, no cutoff and no time limit\n"
    "\n"
    "  --elim-grow=<n>      : Grow the clause bound of --sat-prepro's variable elimination\n"
    "      Default: no\n"
    "      Valid:   <n> (>= 0), no\n"
    "        After the fixpoint, rounds allow 1, 2, 4, ... up to <n> more\n"
    "        resolvents than clauses per eliminated variable, each of at\n"
    "        most 20 literals\n"
    "  --elim-gates         : Resolve only gate with non-gate clauses in --sat-prepro's variable\n"
    "      elimination when an AND gate or an equivalence defines the variable\n"
    "        (resolvents of at most 20 literals)\n"
    "\n"
    "\n"
    "Brelt - Search Options\n"
    "  --configuration=<arg>: Configure default search settings\n"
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
    "      reduction, unless those are given too\n"
    "  --no-lookback        : Disable lookback strategies (learning, backjumping,...)\n"
    "\n"
    "  --lookahead[=<arg>]  : Configure failed-literal detection (fld)\n"
    "      Default: no (atom, if --nolookback)\n"
    "      Valid:   atom, body, hybrid, no\n"
    "        atom  : Apply failed-literal detection to atoms\n"
    "        body  : Apply failed-literal detection to bodies\n"
    "        hybrid: Apply Nomore++-like failed-literal detection\n"
    "        no    : Do not apply failed-literal detection\n"
    "  --initial-lookahead=<n>: Restrict fld to <n> decisions\n"
    "\n"
    "  --heuristic=<arg>    : Configure decision heuristic\n"
    "      Default: Berkmin (Unit, if --no-lookback)\n"
    "      Valid:   Berkmin, Vmtf, Vsids, Unit, None\n"
    "        Berkmin: Apply BerkMin-like heuristic\n"
    "        Vmtf   : Apply Siege-like heuristic\n"
    "        Vsids  : Apply Chaff-like heuristic\n"
    "        Unit   : Apply Smodels-like heuristic\n"
    "        None   : Select the first free variable\n"
    "  --rand-freq=<p>      : Make random decisions with probability <p>\n"
    "      Default: 0.0\n"
    "      Valid:   [0.0...1.0]\n"
    "\n"
    "  --rand-prob[=<opts>] : Configure random probing\n"
    "      Default: no\n"
    "      Valid:   yes, no, <n1,n2> (<n1> >= 0, <n2> > 0)\n"
    "        yes    : Run 50 random passes up to at most 20 conflicts each\n"
    "        no     : Do not run random probing\n"
    "        <n1,n2>: Run <n1> random passes up to at most <n2> conflicts each\n"
    "\n"
    "  --rand-watches       : Configure watched literal initialization\n"
    "      Default: yes\n"
    "      Valid:   yes, no\n"
    "        yes: Randomly determine watched literals\n"
    "        no : Watch first and last literal in a nogood\n"
    "\n"
    "\n"
    "Brelt - Lookback Options\n"
    "  --restarts,-r <arg>  : Configure restart policy\n"
    "      Default: 100,1.5\n"
    "      Valid:   <n1[,n2,n3]> (<n1> >= 0, <n2>,<n3> > 0), no\n"
    "        <n1>          : Run Luby et al.'s sequence with unit length <n1>\n"
    "        <n1>,<n2>     : Run geometric sequence of <n1>*(<n2>^i) conflicts\n"
    "        <n1>,<n2>,<n3>: Run Biere's inner-outer geometric sequence (<n3>=outer)\n"
    "        <n1> = 0, no  : Disable restarts\n"
    "  --low-function=<num> : The function which is called if the ACL is below the given factor "
    "({0,1} - 0..curr, 1..prev)\n"
    "  --acl-factor=<num>   : The factor which is to be reached by the ACLs\n"
    "  --precycle=<num>     : Repeats the first restart interval n times\n"
    "  --local-restarts     : Enable Ryvchin et al.'s local restarts\n"
    "  --bounded-restarts   : Enable (bounded) restarts during model enumeration\n"
    "  --reset-restarts     : Reset restart strategy during model enumeration\n"
    "  --save-progress[=<n>]: Enable RSat-like progress saving on backjumps > <n>\n"
    "      Valid:   <n> (>= 0), all (save every unassigned variable)\n"
    "\n"
    "  --glue-restarts=<f>  : Restart when the recent glue average exceeds <f> times the overall one\n"
    "      Default: no\n"
    "      Valid:   <f> (>= 1.0), no\n"
    "        Glue: distinct decision levels in a learnt nogood\n"
    "  --restart-blocking=<f>: Postpone glue restarts while the trail exceeds <f> times its average\n"
    "      Default: no\n"
    "      Valid:   <f> (>= 1.0), no\n"
    "\n"
    "  --target-phase=<mode>: Decide by the phases of the longest conflict-free trail since the "
    "last restart\n"
    "      Default: no\n"
    "      Valid:   no, stable (in stable search mode only), yes\n"
    "\n"
    "  --rephase=<n>        : Reset the saved phases after <n>*k more conflicts (k-th rephase)\n"
    "      Default: no\n"
    "      Valid:   <n> (>= 0), no\n"
    "        Cycle: best, walk, original, best, walk, inverted (walk with --walk)\n"
    "\n"
    "  --walk=<n>           : Run a local-search walk of <n> ticks per clause literal at rephases\n"
    "      Default: no\n"
    "      Valid:   <n> (>= 0), no\n"
    "        At most 50 ticks per literal propagated since the last walk\n"
    "\n"
    "  --vivify[=<n1[,n2]>] : Shorten learnt clauses of the second glue tier by propagation at restarts\n"
    "      Default: no (yes: 1000,100)\n"
    "      Valid:   yes, no, <n1[,n2]> (<n1> >= 0, <n2> >= 0)\n"
    "        <n1>: Vivify at the first restart after <n1> more conflicts\n"
    "        <n2>: Spend at most <n2> per mille of the search's propagations\n"
    "  --modes=<n1[,f]>     : Alternate focused and stable search phases\n"
    "      Default: no\n"
    "      Valid:   <n1[,f]> (<n1> > 0, <f> >= 1.0), no\n"
    "        <n1>: Conflicts of the first (focused) phase\n"
    "        <f> : Each later phase is <f> times longer (default 2.0)\n"
    "        Focused phases restart as configured, stable ones by\n"
    "        --stable-restarts and with --stable-decay\n"
    "  --stable-restarts=<n>: Restart stable phases by Luby's sequence with unit length <n>\n"
    "      Default: 1024\n"
    "      Valid:   <n> (> 0)\n"
    "  --stable-decay=<f>   : Decay VSIDS activities by <f> per conflict in stable phases\n"
    "      Default: 0.975 (focused phases: 0.95)\n"
    "      Valid:   <f> (0 < <f> < 1)\n"
    "  --reuse-trail        : Keep the decisions ranked above the next one on restarts\n"
    "      Works with vsids and vmtf; other heuristics restart fully\n"
    "\n"
    "  --shuffle,-s <n1,n2> : Configure shuffling after restarts\n"
    "      Default: 0,0\n"
    "      Valid:   <n1,n2> (<n1> >= 0, <n2> >= 0)\n"
    "        <n1> > 0: Shuffle problem after <n1> and re-shuffle every <n2> restarts\n"
    "        <n1> = 0: Do not shuffle problem after restarts\n"
    "        <n2> = 0: Do not re-shuffle problem\n"
    "\n"
    "  --deletion,-d <arg>  : Configure size of learnt nogood database\n"
    "      Default: 3.0,1.1,3.0\n"
    "      Valid:   <n1[,n2,n3]> (<n3> >= <n1> >= 0, <n2> >= 1.0), no\n"
    "        <n1,n2,n3>: Store at most min(P/<n1>*(<n2>^i),P*<n3>) learnt nogoods,\n"
    "                    P and i being initial problem size and number of restarts\n"
    "        no        : Do not delete learnt nogoods\n"
    "  --glue-reduce=<n1[,n2]>: Delete learnt nogoods by glue every <n1>+<n2>*k conflicts\n"
    "      Default: no\n"
    "      Valid:   <n1[,n2]> (<n1> > 0, <n2> >= 0), no\n"
    "        Keeps the tiers of --glue-tiers and the locked nogoods; of the\n"
    "        others the quarter of lowest glue (then highest activity)\n"
    "  --glue-tiers=<n1,n2> : Configure the tiers of --glue-reduce\n"
    "      Default: 2,6\n"
    "      Valid:   <n1,n2> (0 <= <n1> <= <n2>)\n"
    "        <n1>: Keep nogoods of glue <= <n1> for good\n"
    "        <n2>: Keep nogoods of glue <= <n2> while used as reasons\n"
    "  --tier1-idle=<n>     : Demote nogoods of the first glue tier unused in <n> reductions\n"
    "      Default: no\n"
    "      Valid:   <n> (>= 0), no\n"
    "        Demoted nogoods compete for deletion with those of higher glue\n"
    "  --subsume-recent=<n> : Remove those of the <n> latest learnt clauses a new one subsumes\n"
    "      Default: no\n"
    "      Valid:   <n> (>= 0), no\n"
    "\n"
    "  --reduce-on-restart  : Delete some learnt nogoods after every restart\n"
    "\n"
    "  --estimate           : Use estimated problem complexity to init learnt db\n"
    "\n"
    "  --strengthen=<arg>   : Configure conflict nogood strengthening\n"
    "      Default: all\n"
    "      Valid:   bin, tern, all, no\n"
    "        bin : Check only binary antecedents for self-subsumption\n"
    "        tern: Check binary and ternary antecedents for self-subsumption\n"
    "        all : Check all antecedents for self-subsumption\n"
    "        no  : Do not check antecedents for self-subsumption\n"
    "  --recursive-str      : Enable MiniSAT-like conflict nogood strengthening\n"
    "\n"
    "  --loops=<arg>        : Configure representation and learning of loop formulas\n"
    "      Default: common\n"
    "      Valid:   common, distinct, shared, no\n"
    "        common  : Create loop nogoods for atoms in an unfounded set\n"
    "        distinct: Create distinct loop nogood for each atom in an unfounded set\n"
    "        shared  : Create loop formula for a whole unfounded set\n"
    "        no      : Do not learn loop formulas\n"
    "\n"
    "  --contraction=<num>  : Configure (temporary) contraction of learnt nogoods\n"
    "      Default: 250\n"
    "      Valid:\n"
    "        0  : Do not contract learnt nogoods\n"
    "        > 0: Contract learnt nogoods containing more than <num> literals\n"
    "\n"
    "\n"
    "Basic Options\n"
    "  --stats              : Print extended statistics\n"
    "  --quiet,-q           : Do not print models\n"
    "  --asp09              : Write output in ASP Competition'09 format\n"
    "  --time-limit=<n>     : Set time limit to <n> seconds\n"
    "  --proof=<file>       : Write a DRAT proof of unsatisfiability to <file>\n"
    "      CNF input only; excludes --lemma-in\n"
    "  --proof-format=<fmt> : Configure the format of the proof file\n"
    "      Default: binary\n"
    "      Valid:   binary, text\n"
    "        binary: Write binary DRAT (byte-coded steps, as in the SAT competition)\n"
    "        text  : Write clauses as DIMACS lines, deletions prefixed \"d \"\n"
    "  --lemma-out=<file>   : Write learnt lemmas to <file> on exit\n"
    "  --lemma-in=<file>    : Read additional clauses from <file>\n"
    "  --help,-h            : Print help information and exit\n"
    "  --version,-v         : Print version information and exit\n"
    "  --verbose[=<n>],-V   : Verbosity level\n";

// The leading 1 is the number of models, written as a positional argument. The text is compared
// exactly, including the line breaks and the indentation of two spaces, and its last line is the
// one TestApp::addDefaults appends.
const char* const kDefaults =
    "1 --trans-ext=no --eq=5 --sat-prepro=no --rand-watches=yes\n"
    "  --lookahead=no --heuristic=Berkmin --rand-freq=0.0 --rand-prob=no\n"
    "  --restarts=100,1.5 --shuffle=0,0 --deletion=3.0,1.1,3.0\n"
    "  --strengthen=all --loops=common --contraction=250\n"
    "  --precycle=0 --acl-factor=0.8 --low-function=0\n"
    "  --configuration=auto (CNF input: sat, programs and OPB: program)\n"
    "  --verbose=1";

TEST(BreltOptionsHelp, HelpAndDefaultCommandLine) {
    TestApp app;
    ASSERT_TRUE(app.run({"--help"}));
    EXPECT_EQ(app.helpText(), kHelp);
    EXPECT_EQ(app.defaultCommandLine(), kDefaults);
    EXPECT_TRUE(app.generic.help);
}

// The command line breaks two rules that are checked after parsing: --brave excludes --cautious,
// and vsids needs lookback. That run() succeeds without an error text shows that a help or version
// flag skips those checks, even when it comes last.
TEST(BreltOptionsHelp, HelpAndVersionSkipValidation) {
    for (const char* flag : {"--help", "-h", "--version", "-v"}) {
        SCOPED_TRACE(flag);
        TestApp app;
        EXPECT_TRUE(app.run({"--brave", "--cautious", "--no-lookback", "--heuristic=vsids", flag}));
        EXPECT_EQ(app.messages.error, "");
        EXPECT_EQ(app.helpText(), kHelp);
        // Learning is still on although --no-lookback was given: the switch takes effect in the
        // skipped validation, which in the NoLookback test changes this field to noLearning.
        EXPECT_EQ(app.strategies().search, uint32(SolverStrategies::useLearning));
    }
}

// Pins the values left by an empty command line. Several are the codes the WordOptions tables give
// for the default word: transExt 0 is "no", reasonStrategy 0 is "common", lookahead 3 is "no" and
// cflMinAntes 7 is "all". A change of a default has to be made here, in kDefaults and, where it is
// shown, in kHelp.
TEST(BreltOptionsDefaults, OptionsNotGivenKeepTheConfigurationDefaults) {
    TestApp app;
    ASSERT_TRUE(runExpecting(app, {}, ""));
    const BreltConfig& c = app.config;
    // -1 stands for a number that was not given, as opposed to 0, which asks for all models. The
    // default command line shows 1 all the same.
    EXPECT_EQ(c.enumerate.numModels, -1);
    EXPECT_EQ(c.enumerate.projectOpts, 7);
    EXPECT_FALSE(c.enumerate.recordSolutions);
    EXPECT_EQ(c.api.transExt, 0);
    EXPECT_EQ(c.api.reasonStrategy, 0);
    EXPECT_EQ(c.api.eqIters, 5);
    EXPECT_EQ(c.heuristic.name, "berkmin");
    EXPECT_EQ(c.heuristic.lookahead, 3);
    EXPECT_EQ(c.heuristic.initialLookahead, -1);
    EXPECT_EQ(c.heuristic.heuParam, -1);
    EXPECT_TRUE(c.heuristic.berkMoms);
    EXPECT_FALSE(c.heuristic.nant);
    EXPECT_EQ(c.solve.restartBase, 100u);
    EXPECT_DOUBLE_EQ(c.solve.restartInc, 1.5);
    EXPECT_FALSE(c.solve.noDeletion);
    EXPECT_DOUBLE_EQ(c.solve.randFreq, 0.0);
    EXPECT_EQ(app.strategies().search, uint32(SolverStrategies::useLearning));
    EXPECT_EQ(app.strategies().satPrePro, nullptr);
    EXPECT_EQ(app.strategies().cflMinAntes, 7u);
    EXPECT_EQ(app.strategies().compress, 250u);
    EXPECT_EQ(app.strategies().saveProgress, 0);
    EXPECT_TRUE(app.strategies().randomWatches); // rand-watches defaults to yes
    EXPECT_EQ(app.generic.verbose, 1);
    EXPECT_EQ(app.options.basic.timeLimit, -1);
    EXPECT_TRUE(app.generic.input.empty());
    EXPECT_TRUE(app.messages.warning.empty());
}

// The sat configuration's texts and the library's setSatSearch (the IPASIR
// solvers' search) must set the same switches.
TEST(BreltOptionsDefaults, SatConfigurationTextsMatchTheLibrarySettings) {
    TestApp app;
    ASSERT_TRUE(runExpecting(app, {"--configuration=sat"}, ""));
    // The configuration depends on the kind of input, so it is applied in a step of its own after
    // the parse, and the comparisons below must come after this call. The name it returns is that
    // of the configuration chosen.
    EXPECT_STREQ(app.options.applyConfiguration(Input::DIMACS), "sat");
    SolverStrategies lib;
    setSatSearch(lib);
    const SolverStrategies& opt = app.strategies();
    EXPECT_EQ(app.config.heuristic.name, "vsids");
    // The two sides hold the heuristic in different forms: the options keep a name, the library
    // settings an object, so one is compared as text and the other by its dynamic type.
    EXPECT_NE(dynamic_cast<BreltVsids*>(lib.heuristic), nullptr);
    // The fields are compared with one another and not with fixed numbers, so changing both
    // sources in step passes and changing one fails. A switch added to the configuration needs its
    // own line here, or a difference in it goes unnoticed.
    EXPECT_EQ(opt.saveProgress, lib.saveProgress);
    EXPECT_EQ(opt.recursiveStr, lib.recursiveStr);
    EXPECT_DOUBLE_EQ(opt.restartMargin, lib.restartMargin);
    EXPECT_DOUBLE_EQ(opt.blockFactor, lib.blockFactor);
    EXPECT_EQ(opt.reduceFirst, lib.reduceFirst);
    EXPECT_EQ(opt.reduceInc, lib.reduceInc);
    EXPECT_EQ(opt.glueCore, lib.glueCore);
    EXPECT_EQ(opt.glueMid, lib.glueMid);
    EXPECT_EQ(opt.tier1Idle, lib.tier1Idle);
    EXPECT_EQ(opt.reuseTrail, lib.reuseTrail);
    EXPECT_EQ(opt.rephaseInterval, lib.rephaseInterval);
    EXPECT_EQ(opt.walkEffort, lib.walkEffort);
}

TEST(BreltOptionsErrors, SyntaxAndLookupErrorsBecomeTheErrorText) {
    // "--he" is a prefix of two option names. "-n" does not take a following "-1" as its value,
    // while the NumberOfModels test shows that "--number=-1" works. "-V" does not take attached
    // text, so the 0 in "-V0" is read as another short option. In "-n 2 3" the positional 3 also
    // counts as a number of models, which makes it a second occurrence.
    const std::pair<std::vector<std::string>, const char*> kCases[] = {
        {{"--foo"}, "unknown option: foo"},
        {{"--he"}, "ambiguous option: 'he' could be:\n  help\n  heuristic"},
        {{"-n", "-1"}, "required parameter missing after -n"},
        {{"-V0"}, "illegal option '0' in -V0"},
        {{"-n", "2", "3"}, "multiple occurences: Option 'number'"},
        {{"--number=x"}, "'x': invalid value for Option 'number'"},
        {{"--brave", "--cautious"}, "Options 'brave' and 'cautious' are mutually exclusive!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(joined(c.first));
        TestApp app;
        runExpecting(app, c.first, c.second);
    }
}

TEST(BreltOptionsErrors, ConfigurationMustBeSet) {
    TestApp noConfig;
    // Replaces the config set by the constructor, so the parse runs without one.
    noConfig.options.setConfig(nullptr);
    runExpecting(noConfig, {}, "brelt options: config not set!");
    TestApp noSolver;
    noSolver.config.solver = nullptr;
    noSolver.options.setConfig(&noSolver.config);
    runExpecting(noSolver, {}, "brelt options: solver not set!");
    std::string err;
    // The config has a check of its own with a different text. Calling it directly, without a
    // parse, covers it apart from the check in the options, which reported its own message above.
    EXPECT_FALSE(noSolver.config.validate(err));
    EXPECT_EQ(err, "Solver not set!");
}

// A positional argument that is a number sets the number of models and the others are input files.
// Files named with -f join the same list, and the order of the command line is kept: a.cnf, b.cnf,
// then c.cnf, with the 5 between them going to numModels.
TEST(BreltOptionsGeneral, PositionalArguments) {
    TestApp app;
    ASSERT_TRUE(runExpecting(app, {"a.cnf", "5", "b.cnf", "-f", "c.cnf"}, ""));
    EXPECT_EQ(app.config.enumerate.numModels, 5);
    EXPECT_EQ(app.generic.input, (std::vector<std::string>{"a.cnf", "b.cnf", "c.cnf"}));
}

// Many switches are given at once to show that they do not disturb one another. Most of the values
// differ from the defaults, for example --project-opt=3 against 7 and --berk-moms=no against true,
// so a switch that was not stored would show.
TEST(BreltOptionsGeneral, EnumerationAndPreprocessingSwitches) {
    TestApp app;
    ASSERT_TRUE(runExpecting(app,
                             {"--restart-on-model", "--opt-value=3,-9876543210123", "--supp-models", "--pre",
                              "--project", "--opt-all", "-q", "--time-limit=20", "--stats",
                              "--lemma-in=in.txt", "--nant", "--berk-moms=no", "--project-opt=3"},
                             ""));
    const BreltConfig& c = app.config;
    EXPECT_TRUE(c.enumerate.restartOnModel);
    EXPECT_TRUE(c.enumerate.recordSolutions); // forced by restart-on-model
    // The second value does not fit 32 bits, so the check fails if the list is parsed or stored in
    // a narrower type. It also shows that a negative number is accepted after the comma.
    EXPECT_EQ(c.enumerate.optValues, (std::vector<int64>{3, -9876543210123}));
    EXPECT_TRUE(c.api.suppModels);
    EXPECT_EQ(c.api.eqIters, 0); // supported models without --eq
    EXPECT_TRUE(c.onlyPre);
    EXPECT_TRUE(c.enumerate.project);
    EXPECT_TRUE(c.enumerate.optAll);
    EXPECT_EQ(c.enumerate.projectOpts, 3);
    EXPECT_TRUE(app.options.basic.quiet);
    EXPECT_TRUE(app.options.basic.stats);
    EXPECT_EQ(app.options.basic.timeLimit, 20);
    EXPECT_EQ(app.lemmaIn, "in.txt");
    EXPECT_TRUE(c.heuristic.nant);
    EXPECT_FALSE(c.heuristic.berkMoms);

    // An --eq given by the user wins over the 0 that --supp-models otherwise sets. This needs a
    // new application, as the first one already holds parsed values.
    TestApp withEq;
    ASSERT_TRUE(runExpecting(withEq, {"--supp-models", "--eq=3"}, ""));
    EXPECT_EQ(withEq.config.api.eqIters, 3);
}

// --berk-max and --vmtf-mtf write the same field, so the later one on the command line decides: 9
// in the first row, 5 in the second. As they are two options, giving both is not reported as a
// multiple occurrence.
TEST(BreltOptionsGeneral, HeuristicParameterSharedByTwoOptions) {
    const std::pair<std::vector<std::string>, int> kCases[] = {
        {{"--berk-max=5", "--vmtf-mtf=9"}, 9}, {{"--vmtf-mtf=9", "--berk-max=5"}, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(joined(c.first));
        TestApp app;
        ASSERT_TRUE(runExpecting(app, c.first, ""));
        EXPECT_EQ(app.config.heuristic.heuParam, c.second);
    }
}

// Options mapped to an int field by name; -1 marks a bad value.
struct WordCase {
    // The whole argument as typed. A row that is expected to fail needs an '=' in it, because the
    // error text is built from what follows the sign.
    const char* arg;
    int expected;
};

// One table for each option lists its texts and codes, and the families below pair a table with
// the field it sets, so a single loop covers them all. A new option of this kind needs a table and
// a family, a new word just a row.
TEST(BreltOptionsMappers, WordOptions) {
    // "yes" is a synonym of "all" here, and "Weight" gives the same code as "weight", so the
    // lookup ignores case.
    const WordCase kTransExt[] = {{"--trans-ext=all", 1},    {"--trans-ext=yes", 1},
                                  {"--trans-ext=no", 0},     {"--trans-ext=choice", 2},
                                  {"--trans-ext=card", 3},   {"--trans-ext=weight", 4},
                                  {"--trans-ext=integ", 5},  {"--trans-ext=dynamic", 6},
                                  {"--trans-ext=Weight", 4}, {"--trans-ext=some", -1}};
    const WordCase kLoops[] = {{"--loops=common", 0}, {"--loops=yes", 0},      {"--loops=no", 3},
                               {"--loops=shared", 2}, {"--loops=distinct", 1}, {"--loops=x", -1}};
    // "no" has the code 3 and not 0, because 0 is "atom", which the bare option and "yes" also
    // select. Code that tests this field for zero would therefore take the wrong branch.
    const WordCase kLookahead[] = {{"--lookahead", 0},        {"--lookahead=atom", 0},
                                   {"--lookahead=body", 1},   {"--lookahead=hybrid", 2},
                                   {"--lookahead=no", 3},     {"--lookahead=yes", 0},
                                   {"--lookahead=bodies", -1}};
    // The codes nest as bit sets: the 6 of "tern" includes the 2 of "bin", and the 7 of "all"
    // includes both.
    const WordCase kStrengthen[] = {{"--strengthen=all", 7},  {"--strengthen=yes", 7},
                                    {"--strengthen=no", 0},   {"--strengthen=bin", 2},
                                    {"--strengthen=tern", 6}, {"--strengthen=some", -1}};
    const WordCase kTargetPhase[] = {{"--target-phase=no", 0},
                                     {"--target-phase=stable", 1},
                                     {"--target-phase=yes", 2},
                                     {"--target-phase=Stable", 1},
                                     {"--target-phase=always", -1}};
    // "--rephase=-1" is itself refused, so the -1 beside it is the mark for a bad value and not a
    // number that gets stored. The same holds for the negative rows of the tables below.
    const WordCase kRephase[] = {{"--rephase=no", 0},
                                 {"--rephase=1", 1},
                                 {"--rephase=1000", 1000},
                                 {"--rephase=-1", -1},
                                 {"--rephase=often", -1}};
    const WordCase kWalk[] = {{"--walk=0", 0}, {"--walk=50", 50}, {"--walk=-3", -1}};
    const WordCase kTier1Idle[] = {
        {"--tier1-idle=no", 0}, {"--tier1-idle=4", 4}, {"--tier1-idle=-2", -1}};
    const WordCase kSubsumeRecent[] = {
        {"--subsume-recent=no", 0}, {"--subsume-recent=20", 20}, {"--subsume-recent=x", -1}};
    const WordCase kElimGrow[] = {
        {"--elim-grow=no", 0}, {"--elim-grow=8", 8}, {"--elim-grow=-1", -1}};
    struct Family {
        // The tables differ in length, so a family keeps a pointer range into one of them. The
        // arrays are locals of the test and outlive the loop.
        const WordCase* first;
        const WordCase* last;
        // The fields have different types and sit in different objects. Lambdas without captures
        // convert to this plain function pointer, and each casts its field to int so that one
        // comparison serves all families.
        int (*field)(TestApp&);
        const char* option;
    };
    const Family kFamilies[] = {
        {std::begin(kTransExt), std::end(kTransExt),
         [](TestApp& a) { return int(a.config.api.transExt); }, "trans-ext"},
        {std::begin(kLoops), std::end(kLoops),
         [](TestApp& a) { return int(a.config.api.reasonStrategy); }, "loops"},
        {std::begin(kLookahead), std::end(kLookahead),
         [](TestApp& a) { return int(a.config.heuristic.lookahead); }, "lookahead"},
        {std::begin(kStrengthen), std::end(kStrengthen),
         [](TestApp& a) { return int(a.strategies().cflMinAntes); }, "strengthen"},
        {std::begin(kTargetPhase), std::end(kTargetPhase),
         [](TestApp& a) { return int(a.strategies().targetPhase); }, "target-phase"},
        {std::begin(kRephase), std::end(kRephase),
         [](TestApp& a) { return int(a.strategies().rephaseInterval); }, "rephase"},
        {std::begin(kWalk), std::end(kWalk),
         [](TestApp& a) { return int(a.strategies().walkEffort); }, "walk"},
        {std::begin(kTier1Idle), std::end(kTier1Idle),
         [](TestApp& a) { return int(a.strategies().tier1Idle); }, "tier1-idle"},
        {std::begin(kSubsumeRecent), std::end(kSubsumeRecent),
         [](TestApp& a) { return int(a.strategies().subsumeRecent); }, "subsume-recent"},
        {std::begin(kElimGrow), std::end(kElimGrow),
         [](TestApp& a) { return int(a.strategies().elimGrow); }, "elim-grow"},
    };
    for (const Family& f : kFamilies) {
        for (const WordCase* c = f.first; c != f.last; ++c) {
            SCOPED_TRACE(c->arg);
            // A new application for each row, so that a value stored by one row cannot make the
            // next one pass.
            TestApp app;
            std::string arg = c->arg;
            std::string error;
            // Puts the expected message together from the argument: "--loops=x" gives 'x' as the
            // value and "loops" as the option. The option name comes from the family and not from
            // the argument.
            if (c->expected < 0) {
                error = "'" + arg.substr(arg.find('=') + 1) + "': invalid value for Option '" +
                        f.option + "'";
            }
            if (runExpecting(app, {arg}, error)) {
                EXPECT_EQ(f.field(app), c->expected);
            }
        }
    }
}

// Interval and effort of --vivify; a number alone is an interval, not a
// switch.
TEST(BreltOptionsMappers, VivifyIntervalAndEffort) {
    struct Case {
        const char* arg;
        int interval; // -1: invalid
        int effort;
    };
    // A single number leaves the effort at 100, as "no" and 0 do, and both of these set the
    // interval to 0. A negative number in either place, a third number or a word is refused. The
    // effort of the refused rows is not compared.
    const Case kCases[] = {{"--vivify", 1000, 100},      {"--vivify=yes", 1000, 100},
                           {"--vivify=no", 0, 100},      {"--vivify=1", 1, 100},
                           {"--vivify=300,20", 300, 20}, {"--vivify=0", 0, 100},
                           {"--vivify=-1", -1, 0},       {"--vivify=5,-1", -1, 0},
                           {"--vivify=1,2,3", -1, 0},    {"--vivify=often", -1, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arg);
        TestApp app;
        const std::string arg = c.arg;
        // The message quotes the whole value, not the part that is wrong: for "--vivify=5,-1" it
        // names '5,-1'.
        const std::string error = c.interval < 0 ? "'" + arg.substr(arg.find('=') + 1) +
                                                       "': invalid value for Option 'vivify'"
                                                 : "";
        if (runExpecting(app, {arg}, error)) {
            EXPECT_EQ(int(app.strategies().vivifyInterval), c.interval);
            EXPECT_EQ(int(app.strategies().vivifyEffort), c.effort);
        }
    }
}

TEST(BreltOptionsMappers, HeuristicNames) {
    // The stored name is in lower case however it was typed, so "VSIDS" must give "vsids". A null
    // name marks a refused row. The error text below is written out for "random", so another
    // refused name would need its own text.
    const std::pair<const char*, const char*> kCases[] = {
        {"--heuristic=VSIDS", "vsids"},     {"--heuristic=Unit", "unit"},
        {"--heuristic=Berkmin", "berkmin"}, {"--heuristic=vmtf", "vmtf"},
        {"--heuristic=None", "none"},       {"--heuristic=random", nullptr}};
    for (auto [arg, name] : kCases) {
        SCOPED_TRACE(arg);
        TestApp app;
        if (runExpecting(app, {arg},
                         name ? "" : "'random': invalid value for Option 'heuristic'")) {
            EXPECT_EQ(app.config.heuristic.name, name);
        }
    }
}

TEST(BreltOptionsMappers, Restarts) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        uint32 base;
        double inc;
        uint32 outer;
    };
    // Pairs of numbers are adjusted rather than refused: the growth factor 0.5 ends as 1.5, while
    // a factor of 0 is stored as 0.0, just as for a lone unit length, which means Luby's sequence.
    // The unit length and the outer limit lose their fraction, 64.9 becoming 64 and 300.7 becoming
    // 300. A fourth number is an error.
    const Case kCases[] = {
        {{"--restarts=0"}, true, 0, 0.0, 0},
        {{"--restarts=no"}, true, 0, 0.0, 0},
        {{"--restarts=yes"}, true, 100, 1.5, 0},
        {{"--restarts=200"}, true, 200, 0.0, 0}, // Luby
        {{"--restarts=50,2"}, true, 50, 2.0, 0},
        {{"--restarts=100,0.5"}, true, 100, 1.5, 0},
        {{"--restarts=100,1.5,1000"}, true, 100, 1.5, 1000},
        {{"--restarts=64.9,1.25,300.7"}, true, 64, 1.25, 300},
        {{"-r", "20,1.2"}, true, 20, 1.2, 0},
        {{"-r30,0"}, true, 30, 0.0, 0},
        {{"--restarts=1,2,3,4"}, false, 0, 0, 0},
        {{"--restarts=fast"}, false, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(joined(c.args));
        TestApp app;
        // The value is the second argument in the form "-r 20,1.2" and otherwise the text after
        // '='. For "-r30,0" there is no '=': find() returns npos, adding 1 wraps to 0 and the
        // whole argument results, which does no harm because the value is used in the message of
        // refused rows alone.
        std::string value =
            c.args.size() == 2 ? c.args[1] : c.args[0].substr(c.args[0].find('=') + 1);
        if (runExpecting(app, c.args,
                         c.ok ? "" : "'" + value + "': invalid value for Option 'restarts'")) {
            EXPECT_EQ(app.config.solve.restartBase, c.base);
            EXPECT_DOUBLE_EQ(app.config.solve.restartInc, c.inc);
            EXPECT_EQ(app.config.solve.restartOuter, c.outer);
        }
    }
}

TEST(BreltOptionsMappers, Deletion) {
    struct Case {
        const char* arg;
        bool ok;
        bool noDeletion;
        double base, inc, maxF;
    };
    // Values that are too small are raised, not refused: 0,0,0 becomes 0.0001, 1.0 and 0.0001. The
    // help's formula divides by the first number, so a zero there could not be used. "no" sets the
    // flag and leaves the three limits at their defaults, and numbers left out keep theirs, as in
    // "4,1.5", which keeps 3.0.
    const Case kCases[] = {
        {"--deletion=no", true, true, 3.0, 1.1, 3.0},
        {"--deletion=yes", true, false, 3.0, 1.1, 3.0},
        {"--deletion=2", true, false, 2.0, 1.1, 3.0},
        {"--deletion=4,1.5", true, false, 4.0, 1.5, 3.0},
        {"--deletion=5,2,8", true, false, 5.0, 2.0, 8.0},
        {"--deletion=0,0,0", true, false, 0.0001, 1.0, 0.0001},
        {"--deletion=1,2,3,4", false, false, 0, 0, 0},
        {"--deletion=never", false, false, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arg);
        TestApp app;
        std::string arg = c.arg;
        // The 11 in the expected message is the length of "--deletion=", so rows written in
        // another form, such as "-d", would need a different cut.
        if (runExpecting(app, {arg},
                         c.ok ? ""
                              : "'" + arg.substr(11) + "': invalid value for Option 'deletion'")) {
            EXPECT_EQ(app.config.solve.noDeletion, c.noDeletion);
            EXPECT_DOUBLE_EQ(app.config.solve.reduceBase, c.base);
            EXPECT_DOUBLE_EQ(app.config.solve.reduceInc, c.inc);
            EXPECT_DOUBLE_EQ(app.config.solve.reduceMaxF, c.maxF);
        }
    }
}

TEST(BreltOptionsMappers, RandomizationAndShuffling) {
    struct Case {
        const char* arg;
        bool ok;
        double freq;
        uint32 runs, conflicts, shuffleFirst, shuffleNext;
    };
    // A frequency outside 0 to 1 is accepted but has no effect: 1.5 and -0.1 both leave 0.0.
    // "--rand-prob=7" lacks its second number and "0,5" asks for no passes, and both store 0 and
    // 0. A lone number is enough for --shuffle, where the second stays 0. Text that is not a
    // number is refused.
    const Case kCases[] = {
        {"--rand-freq=0.25", true, 0.25, 0, 0, 0, 0},
        {"--rand-freq=1.5", true, 0.0, 0, 0, 0, 0},
        {"--rand-freq=-0.1", true, 0.0, 0, 0, 0, 0},
        {"--rand-freq=often", false, 0, 0, 0, 0, 0},
        {"--rand-prob", true, 0.0, 50, 20, 0, 0},
        {"--rand-prob=yes", true, 0.0, 50, 20, 0, 0},
        {"--rand-prob=no", true, 0.0, 0, 0, 0, 0},
        {"--rand-prob=10,30", true, 0.0, 10, 30, 0, 0},
        {"--rand-prob=0,5", true, 0.0, 0, 0, 0, 0},
        {"--rand-prob=7", true, 0.0, 0, 0, 0, 0},
        {"--rand-prob=5,x", false, 0, 0, 0, 0, 0},
        {"--shuffle=3,2", true, 0.0, 0, 0, 3, 2},
        {"--shuffle=4", true, 0.0, 0, 0, 4, 0},
        {"-s1,1", true, 0.0, 0, 0, 1, 1},
        {"--shuffle=a", false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arg);
        TestApp app;
        if (!c.ok) {
            EXPECT_FALSE(app.run({c.arg}));
            // The rows belong to different options, so the part of the message common to them is
            // searched for instead of the full text. The numbers of such a row are not looked at.
            EXPECT_NE(app.messages.error.find("': invalid value for Option '"), std::string::npos)
                << app.messages.error;
            continue;
        }
        ASSERT_TRUE(runExpecting(app, {c.arg}, ""));
        const SolveParams& p = app.config.solve;
        EXPECT_DOUBLE_EQ(p.randFreq, c.freq);
        EXPECT_EQ(p.randRuns, c.runs);
        EXPECT_EQ(p.randConflicts, c.conflicts);
        EXPECT_EQ(p.shuffleFirst, c.shuffleFirst);
        EXPECT_EQ(p.shuffleNext, c.shuffleNext);
    }
}

// Each argument alone is an invalid command line.
void expectRejected(std::initializer_list<const char*> args) {
    // Checks the failure and not its message, which keeps the lists short. Since an argument may
    // be refused for more than one reason, a misspelt option name in such a list would pass
    // unnoticed.
    for (const char* bad : args) {
        SCOPED_TRACE(bad);
        TestApp app;
        EXPECT_FALSE(app.run({bad}));
    }
}

TEST(BreltOptionsMappers, SolverStrategies) {
    struct Case {
        std::vector<std::string> args;
        int saveProgress;
        uint32 compress;
        // The initializer lets rows that do not concern --elim-gates leave out the last value,
        // which then expects the switch to be off.
        bool recursiveStr, randomWatches, elimGates = false;
    };
    // The contraction limit 0 is stored as UINT32_MAX: contraction applies to nogoods longer than
    // the limit, so the largest limit turns it off without a special case. The bare
    // --save-progress stores 1, while 0 is the value it has when not given.
    const Case kCases[] = {
        {{"--save-progress"}, 1, 250, false, true},
        {{"--save-progress=5"}, 5, 250, false, true},
        {{"--save-progress=0"}, 0, 250, false, true},
        {{"--contraction=0"}, 0, UINT32_MAX, false, true},
        {{"--contraction=100"}, 0, 100, false, true},
        {{"--recursive-str"}, 0, 250, true, true},
        {{"--rand-watches=no"}, 0, 250, false, false},
        {{"--rand-watches"}, 0, 250, false, true},
        {{"--elim-gates"}, 0, 250, false, true, true},
        {{"--elim-gates=no"}, 0, 250, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(joined(c.args));
        TestApp app;
        ASSERT_TRUE(runExpecting(app, c.args, ""));
        EXPECT_EQ(app.strategies().saveProgress, c.saveProgress);
        EXPECT_EQ(app.strategies().compress, c.compress);
        EXPECT_EQ(app.strategies().recursiveStr, c.recursiveStr);
        EXPECT_EQ(app.strategies().randomWatches, c.randomWatches);
        EXPECT_EQ(app.strategies().elimGates, c.elimGates);
    }
    expectRejected({"--save-progress=x", "--contraction=", "--contraction=many", "--elim-gates=x"});
}

TEST(BreltOptionsMappers, SearchModesAndTrailReuse) {
    struct Case {
        std::vector<std::string> args;
        uint32 modeFirst, stableBase;
        double modeGrowth, stableDecay;
        bool reuseTrail;
    };
    // "--modes=0" is accepted and has the same result as "no", a first phase of 0 with the growth
    // still 2.0. A growth given after the comma replaces the default, as in "500,1.5".
    const Case kCases[] = {
        {{}, 0, 1024, 2.0, 0.975, false},
        {{"--modes=1000"}, 1000, 1024, 2.0, 0.975, false},
        {{"--modes=500,1.5", "--stable-restarts=100"}, 500, 100, 1.5, 0.975, false},
        {{"--modes=no"}, 0, 1024, 2.0, 0.975, false},
        {{"--modes=0"}, 0, 1024, 2.0, 0.975, false},
        {{"--stable-decay=0.99", "--reuse-trail"}, 0, 1024, 2.0, 0.99, true},
        {{"--reuse-trail=no"}, 0, 1024, 2.0, 0.975, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(joined(c.args));
        TestApp app;
        ASSERT_TRUE(runExpecting(app, c.args, ""));
        EXPECT_EQ(app.strategies().modeFirst, c.modeFirst);
        // Compared exactly and not with EXPECT_DOUBLE_EQ, so the text "1.5" must be converted to
        // the very double that the literal in the table has. The same goes for the decay below.
        EXPECT_EQ(app.strategies().modeGrowth, c.modeGrowth);
        EXPECT_EQ(app.strategies().stableBase, c.stableBase);
        EXPECT_EQ(app.strategies().stableDecay, c.stableDecay);
        EXPECT_EQ(app.strategies().reuseTrail, c.reuseTrail);
    }
    // These are the limits of the ranges: a growth below 1, a fraction for the first phase, a
    // third number, a unit length of 0, and both ends of the decay's open interval from 0 to 1.
    // The fraction is refused here, whereas --restarts cuts it off.
    expectRejected({"--modes=10,0.5", "--modes=1.5", "--modes=1,2,3", "--stable-restarts=0",
                    "--stable-decay=1", "--stable-decay=0", "--reuse-trail=maybe"});
}

TEST(BreltOptionsMappers, Verbosity) {
    // The bare option means 2, one more than the 1 that TestApp sets before parsing, and an
    // explicit number replaces either.
    const std::pair<std::vector<std::string>, int> kCases[] = {
        {{}, 1}, {{"--verbose"}, 2}, {{"-V"}, 2}, {{"--verbose=0"}, 0}, {{"--verbose=3"}, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(joined(c.first));
        TestApp app;
        ASSERT_TRUE(runExpecting(app, c.first, ""));
        EXPECT_EQ(app.generic.verbose, c.second);
    }
    TestApp app;
    runExpecting(app, {"--verbose=loud"}, "'loud': invalid value for Option 'verbose'");
}

TEST(BreltOptionsMappers, NumberOfModels) {
    const std::pair<const char*, const char*> kCases[] = {
        {"--number=-1", ""}, // the value of an option not given
        {"--number=-3", "'-3': invalid value for Option 'number'"},
        {"--number=x", "'x': invalid value for Option 'number'"},
        {"--number=0", ""},
        {"-n7", ""},
    };
    for (auto [arg, error] : kCases) {
        SCOPED_TRACE(arg);
        TestApp app;
        runExpecting(app, {arg}, error);
    }
    // The loop above checks no more than acceptance. This one looks at the stored number: -1
    // passes as an ordinary value and is kept, although other negative numbers such as -3 are
    // refused.
    TestApp app;
    ASSERT_TRUE(runExpecting(app, {"--number=-1"}, ""));
    EXPECT_EQ(app.config.enumerate.numModels, -1); // the facade chooses 1 or all
}

TEST(BreltOptionsMappers, Seed) {
    // The seed is a global and not part of the application, so a fresh TestApp does not reset it.
    // It is saved here and put back at the end to keep later tests independent of this one.
    const uint32 saved = randSeed_g;
    // A known value, so that any write by the rows below would show. All four must leave it alone:
    // the three refused ones and also "--seed=-1", which is accepted without seeding.
    randSeed_g = 12345;
    const std::pair<const char*, const char*> kCases[] = {
        {"--seed=0", "'0': invalid value for Option 'seed'"},
        {"--seed=-2", "'-2': invalid value for Option 'seed'"},
        {"--seed=x", "'x': invalid value for Option 'seed'"},
        {"--seed=-1", ""},
    };
    for (auto [arg, error] : kCases) {
        SCOPED_TRACE(arg);
        TestApp app;
        runExpecting(app, {arg}, error);
        EXPECT_EQ(randSeed_g, 12345u);
    }
    TestApp app;
    // The generator is seeded while the options are stored, before validation.
    runExpecting(app, {"--seed=7", "--brave", "--cautious"},
                 "Options 'brave' and 'cautious' are mutually exclusive!");
    EXPECT_EQ(randSeed_g, 7u);
    // Reached even if a check above fails, because EXPECT carries on after a failure. An ASSERT in
    // this test could return early and leave the changed seed to the tests that follow.
    randSeed_g = saved;
}

TEST(BreltOptionsMappers, SatPreproTexts) {
    struct Case {
        const char* text;
        bool ok, install;
        int maxIters, maxOcc, maxTime;
    };
    const Case kCases[] = {
        {"no", true, false, -1, -1, -1},   {"off", true, false, -1, -1, -1},
        {"yes", true, true, -1, -1, -1},   {"", true, true, -1, -1, -1},
        {"1", true, true, 1, -1, -1},      {"10,20,30", true, true, 10, 20, 30},
        {"5,7", true, true, 5, 7, -1},     {"-1,-1,60", true, true, -1, -1, 60},
        {"abc", false, false, -1, -1, -1}, {"1,x", false, false, -1, -1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The outputs start with values the parser must replace: the flag with the opposite of
        // what the row expects, and the limits with 99. The text "5,7" must therefore give 5, 7
        // and -1, where a parser that skips the missing third number would leave 99.
        bool install = !c.install;
        SatEliteLimits limits;
        limits.maxIters = limits.maxOcc = limits.maxTime = 99;
        ASSERT_EQ(parseSatElite(c.text, install, limits), c.ok);
        // After a refused text the outputs are not checked, and after "no" or "off" just the flag
        // is, so callers should not rely on the limits in either case.
        if (!c.ok) continue;
        EXPECT_EQ(install, c.install);
        if (c.install) {
            EXPECT_EQ(limits.maxIters, c.maxIters);
            EXPECT_EQ(limits.maxOcc, c.maxOcc);
            EXPECT_EQ(limits.maxTime, c.maxTime);
        }
    }
}

// Covers the way from the command line to the solver, where the test above calls the parser alone:
// the limits must arrive in the preprocessor object that the option installs.
TEST(BreltOptionsMappers, SatPreproInstallsPreprocessorWithLimits) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
        bool installed;
        int maxIters, maxOcc, maxTime;
    };
    const Case kCases[] = {
        {{"--sat-prepro=no"}, "", false, 0, 0, 0},
        {{"--sat-prepro"}, "", true, -1, -1, -1},
        {{"--sat-prepro=yes"}, "", true, -1, -1, -1},
        {{"--sat-prepro=1"}, "", true, 1, -1, -1},
        {{"--sat-prepro=10,20,30"}, "", true, 10, 20, 30},
        {{"--sat-prepro=5,7"}, "", true, 5, 7, -1},
        {{"--sat-prepro=maybe"}, "'maybe': invalid value for Option 'sat-prepro'", false, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(joined(c.args));
        TestApp app;
        // The result is not used as a guard, because the refused row goes on to check that no
        // preprocessor was installed.
        runExpecting(app, c.args, c.error);
        // A dynamic_cast of a null pointer gives null, so one test covers both a solver without a
        // preprocessor and one with an object of another type. The ASSERT that follows protects
        // the accesses through the pointer.
        const SatElite* pre = dynamic_cast<const SatElite*>(app.strategies().satPrePro);
        ASSERT_EQ(pre != nullptr, c.installed);
        if (!c.installed) continue;
        // The first two limits are unsigned in the preprocessor, so an expected -1 is cast and
        // compared as 4294967295. The time limit is signed and is compared as it is.
        EXPECT_EQ(pre->maxIters, static_cast<uint32>(c.maxIters));
        EXPECT_EQ(pre->maxOcc, static_cast<uint32>(c.maxOcc));
        EXPECT_EQ(pre->maxTime, c.maxTime);
    }
}

// Without lookback, validation overwrites what the learning options have set, including the two
// given here: progress saving goes from 4 to 0 and strengthening from "bin" to 0. Neither of them
// causes the warning that other lookback options do, which the last check confirms.
TEST(BreltOptionsValidation, NoLookback) {
    TestApp app;
    ASSERT_TRUE(runExpecting(app, {"--no-lookback", "--save-progress=4", "--strengthen=bin"}, ""));
    const SolveParams& p = app.config.solve;
    EXPECT_EQ(app.strategies().search, uint32(SolverStrategies::noLearning));
    EXPECT_EQ(app.config.heuristic.name, "unit");
    // 0 is the code of "atom", not of "no". It is the default when the lookback is off and no
    // --lookahead is given.
    EXPECT_EQ(app.config.heuristic.lookahead, 0);
    EXPECT_EQ(p.restartBase, 0u);
    EXPECT_DOUBLE_EQ(p.restartInc, 0.0);
    EXPECT_EQ(p.restartOuter, 0u);
    // The same three limits that "--deletion=0,0,0" gives, and the compress value below is the one
    // that "--contraction=0" gives.
    EXPECT_DOUBLE_EQ(p.reduceBase, 0.0001);
    EXPECT_DOUBLE_EQ(p.reduceInc, 1.0);
    EXPECT_DOUBLE_EQ(p.reduceMaxF, 0.0001);
    EXPECT_EQ(app.strategies().cflMinAntes, 0u);
    EXPECT_EQ(app.strategies().compress, UINT32_MAX);
    EXPECT_EQ(app.strategies().saveProgress, 0);
    EXPECT_TRUE(app.messages.warning.empty());
}

TEST(BreltOptionsValidation, NoLookbackInterplay) {
    const char* const kIgnored = "lookback-options ignored because lookback strategy is not used!";
    struct Case {
        std::vector<std::string> args;
        const char* error;
        const char* heuristic;
        int lookahead;
        bool warned;
    };
    // The warning depends on an option being given and not on its value: "--rand-prob=no" and
    // "--shuffle=0,0" merely repeat the defaults and still cause it. An explicit --lookahead is
    // kept, even "no" with its code 3. "--no-lookback=no" leaves everything as if the option were
    // absent. Heuristics that need lookback are errors, not warnings.
    const Case kCases[] = {
        {{"--no-lookback", "--heuristic=berkmin"},
         "Selected heuristic requires lookback strategy!",
         "",
         0,
         false},
        {{"--no-lookback", "--heuristic=vsids"},
         "Selected heuristic requires lookback strategy!",
         "",
         0,
         false},
        {{"--no-lookback", "--heuristic=none"}, "", "none", 0, false},
        {{"--no-lookback", "--lookahead=body"}, "", "unit", 1, false},
        {{"--no-lookback", "--lookahead=no"}, "", "unit", 3, false},
        {{"--no-lookback", "--restarts=100"}, "", "unit", 0, true},
        {{"--no-lookback", "-d", "2"}, "", "unit", 0, true},
        {{"--no-lookback", "--rand-prob=no"}, "", "unit", 0, true},
        {{"--no-lookback", "--shuffle=0,0"}, "", "unit", 0, true},
        {{"--no-lookback", "--local-restarts"}, "", "unit", 0, true},
        {{"--no-lookback", "--bounded-restarts"}, "", "unit", 0, true},
        {{"--no-lookback", "--reduce-on-restart"}, "", "unit", 0, true},
        {{"--no-lookback=no"}, "", "berkmin", 3, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(joined(c.args));
        TestApp app;
        runExpecting(app, c.args, c.error);
        if (*c.error) continue;
        EXPECT_EQ(app.config.heuristic.name, c.heuristic);
        EXPECT_EQ(app.config.heuristic.lookahead, c.lookahead);
        // The whole list is compared, so the warning must come once and no other may join it.
        EXPECT_EQ(app.messages.warning,
                  c.warned ? std::vector<std::string>{kIgnored} : std::vector<std::string>{});
        // The berkmin row is the one where lookback stays on, so the settings are not reset there.
        // In the others the restart base must be 0 even when the command line asked for 100.
        if (std::string(c.heuristic) != "berkmin") {
            EXPECT_FALSE(app.config.solve.localRestarts);
            EXPECT_FALSE(app.config.solve.boundedRestarts);
            EXPECT_FALSE(app.config.solve.reduceOnRestart);
            EXPECT_EQ(app.config.solve.restartBase, 0u);
        }
    }
}

TEST(BreltOptionsValidation, ConfigurationRules) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
        bool recordSolutions;
    };
    // --brave and --cautious are each accepted alone, so the error belongs to the pair.
    // --restart-on-model turns solution recording on and wins over an explicit
    // "--solution-recording=no", without an error.
    const Case kCases[] = {
        {{"--brave", "--cautious"},
         "Options 'brave' and 'cautious' are mutually exclusive!",
         false},
        {{"--brave"}, "", false},
        {{"--cautious", "--solution-recording"}, "", true},
        {{"--restart-on-model"}, "", true},
        {{"--restart-on-model", "--solution-recording=no"}, "", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(joined(c.args));
        TestApp app;
        if (runExpecting(app, c.args, c.error)) {
            EXPECT_EQ(app.config.enumerate.recordSolutions, c.recordSolutions);
        }
    }
}

} // namespace
} // namespace Brelt
