// The option library: parsing of command lines and option files, storing
// with defaults and composing values, the built-in conversions, and group
// declaration and help layout.

#include "program_opts/program_options.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace po = ProgramOptions;

namespace {

// Option long names paired with their value text, not yet converted, in the order they were given.
// Tests compare such a list directly with the options of a parse result.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// An argument vector that parseCommandLine may compact in place.
struct Argv {
    // The program name goes in first because the parser leaves the first argument alone. Pointers
    // are taken only after that insertion, since inserting moves the strings. They point into
    // args, so a copy of an Argv would still refer to the strings of the object it was copied
    // from.
    explicit Argv(std::vector<std::string> a) : args(std::move(a)) {
        args.insert(args.begin(), "prog");
        for (std::string& s : args) ptrs.push_back(&s[0]);
        // The terminating null is not counted in argc. CommandLineRules checks that it still
        // follows the last argument once the parser has closed the gaps.
        ptrs.push_back(nullptr);
        argc = static_cast<int>(args.size());
    }
    // Reads argc as the parser left it: every consumed argument lowers it, so the first argc
    // pointers are the program name and what was not taken.
    std::vector<std::string> left() const {
        return std::vector<std::string>(ptrs.begin(), ptrs.begin() + argc);
    }
    std::vector<std::string> args;
    std::vector<char*> ptrs;
    int argc;
};

// number and num-models share the prefix "num"; loops is a prefix of
// loops-in-heu; quiet, stats and verbose may stand alone.
struct TestOptions {
    // Most values are bound to the address of a member, so storing writes straight into this
    // object, and it must stay where it is for as long as its group is used.
    TestOptions() : group("Test") {
        po::OptionGroupInitHelper add = group.addOptions();
        add("number,n", po::value<int>(&number), "Models", "<num>");
        add("num-models", po::value<int>(&numModels));
        add("quiet,q", po::bool_switch(&quiet));
        add("stats,s", po::bool_switch(&stats));
        add("verbose,V", po::value<int>(&verbose)->implicit(), "Verbosity", "<n>");
        add("loops", po::value<std::string>(&loops));
        add("loops-in-heu", po::value<int>(&loopsInHeu));
        add("files,f", po::value<std::vector<std::string>>(&files)->composing());
        // Not bound to a variable: the default and any given value can only be read from the
        // OptionValues.
        add("limit", po::value<int>()->defaultValue(42));
        // The default 7 is written to seed right here. That works because the constructor body
        // runs after the member initialisers; declared any earlier, the option would have its
        // default overwritten by seed = 0.
        add("seed", po::value<int>(&seed)->defaultValue(7));
    }
    po::OptionGroup group;
    int number = 0, numModels = 0, verbose = 0, loopsInHeu = 0, seed = 0;
    bool quiet = false, stats = false;
    std::string loops;
    std::vector<std::string> files;
};

// Picks the option that receives an argument standing alone: "7" goes to number, "a.lp" to files.
// The test for empty text is needed because a search for a non-digit finds none there either,
// which would make it a number.
bool numberOrFile(const std::string& arg, std::string& name) {
    name = !arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos ? "number"
                                                                                    : "files";
    return true;
}

// One command line and its outcome. For a row with an error, neither the pairs nor the arguments
// left over are compared.
struct ParseCase {
    std::vector<std::string> args;
    Pairs pairs;                   // recorded pairs when error is empty
    std::vector<std::string> left; // arguments left in argv after prog
    std::string error;
};

// A letter that needs a value takes the rest of its token, so -n5 is number 5. A letter that can
// stand alone starts a cluster, so in -V0 the 0 is read as another option and rejected. Candidates
// of an ambiguous prefix are listed by name, not by declaration: num-models comes before number.
const ParseCase kParseCases[] = {
    // one value, every way of writing it
    {{"-n5"}, {{"number", "5"}}, {}, ""},
    {{"-n", "5"}, {{"number", "5"}}, {}, ""},
    {{"--number=5"}, {{"number", "5"}}, {}, ""},
    {{"--number", "5"}, {{"number", "5"}}, {}, ""},
    {{"--numb=5"}, {{"number", "5"}}, {}, ""},
    {{"--number=-1"}, {{"number", "-1"}}, {}, ""},
    {{"-n", "-"}, {{"number", "-"}}, {}, ""},
    {{"--number="}, {{"number", ""}}, {}, ""},
    // prefixes: an exact name wins, several candidates are ambiguous
    {{"--num=5"}, {}, {}, "ambiguous option: 'num' could be:\n  num-models\n  number"},
    {{"--num-m=2"}, {{"num-models", "2"}}, {}, ""},
    {{"--loops=x"}, {{"loops", "x"}}, {}, ""},
    {{"--loops-in=3"}, {{"loops-in-heu", "3"}}, {}, ""},
    {{"--loop=x"}, {}, {}, "ambiguous option: 'loop' could be:\n  loops\n  loops-in-heu"},
    {{"--nope"}, {}, {}, "unknown option: nope"},
    {{"-x"}, {}, {}, "unknown option: x"},
    // a value never starts with a dash followed by something
    {{"-n", "-1"}, {}, {}, "required parameter missing after -n"},
    {{"--number", "-1"}, {}, {}, "required parameter missing after --number"},
    {{"--numb"}, {}, {}, "required parameter missing after --numb"},
    {{"-n"}, {}, {}, "required parameter missing after -n"},
    // switches and clusters
    {{"-q"}, {{"quiet", ""}}, {}, ""},
    {{"-qs"}, {{"quiet", ""}, {"stats", ""}}, {}, ""},
    {{"--quiet=no"}, {{"quiet", "no"}}, {}, ""},
    {{"-qn"}, {}, {}, "illegal option 'n' in -qn"},
    {{"-qx"}, {}, {}, "illegal option 'x' in -qx"},
    {{"-V"}, {{"verbose", ""}}, {}, ""},
    {{"--verbose=3", "-V"}, {{"verbose", "3"}, {"verbose", ""}}, {}, ""},
    {{"-V0"}, {}, {}, "illegal option '0' in -V0"},
    {{"--verbose", "-q"}, {{"verbose", ""}, {"quiet", ""}}, {}, ""},
    // "--" ends parsing and stays with everything after it
    {{"-q", "--", "-n", "5"}, {{"quiet", ""}}, {"--", "-n", "5"}, ""},
    {{"-f", "a", "-f", "b,c"}, {{"files", "a"}, {"files", "b,c"}}, {}, ""},
};

TEST(ProgramOptionsParse, CommandLineRules) {
    // One set of options serves all rows, because parsing only records text; conversion and
    // writing to the members happen in store. That is also why "-n -" passes here although "-" is
    // no integer.
    TestOptions t;
    for (const ParseCase& c : kParseCases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        Argv argv(c.args);
        if (!c.error.empty()) {
            try {
                po::parseCommandLine(argv.argc, argv.ptrs.data(), t.group, false);
                ADD_FAILURE() << "no error";
            } catch (const std::exception& e) {
                EXPECT_EQ(e.what(), c.error);
            }
            continue;
        }
        // With false as the last argument an unknown option is an error; with true it would stay
        // in argv, as the next test shows.
        po::ParsedOptions p = po::parseCommandLine(argv.argc, argv.ptrs.data(), t.group, false);
        EXPECT_EQ(p.options, c.pairs);
        std::vector<std::string> left = {"prog"};
        left.insert(left.end(), c.left.begin(), c.left.end());
        EXPECT_EQ(argv.left(), left);
        // The null has to move down together with the arguments, or code that walks argv up to the
        // null would read stale entries.
        EXPECT_EQ(argv.ptrs[argv.argc], nullptr);
    }
}

TEST(ProgramOptionsParse, UnregisteredTokensStayInPlace) {
    TestOptions t;
    // Eight arguments including prog shrink to five: -q goes alone, -n takes the 3 with it, and
    // the rest keep their order. Without a function for positional arguments, "word" is left over
    // as well.
    Argv argv({"--nope=1", "-q", "word", "-x", "-n", "3", "-"});
    po::ParsedOptions p = po::parseCommandLine(argv.argc, argv.ptrs.data(), t.group, true);
    EXPECT_EQ(p.options, (Pairs{{"quiet", ""}, {"number", "3"}}));
    EXPECT_EQ(argv.left(), (std::vector<std::string>{"prog", "--nope=1", "word", "-x", "-"}));
}

TEST(ProgramOptionsParse, PositionalArgumentsGoToTheNamedOption) {
    TestOptions t;
    Argv argv({"a.lp", "7", "-q", "b.lp"});
    // Positional arguments are recorded among the options at the place where they occur, so a.lp
    // and b.lp stay on either side of number and quiet.
    po::ParsedOptions p =
        po::parseCommandLine(argv.argc, argv.ptrs.data(), t.group, false, numberOrFile);
    EXPECT_EQ(p.options,
              (Pairs{{"files", "a.lp"}, {"number", "7"}, {"quiet", ""}, {"files", "b.lp"}}));
    EXPECT_EQ(argv.argc, 1);
}

TEST(ProgramOptionsParse, OptionFile) {
    TestOptions t;
    // Blanks around names and values are dropped, and names may be abbreviated. A line without "="
    // right after an entry continues its value, joined by one space: "one" and "two" become "one
    // two". The unknown name is skipped because the last argument is true.
    std::istringstream in("# settings\n"
                          "  numb = 5 \n"
                          "loops\t=  one\n"
                          "  two\n"
                          "\n"
                          "quiet=\n"
                          "unknown = 1\n");
    po::ParsedOptions p = po::parseCfgFile(in, t.group, true);
    EXPECT_EQ(p.options, (Pairs{{"number", "5"}, {"loops", "one two"}, {"quiet", ""}}));

    // The blank line ends any entry, so "quiet" has nothing to continue and is a format error.
    // Unlike on the command line, a switch needs its "=" here.
    std::istringstream stray("\nquiet\n");
    try {
        po::parseCfgFile(stray, t.group, true);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illegal option file format");
    }
}

// ---- storing

po::OptionValues storeArgs(const TestOptions& t, std::vector<std::string> args) {
    // The returned values can refer to members of t, as ComposingListsAccumulate checks by
    // address, so t must outlive them. Storing changes those members even though t is const here,
    // since the options hold pointers to them.
    Argv argv(std::move(args));
    po::OptionValues values;
    values.store(po::parseCommandLine(argv.argc, argv.ptrs.data(), t.group, false));
    return values;
}

TEST(ProgramOptionsStore, StoreErrors) {
    // An empty message marks a row that must store without error: a trailing comma in a list of
    // strings is accepted.
    const std::pair<std::vector<std::string>, const char*> kCases[] = {
        {{"-n1", "--number=2"}, "multiple occurences: Option 'number'"},
        {{"-q", "--quiet"}, "multiple occurences: Option 'quiet'"},
        {{"--number=abc"}, "'abc': invalid value for Option 'number'"},
        {{"--number=5x"}, "'5x': invalid value for Option 'number'"},
        {{"--quiet=2"}, "'2': invalid value for Option 'quiet'"},
        {{"-f", "a,"}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first.front());
        // Fresh options for each row, because storing writes to the bound variables.
        TestOptions t;
        try {
            storeArgs(t, c.first);
            // Reached only when nothing was thrown, so this fails for a row that expects a
            // message.
            EXPECT_STREQ("", c.second);
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.second);
        }
    }
}

TEST(ProgramOptionsStore, ComposingListsAccumulate) {
    TestOptions t;
    // The three occurrences are no duplicates because files is composing. In -fd the d is the
    // attached value.
    po::OptionValues v = storeArgs(t, {"-f", "a,b", "--files=c", "-fd"});
    EXPECT_EQ(t.files, (std::vector<std::string>{"a", "b", "c", "d"}));
    // The stored value is the bound vector itself, not a copy of it.
    EXPECT_EQ(&po::value_cast<std::vector<std::string>>(v["files"]), &t.files);
}

TEST(ProgramOptionsStore, Defaults) {
    TestOptions t;
    // A shared value's default is in the bound variable from the declaration on.
    EXPECT_EQ(t.seed, 7);
    po::OptionValues v = storeArgs(t, {"-n", "3"});
    ASSERT_EQ(v.count("limit"), 1u);
    EXPECT_TRUE(v["limit"].isDefaulted());
    EXPECT_EQ(po::value_cast<int>(v["limit"]), 42);
    EXPECT_EQ(v.count("seed"), 0u);  // shared defaults are not stored
    EXPECT_EQ(v.count("quiet"), 0u); // not given, no default
    EXPECT_FALSE(v["number"].isDefaulted());
    // The two are number, which was given, and limit, which has its default.
    EXPECT_EQ(v.size(), 2u);

    TestOptions u;
    po::OptionValues w = storeArgs(u, {"--limit=5"});
    EXPECT_FALSE(w["limit"].isDefaulted());
    EXPECT_EQ(po::value_cast<int>(w["limit"]), 5);
}

TEST(ProgramOptionsStore, FirstStoreWins) {
    TestOptions t;
    po::OptionValues v = storeArgs(t, {"-n", "3", "-f", "a"});
    std::istringstream cfg("number = 9\nlimit = 8\nfiles = b\nnum-models = 4\n");
    // Repeating number within one store would be an error; across two stores the later value is
    // silently dropped. The source that should win must therefore be stored first.
    v.store(po::parseCfgFile(cfg, t.group, false));
    EXPECT_EQ(t.number, 3);                                   // given first: kept
    EXPECT_EQ(t.numModels, 4);                                // new: stored
    EXPECT_EQ(po::value_cast<int>(v["limit"]), 8);            // defaulted: replaced
    EXPECT_EQ(t.files, (std::vector<std::string>{"a", "b"})); // composing: added
}

TEST(ProgramOptionsStore, LookupErrors) {
    TestOptions t;
    po::OptionValues v = storeArgs(t, {"-n", "3"});
    // Declaring an option is not enough for a lookup: quiet was neither given nor has a default,
    // so it has no entry.
    EXPECT_THROW(v["quiet"], po::UnknownOption);
    try {
        // The type must be the stored one exactly; an int is not converted to double.
        po::value_cast<double>(v["number"]);
        ADD_FAILURE() << "no error";
    } catch (const po::BadValue& e) {
        // Searching backwards from position 0 can match only at the start, so just the beginning
        // of the message is fixed.
        EXPECT_EQ(std::string(e.what()).rfind("value is not an ", 0), 0u) << e.what();
    }
    EXPECT_EQ(po::value_cast<int>(v["number"]), 3);
}

// ---- conversions

TEST(ProgramOptionsValues, BuiltInConversions) {
    // 1 and 0 are the expected truth values, -1 stands for text that must be rejected. Case does
    // not matter, but blanks do, unlike for the integers below.
    const std::pair<const char*, int> kBools[] = {
        {"", 1},  {"true", 1}, {"1", 1},   {"YES", 1}, {"On", 1},    {"false", 0},
        {"0", 0}, {"no", 0},   {"Off", 0}, {"2", -1},  {"yess", -1}, {" yes", -1}};
    for (auto [text, expected] : kBools) {
        SCOPED_TRACE(text);
        // Starts as the opposite of the expected value, so a conversion that reports success
        // without writing is noticed.
        bool b = expected != 1;
        EXPECT_EQ(po::parseValue(text, b), expected != -1);
        if (expected != -1) {
            EXPECT_EQ(b, expected == 1);
        }
    }
    const std::pair<const char*, bool> kInts[] = {{"12", true}, {" -3 ", true}, {"12x", false},
                                                  {"", false},  {"1.5", false}, {"x", false}};
    for (auto [text, ok] : kInts) {
        SCOPED_TRACE(text);
        int n = 0;
        EXPECT_EQ(po::parseValue(text, n), ok);
    }
    double d = 0;
    EXPECT_TRUE(po::parseValue("1.5", d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    float f = 0;
    EXPECT_TRUE(po::parseValue("0.8", f));
    EXPECT_FLOAT_EQ(f, 0.8f);
    std::string s;
    EXPECT_TRUE(po::parseValue(" any text ", s));
    EXPECT_EQ(s, " any text ");
}

TEST(ProgramOptionsValues, ListsAndPairs) {
    // Parsing a list appends: the 9 already there is kept.
    std::vector<int> ints = {9};
    EXPECT_TRUE(po::parseValue("1,2,3", ints));
    EXPECT_EQ(ints, (std::vector<int>{9, 1, 2, 3}));
    // An empty element is no integer, so "1,,2" fails, whereas the list of strings below accepts
    // it as an empty string.
    std::vector<int> bad;
    EXPECT_FALSE(po::parseValue("1,,2", bad));
    EXPECT_FALSE(po::parseValue("", bad));
    std::vector<double> ds;
    EXPECT_TRUE(po::parseValue("3.0,1.1", ds));
    EXPECT_EQ(ds, (std::vector<double>{3.0, 1.1}));
    std::vector<std::string> strs;
    EXPECT_TRUE(po::parseValue("a,,b", strs));
    EXPECT_EQ(strs, (std::vector<std::string>{"a", "", "b"}));

    struct PairCase {
        const char* text;
        bool ok;
        std::pair<int, int> result; // starting from (-7, -8)
    };
    // A missing second part leaves the second member as it was: "5" and "5," both give 5 and -8.
    // Text after a complete pair makes the conversion fail.
    const PairCase kPairs[] = {{"3,4", true, {3, 4}},    {"5", true, {5, -8}},
                               {"5,", true, {5, -8}},    {" 1 , 2 ", true, {1, 2}},
                               {"5,x", false, {-7, -8}}, {"1,2,3", false, {-7, -8}},
                               {"", false, {-7, -8}}};
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(c.text);
        std::pair<int, int> p(-7, -8);
        EXPECT_EQ(po::parseValue(c.text, p), c.ok);
        // What a failed conversion leaves in the pair is not checked.
        if (c.ok) {
            EXPECT_EQ(p, c.result);
        }
    }
}

// ---- groups

TEST(ProgramOptionsGroup, DeclarationErrors) {
    // A short name is exactly one character after the comma. In the last row only the short name n
    // clashes, yet the message gives the long name of the option being added.
    const std::pair<const char*, const char*> kCases[] = {
        {"number,nn", "bad option name: number,nn"},
        {",n", "bad option name: ,n"},
        {"number,", "bad option name: number,"},
        {"number", "Test - Duplicate Option: 'number'"},
        {"other,n", "Test - Duplicate Option: 'other'"},
    };
    for (auto [name, error] : kCases) {
        SCOPED_TRACE(name);
        TestOptions t;
        try {
            t.group.addOptions()(name, po::value<int>());
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), error);
        }
        // A rejected declaration must leave the group with its ten options.
        EXPECT_EQ(t.group.size(), 10u);
    }
    TestOptions t;
    try {
        t.group.find("nope");
        ADD_FAILURE() << "no error";
    } catch (const po::UnknownOption& e) {
        EXPECT_STREQ(e.what(), "unknown option: Test::nope");
    }
    EXPECT_EQ(t.group.find("-n").longName(), "number");
    // The exact name counts as a match too, so loops and loops-in-heu make two.
    EXPECT_EQ(t.group.countPrefix("loops"), 2u);
    EXPECT_EQ(t.group.findPrefix("loops-").longName(), "loops-in-heu");
    EXPECT_EQ(t.group.primaryKeys().size(), 10u);
}

TEST(ProgramOptionsGroup, CombiningGroups) {
    po::OptionGroup root("Main");
    root.addOptions()("alpha,a", po::value<int>());
    po::OptionGroup more("Main");
    more.addOptions()("beta", po::bool_switch());
    po::OptionGroup extra("Extra");
    extra.addOptions()("gamma", po::bool_switch());
    // With true, options join the sub-group of the same caption: beta lands beside alpha, and
    // sub-group 0 then has two options.
    root.addOptions(more, true);
    root.addOptions(extra, true); // no sub-group "Extra" yet: appended
    // Adding a group to itself changes nothing, as the counts below confirm.
    root.addOptions(root);
    EXPECT_EQ(root.groups(), 2u);
    EXPECT_EQ(root.options(0).size(), 2u);
    EXPECT_EQ(root.caption(1), "Extra");
    root.mergeOptions(5, more); // no such sub-group: nothing happens
    EXPECT_EQ(root.size(), 3u);
    // Without merging, each sub-group is appended after the group's own, so Main and Extra come at
    // 1 and 2 behind the unnamed one at 0.
    po::OptionGroup all;
    all.addOptions(root);
    EXPECT_EQ(all.groups(), 3u);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all.caption(1), "Main");
    EXPECT_THROW(all.addOptions(more), po::DuplicateOption);
}

TEST(ProgramOptionsGroup, HelpLayout) {
    po::OptionGroup root("Main");
    // This helper adds to the group that made it, so it is reassigned below before options go to
    // Extra.
    po::OptionGroupInitHelper add = root.addOptions();
    add("alpha,a", po::value<int>(), "Alpha value", "<n>");
    add("switch,s", po::bool_switch(), "A switch");
    add("level", po::value<int>()->implicit(), "Level", "<n>");
    add("nodesc", po::value<int>());
    po::OptionGroup extra("Extra");
    add = extra.addOptions();
    // The heads of 21, 22 and 23 characters probe the edge of the column: shorter heads are padded
    // to 23 before the colon, and one of exactly 23 gets no blank.
    add("seventeen-chars-x", po::bool_switch(), "Head of 21");
    add("eighteen-chars-xyz", po::bool_switch(), "Head of 22\n");
    add("nineteen-chars-wxyz", po::bool_switch(), "Head of 23");
    add("size", po::value<int>(), "Two\n      lines");
    po::OptionGroup unnamed;
    unnamed.addOptions()("x", po::bool_switch(), "X");
    root.addOptions(extra);
    root.addOptions(unnamed);
    std::ostringstream os;
    // Added groups are printed before the group's own options, and one without a caption follows
    // on with no heading. Description text is copied as it is, so the trailing newline of the
    // second option yields the blank line. An option without a description gets neither padding
    // nor colon.
    os << root;
    EXPECT_EQ(os.str(), "\n"
                        "Extra\n"
                        "  --seventeen-chars-x  : Head of 21\n"
                        "  --eighteen-chars-xyz : Head of 22\n"
                        "\n"
                        "  --nineteen-chars-wxyz: Head of 23\n"
                        "  --size=<arg>         : Two\n"
                        "      lines\n"
                        "  --x                  : X\n"
                        "\n"
                        "Main\n"
                        "  --alpha,-a <n>       : Alpha value\n"
                        "  --switch,-s          : A switch\n"
                        "  --level[=<n>]        : Level\n"
                        "  --nodesc=<arg>\n");
}

} // namespace
