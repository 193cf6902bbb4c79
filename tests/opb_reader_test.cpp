// The OPB reader: every read error with its line, the accepted spellings and
// their meaning (checked by the models of the problem read), the limits of
// the numbers, and hostile input (truncated lines, noise) that must end in a
// read error and never in a crash or a result.

#include "opb_reader.h"
#include "reader.h"
#include "solver.h"
#include "support/opb_cases.h"
#include "support/pb_oracle.h"
#include "support/solve_job.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace Brelt {
namespace {

// The ReadError of reading text, or "" if it reads; line receives its line.
std::string readError(const std::string& text, unsigned* line = nullptr, bool* result = nullptr) {
    std::istringstream in(text);
    Solver s;
    ObjectiveFunction objective;
    try {
        const bool ok = parseOPB(in, s, objective);
        if (result) *result = ok;
    } catch (const ReadError& e) {
        if (line) *line = e.line;
        return e.what();
    }
    return "";
}

std::string message(unsigned line, const char* msg) {
    return "Read Error: Line " + std::to_string(line) + ", " + msg;
}

// All models of text (bit v-1 = variable v) over its first vars variables,
// enumerated by the solver: the auxiliary variables of products are left
// out, and an assignment that extends in two ways would come out twice.
std::vector<uint64_t> modelsOf(const std::string& text, int vars = 2) {
    Job job;
    EXPECT_TRUE(job.configure({"-n", "0", "--opt-ignore"})) << job.messages.error;
    job.run(text);
    EXPECT_FALSE(job.facade.more());
    std::vector<uint64_t> m;
    for (uint64_t x : job.models) m.push_back(x & ((uint64_t(1) << vars) - 1));
    std::sort(m.begin(), m.end());
    return m;
}

TEST(OpbReader, EveryMalformedTextNamesItsLine) {
    for (const opb::ErrorCase& c : opb::opbErrorCases()) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readError(c.text), message(c.line, c.msg));
    }
}

// Reported as unsupported, a ReadError of its own kind.
TEST(OpbReader, NumbersAndSumsBeyond63BitsAreUnsupported) {
    for (const opb::ErrorCase& c : opb::opbUnsupportedCases()) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        Solver s;
        ObjectiveFunction objective;
        try {
            parseOPB(in, s, objective);
            ADD_FAILURE() << "read without error";
        } catch (const UnsupportedError& e) {
            EXPECT_EQ(e.what(), message(c.line, c.msg));
        }
    }
}

// Each text over two variables (bit 0 = x1, bit 1 = x2) with its models.
TEST(OpbReader, AcceptedSpellingsMeanWhatTheySay) {
    const std::string head = "* #variable= 2 #constraint= 1\n";
    const std::string crlf = "* #variable= 2 #constraint= 1\r\n";
    const std::string products = "* #variable= 2 #constraint= 1 #product= 1 sizeproduct= 2\n";
    const std::pair<std::string, std::vector<uint64_t>> cases[] = {
        {head + "+1 x1 +1 x2 >= 1 ;\n", {1, 2, 3}},
        {head + "+1 x1 +1 x2 = 1 ;\n", {1, 2}},
        {head + "+2 x1 +2 x2 = 2 ;\n", {1, 2}},
        {head + "-1 x1 -1 x2 = -1 ;\n", {1, 2}},
        {head + "-1 x1 >= 0 ;\n", {0, 2}},
        {head + "3 x1 -2 ~x2 >= 1 ;\n", {1, 3}},
        {head + "+1 x1 -1 x1 +1 x2 >= 1 ;\n", {2, 3}},
        {head + "+1 x 1 >= 1 ;\n", {1, 3}},
        {head + "+1*x1 >= 1 ;\n", {1, 3}},
        {head + "+1 * ~ x1 >= 1 ;\n", {0, 2}},
        {head + "-+1 x1 >= 0 ;\n", {0, 2}},
        {head + "1\tx1\t+1\tx2\t>=\t2\t;\t\n", {3}},
        {head + "+0 x1 >= 0 ;\n", {0, 1, 2, 3}},
        {head + "+0 x1 >= 1 ;\n", {}},
        {head + "+1 x1 >= 1 ;\n\n\n+1 x2 >= 1 ; +1 x1 >= 0 ;\n", {3}},
        {head + "* note\n* another\nmin: +1 x1 ;\n* note\n+1 x2 >= 1 ;\n* last", {2, 3}},
        {"* #variable= 2 #constraint= 1 #equal= 1 intsize= 4\n+1 x1 +1 x2 = 1 ;\n", {1, 2}},
        {"* #variable= 2 #constraint= 1 #soft= 0 mincost= 1 _x9= -2\n+1 x1 >= 1 ;\n", {1, 3}},
        // Windows line ends, and texts whose last line has no line end.
        {crlf + "+1 x1 +1 x2 >= 2 ;\r\n", {3}},
        {crlf + "* note\r\nmin: +1 x1 ;\r\n* note\r\n+1 x2 >= 1 ;\r\n\r\n \r\n+1 x1 >= 0 ;",
         {2, 3}},
        {"* #variable= 2 #constraint= 0 #equal= 0 \r\n* last\r", {0, 1, 2, 3}},
        {"* #variable= 2 #constraint= 0", {0, 1, 2, 3}},
        {"* #variable= 2 #constraint= 1 intsize= 4 \t", {0, 1, 2, 3}},
        {head + "min: +1 x1 ;", {0, 1, 2, 3}},
        {head + "+1 x2 >= 1 ;", {2, 3}},
        // At most: not the models of >=.
        {head + "+1 x1 +1 x2 <= 1 ;\n", {0, 1, 2}},
        {head + "+2 x1 -1 ~x2 <= 0 ;\n", {0, 2}},
        {head + "+1 x1 <= -1 ;\n", {}},
        {head + "+1 x1 +1 x2 <=\t2 ;\n", {0, 1, 2, 3}},
        {head + "-1 x1 <= -9223372036854775808 ;\n", {}},
        {head + "+1 x1 <= 9223372036854775806 ;\n", {0, 1, 2, 3}},
        // Products, in constraints and in the objective.
        {products + "+1 x1 x2 >= 1 ;\n", {3}},
        {products + "+1 x1 ~x2 +1 ~x1 x2 = 1 ;\n", {1, 2}},
        {products + "-1 x1 x2 >= 0 ;\n", {0, 1, 2}},
        {products + "+2 x1 x2 -1 x1 <= 0 ;\n", {0, 1, 2}},
        {products + "min: +1 x1 x2 ;\n+1 x2 ~x1 +1 x1 >= 1 ;\n", {1, 2, 3}},
        {products + "+1 x1 x1 >= 1 ;\n", {1, 3}},
        {products + "+1 x1 ~x1 >= 1 ;\n", {}},
        {products + "-1 ~x2 x2 x1 >= 0 ;\n", {0, 1, 2, 3}},
        {"* #variable= 2 #constraint= 0 #product= 0", {0, 1, 2, 3}},
        // Sums and bounds beyond 32 bits are exact.
        {head + "+2147483647 x1 +2147483647 x2 >= 4294967294 ;\n", {3}},
        {head + "+2147483647 x1 +2147483647 x2 >= 4294967295 ;\n", {}},
        {head + "-2147483647 x1 -2147483647 x2 >= -2147483647 ;\n", {0, 1, 2}},
        {head + "+1 x1 >= -9223372036854775808 ;\n", {0, 1, 2, 3}},
        {head + "+1 x1 >= 9223372036854775807 ;\n", {}},
        {head + "+1 x1 = -9223372036854775808 ;\n", {}},
        // Coefficients and right-hand sides of 2^31, 2^40, 2^62 and 2^63 - 1
        // are exact: a truncated or saturated value changes the models.
        {head + "+2147483648 x1 +2147483647 x2 >= 2147483648 ;\n", {1, 3}},
        {head + "-2147483648 x1 -1 x2 >= -2147483648 ;\n", {0, 1, 2}},
        {head + "+1099511627776 x1 +1099511627775 x2 >= 1099511627776 ;\n", {1, 3}},
        {head + "+1099511627777 x1 +1099511627776 x2 >= 2199023255553 ;\n", {3}},
        {head + "+4611686018427387904 x1 +4611686018427387903 x2 >= 4611686018427387904 ;\n",
         {1, 3}},
        {head + "+4611686018427387904 x1 +4611686018427387903 x2 >= 9223372036854775807 ;\n", {3}},
        {head + "+4611686018427387904 x1 +4611686018427387903 x2 = 4611686018427387903 ;\n", {2}},
        {head + "+9223372036854775807 x1 >= 9223372036854775807 ;\n", {1, 3}},
        {head + "+9223372036854775806 x1 +1 x2 >= 9223372036854775807 ;\n", {3}},
        {head + "+9223372036854775806 x1 = 9223372036854775806 ;\n", {1, 3}},
        {head + "-9223372036854775807 x1 >= -9223372036854775806 ;\n", {0, 2}},
        {head + "-4611686018427387903 x1 +4611686018427387904 x2 >= 2 ;\n", {2}},
    };
    for (const auto& [text, models] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(modelsOf(text), models);
    }
}

// The optimum and its model, exact for weights of 41 to 63 bits.
TEST(OpbReader, WideObjectivesHaveExactOptima) {
    const std::string head = "* #variable= 2 #constraint= 1\n";
    const struct {
        std::string text;
        int64_t optimum;
        uint64_t model;
    } cases[] = {
        {head + "min: +1099511627776 x1 +1099511627777 x2 ;\n+1 x1 +1 x2 >= 1 ;\n",
         int64_t(1) << 40, 1},
        {head + "min: -4611686018427387904 x1 -4611686018427387903 x2 ;\n+1 ~x1 +1 ~x2 >= 1 ;\n",
         -(int64_t(1) << 62), 1},
        {head + "min: +9223372036854775807 x1 ;\n+1 x1 >= 1 ;\n", INT64_MAX, 1},
        {head + "min: -9223372036854775807 x2 ;\n+1 ~x1 >= 1 ;\n", -INT64_MAX, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Job job;
        ASSERT_TRUE(job.configure({})) << job.messages.error;
        job.run(c.text);
        ASSERT_FALSE(job.costs.empty());
        EXPECT_EQ(job.costs.back(), std::vector<int64_t>{c.optimum});
        EXPECT_EQ(job.models.back() & 3, c.model);
        EXPECT_EQ(job.facade.result(), BreltFacade::resultSat);
        EXPECT_FALSE(job.facade.more());
    }
}

TEST(OpbReader, ObjectiveTermsAreStoredAsNonNegativeWeights) {
    std::istringstream in("* #variable= 3 #constraint= 0\nmin: -1 x1 +2 ~x2 -3 ~x3 +0 x1 ;\n");
    Solver s;
    ObjectiveFunction objective;
    ASSERT_TRUE(parseOPB(in, s, objective));
    ASSERT_EQ(objective.lits.size(), 4u);
    const WeightLiteral expected[] = {
        {negLit(1), 1}, {negLit(2), 2}, {posLit(3), 3}, {posLit(1), 0}};
    for (size_t i = 0; i != 4; ++i) {
        EXPECT_EQ(objective.lits[i].lit, expected[i].lit) << i;
        EXPECT_EQ(objective.lits[i].weight, expected[i].weight) << i;
    }
    EXPECT_EQ(objective.adjust, 4);

    std::istringstream empty("* #variable= 1 #constraint= 0\nmin: ;\n");
    Solver t;
    ASSERT_TRUE(parseOPB(empty, t, objective));
    EXPECT_TRUE(objective.lits.empty());
}

// A product is normalized (factors sorted, repeated ones dropped); each
// distinct product of two or more literals gets one auxiliary variable,
// shared by the objective and the constraints, and no other variable is added.
TEST(OpbReader, ProductsShareOneAuxiliaryPerDistinctProduct) {
    const std::string head = "* #variable= 3 #constraint= 2 #product= 4 sizeproduct= 8\n";
    const struct {
        std::string text;
        uint32 vars;
        std::vector<uint64_t> models;
    } cases[] = {
        {head + "+1 x1 x2 +1 x2 x1 >= 2 ;\n", 4, {3, 7}},
        {head + "min: +1 x3 ~x1 ;\n+1 ~x1 x3 x3 >= 1 ;\n", 4, {4, 6}},
        {head + "+1 x1 x2 +1 x1 ~x2 >= 1 ;\n+1 x2 x1 x3 >= 0 ;\n", 6, {1, 3, 5, 7}},
        {head + "+1 x1 x1 +1 x2 ~x2 x3 >= 1 ;\n", 3, {1, 3, 5, 7}},
        {head + "+1 x1 ~x1 x2 >= 0 ;\n", 3, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        Solver s;
        ObjectiveFunction objective;
        ASSERT_TRUE(parseOPB(in, s, objective));
        EXPECT_EQ(s.numVars(), c.vars);
        EXPECT_EQ(modelsOf(c.text, 3), c.models);
    }
}

// Once a constraint makes the problem unsatisfiable, the rest is not read.
TEST(OpbReader, StopsAtTheFirstUnsatisfiableConstraint) {
    bool result = true;
    EXPECT_EQ(readError("* #variable= 1 #constraint= 2\n+1 x1 >= 2 ;\nnot opb at all\n", nullptr,
                        &result),
              "");
    EXPECT_FALSE(result);
    EXPECT_EQ(
        readError("* #variable= 1 #constraint= 2\n+1 x1 = 1 ;\n-1 x1 >= 0 ;\n", nullptr, &result),
        "");
    EXPECT_FALSE(result);
}

// ---------------------------------------------------------------------------
// Hostile input

// Some problems have products and "<=" constraints, some texts Windows line ends.
oracle::PbProblem sampleProblem(uint32_t seed) {
    oracle::Rng rng(seed);
    oracle::PbGenOptions o;
    o.vars = rng.range(1, 6);
    o.constraints = rng.range(1, 5);
    o.productPercent = seed % 3 == 0 ? 30 : 0;
    o.atMostPercent = seed % 4 == 0 ? 40 : 0;
    return oracle::randomPb(rng, o);
}

std::string sampleText(uint32_t seed, const oracle::PbProblem& p) {
    oracle::Rng style(seed + 1000);
    return oracle::toOpb(p, &style, seed % 2 == 0, seed % 5 < 2 ? "\r\n" : "\n");
}

// A text cut inside the problem line or inside a statement fails on the line
// of the cut, unless the complete statements before the cut are already
// unsatisfiable (the reader may stop there). A text cut between statements,
// inside a comment line or after a value of the problem line reads the
// complete statements, and the solver agrees with brute force on them. A
// carriage return cut off from its newline is a stray character.
TEST(OpbHostileInput, TruncatedTextFailsOnTheLastLineOrReadsWhatIsComplete) {
    for (uint32_t seed = 1; seed != 25; ++seed) {
        const oracle::PbProblem p = sampleProblem(seed);
        const std::string text = sampleText(seed, p);
        for (size_t cut = 0; cut != text.size(); ++cut) {
            const std::string prefix = text.substr(0, cut);
            SCOPED_TRACE(prefix);
            // The complete statements: the objective and the constraints
            // whose ';' is in the prefix.
            const size_t statements = size_t(std::count(prefix.begin(), prefix.end(), ';'));
            oracle::PbProblem q = p;
            q.hasObjective = p.hasObjective && statements > 0;
            if (!q.hasObjective) q.objective.clear();
            q.constraints.resize(statements - (q.hasObjective ? 1 : 0));
            const oracle::PbOptimum want = oracle::pbOptimum(q);

            const size_t lastBreak = prefix.rfind('\n');
            const std::string last =
                lastBreak == std::string::npos ? prefix : prefix.substr(lastBreak + 1);
            const std::string trimmed = last.substr(0, last.find_last_not_of(" \t") + 1);
            const bool complete =
                lastBreak == std::string::npos
                    ? trimmed.find("#constraint=") != std::string::npos &&
                          std::isdigit(static_cast<unsigned char>(trimmed.back()))
                    : last.empty() || last[0] == '*' ||
                          (last.find(';') != std::string::npos && last.back() != '\r');
            unsigned line = 0;
            bool result = true;
            const std::string err = readError(prefix, &line, &result);
            if (!complete) {
                if (err.empty() && !want.satisfiable) {
                    EXPECT_FALSE(result);
                    continue;
                }
                EXPECT_NE(err, "");
                EXPECT_EQ(line, unsigned(std::count(prefix.begin(), prefix.end(), '\n')) + 1)
                    << err;
                continue;
            }
            ASSERT_EQ(err, "");
            Job job;
            ASSERT_TRUE(job.configure({}));
            job.run(prefix);
            EXPECT_EQ(job.facade.result() == BreltFacade::resultSat, want.satisfiable);
            // Optimizing, the search ends complete; one model of a plain problem is enough.
            if (!q.objective.empty()) {
                EXPECT_FALSE(job.facade.more());
            }
            if (want.satisfiable) {
                ASSERT_FALSE(job.models.empty());
                EXPECT_TRUE(oracle::satisfies(q, job.models.back()));
                EXPECT_EQ(oracle::valueOf(q.objective, job.models.back()), want.value);
            }
        }
    }
}

// One byte of a statement line replaced by a byte that no statement may
// hold fails on that line; the problems are satisfiable, so that the reader
// does not stop early at a conflict.
TEST(OpbHostileInput, NoiseInAStatementFailsOnItsLine) {
    const unsigned char noise[] = {0x00, 0x01, 0x07, 0x0b, 0x0d, 0x1b, 0x7f, 0x80, 0xc3,
                                   0xff, '!',  '(',  '.',  ',',  '<',  '@',  '|'};
    int checked = 0;
    for (uint32_t seed = 1; checked < 12; ++seed) {
        const oracle::PbProblem p = sampleProblem(seed);
        if (!oracle::pbOptimum(p).satisfiable) continue;
        ++checked;
        const std::string text = sampleText(seed, p);
        oracle::Rng rng(seed);
        unsigned line = 1;
        bool comment = false;
        for (size_t i = 0; i != text.size(); ++i) {
            if (i == 0 || text[i - 1] == '\n') comment = i != 0 && text[i] == '*';
            if (text[i] == '\n') {
                ++line;
                continue;
            }
            if (comment) continue;
            std::string bad = text;
            bad[i] = static_cast<char>(noise[rng.range(0, int(sizeof(noise)) - 1)]);
            // "<=" is an operator as well as ">=", and "\r" may stand for itself.
            if ((text[i] == '>' && bad[i] == '<') || bad == text) continue;
            SCOPED_TRACE(bad);
            unsigned errLine = 0;
            EXPECT_NE(readError(bad, &errLine), "");
            EXPECT_EQ(errLine, line);
        }
    }
}

// Random bytes, after a problem line or alone: a read error every time.
TEST(OpbHostileInput, BinaryNoiseIsAReadError) {
    oracle::Rng rng(99);
    for (int k = 0; k != 300; ++k) {
        std::string bytes(size_t(rng.range(1, 200)), '\0');
        for (char& c : bytes) c = static_cast<char>(rng.range(0, 255));
        if (bytes[0] == '*') bytes[0] = '?';
        for (const std::string& text :
             {"* #variable= 5 #constraint= 3\n" + bytes, "*" + bytes, bytes}) {
            SCOPED_TRACE(::testing::PrintToString(text));
            EXPECT_NE(readError(text), "");
        }
    }
}

} // namespace
} // namespace Brelt
