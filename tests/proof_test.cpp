// DRAT proofs: the byte and text encodings of the writer, the tests'
// checker on hand-made proofs (so that it is known to reject), and proofs
// written by the corvane executable for unsatisfiable formulas, checked
// intact and corrupted.

#include "proof.h"
#include "support/cli_runner.h"
#include "support/drat_checker.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Brelt {
namespace {

// The steps a, d, a of the writer tests: x1 -x2 x70 (70 needs two bytes of
// seven bits), the deletion of -x1, and the empty clause.
std::string writeSteps(ProofWriter::Format format) {
    std::FILE* f = std::tmpfile();
    ProofWriter w(f, format);
    const Literal c[] = {posLit(1), negLit(2), posLit(70)};
    w.addClause(c, 3);
    w.deleteClause(c + 1, 1);
    w.addEmptyClause();
    EXPECT_EQ(w.flush(), 0);
    std::string out;
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;) out += static_cast<char>(ch);
    std::fclose(f);
    return out;
}

TEST(ProofWriter, EncodesStepsInBothFormats) {
    // 2*1 = 2; 2*2+1 = 5; 2*70 = 140 = 12 + 1*128.
    const std::string binary("a\x02\x05\x8c\x01\x00"
                             "d\x05\x00"
                             "a\x00",
                             11);
    EXPECT_EQ(writeSteps(ProofWriter::binary), binary);
    EXPECT_EQ(writeSteps(ProofWriter::text), "1 -2 70 0\nd -2 0\n0\n");
}

TEST(ProofWriter, StepsBeyondTheBufferArriveInOrder) {
    std::FILE* f = std::tmpfile();
    ProofWriter w(f, ProofWriter::text);
    std::string want;
    for (uint32 i = 1; i <= 20000; ++i) { // some 200 KB of text
        const Literal c[] = {negLit(i), posLit(123456)};
        w.addClause(c, 2);
        want += "-" + std::to_string(i) + " 123456 0\n";
    }
    ASSERT_EQ(w.flush(), 0);
    std::string got;
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;) got += static_cast<char>(ch);
    std::fclose(f);
    EXPECT_EQ(got, want);
}

TEST(ProofWriter, ReportsAFailedWrite) {
    std::FILE* f = std::fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    ProofWriter w(f, ProofWriter::binary);
    w.addUnit(posLit(1));
    EXPECT_EQ(w.flush(), ENOSPC);
    std::fclose(f);
}

// (1 2) (1 -2) (-1 2) (-1 -2) (1 2 3): no unit propagation refutes it alone.
const char* const kFour = "p cnf 3 5\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n1 2 3 0\n";

TEST(DratChecker, AcceptsValidProofsAndNamesTheFirstBadStep) {
    struct Case {
        const char* name;
        std::string cnf;
        std::string proof;
        std::string error; // empty: accepted
    };
    const Case cases[] = {
        {"rup unit, then empty", kFour, "1 0\n0\n", ""},
        {"binary format", kFour,
         std::string("a\x02\x00"
                     "a\x00",
                     5),
         ""},
        {"rat on a fresh variable", kFour, "4 0\n-4 1 0\n0\n", ""},
        {"deletion as a set", kFour, "d 3 2 1 1 0\n1 0\n0\n", ""},
        {"empty clause in the formula", "p cnf 1 2\n1 0\n0\n", "0\n", ""},
        {"empty clause not implied", kFour, "0\n", "step 1: clause is neither RUP nor RAT"},
        {"unit not implied", "p cnf 2 1\n1 2 0\n", "-1 0\n0\n",
         "step 1: clause is neither RUP nor RAT"},
        {"deleted premise", kFour, "d 1 2 0\nd 1 2 3 0\n1 0\n0\n",
         "step 3: clause is neither RUP nor RAT"},
        {"deleting a missing clause", kFour, "d 1 3 0\n",
         "step 1: deletes a clause not in the database"},
        {"no empty clause", kFour, "1 0\n", "the proof has no empty clause"},
        {"malformed text", kFour, "1 x 0\n", "malformed proof"},
        {"malformed binary", kFour, std::string("b\x02\x00", 3), "malformed proof"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oracle::checkDrat(c.cnf, c.proof), c.error);
    }
}

using CliProof = cli::ExecutableTest;

// A run of corvane with --proof; returns the proof file's contents.
std::string proofOf(const std::string& cnf, const std::vector<std::string>& extra) {
    const std::string path = cli::tempPath("proof.drat");
    std::vector<std::string> args = extra;
    args.push_back("--proof=" + path);
    const cli::Outcome r = cli::runCorvane(args, cnf);
    EXPECT_EQ(r.exitCode, 20) << r.err;
    return cli::slurp(path);
}

// Each case leans on other steps of the proof: the sat configuration's
// preprocessor, glue reduction and rephasing; the classic search; a search
// without learning, whose flipped decisions need clauses of their own;
// learnt clauses removed by a newer one that they justify; vivification;
// and a variable set by its polarity that otherwise occurs only in a
// tautology, which must leave the proof for that unit to be RAT.
TEST_F(CliProof, ProofsOfUnsatisfiableFormulasCheck) {
    struct Case {
        const char* name;
        std::string cnf;
        std::vector<std::string> args;
    };
    const std::string php = oracle::toDimacs(oracle::pigeonhole(6, 5), 30);
    const Case cases[] = {
        {"sat configuration", php, {"--configuration=sat"}},
        {"classic configuration", php, {"--configuration=classic"}},
        {"no learning", oracle::toDimacs(oracle::pigeonhole(4, 3), 12), {"--no-lookback"}},
        {"subsumed learnt clauses", php, {"--configuration=classic", "--subsume-recent=20"}},
        {"vivification", php, {"--configuration=classic", "--vivify=1,1000", "--restarts=2"}},
        {"pure outside a tautology",
         "p cnf 6 7\n3 -6 0\n-5 -4 0\n-5 4 0\n-2 -4 0\n1 -1 0\n4 -2 0\n2 5 2 0\n",
         {}},
    };
    for (const Case& c : cases) {
        for (const char* format : {"binary", "text"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + format);
            std::vector<std::string> args = c.args;
            args.push_back(std::string("--proof-format=") + format);
            const std::string proof = proofOf(c.cnf, args);
            EXPECT_EQ(proof.find('\0') != std::string::npos, format[0] == 'b');
            EXPECT_EQ(oracle::checkDrat(c.cnf, proof), "");
        }
    }
}

// A proof of a run's own is rejected once all its lemmas are gone, and once
// one is dropped or has a literal flipped, whenever that leaves a later
// step unjustified; the checker then names a step at or after the change.
TEST_F(CliProof, CorruptedProofsAreRejected) {
    const std::string cnf = oracle::toDimacs(oracle::pigeonhole(5, 4), 20);
    std::vector<oracle::DratStep> steps;
    ASSERT_TRUE(oracle::parseDrat(proofOf(cnf, {"--configuration=classic"}), steps));
    ASSERT_EQ(oracle::checkDrat(cnf, oracle::toTextDrat(steps)), "");

    std::vector<oracle::DratStep> onlyEmpty;
    for (const oracle::DratStep& s : steps) {
        if (s.deletion || s.lits.empty()) onlyEmpty.push_back(s);
    }
    EXPECT_NE(oracle::checkDrat(cnf, oracle::toTextDrat(onlyEmpty)), "");

    int dropRejected = 0, flipRejected = 0;
    for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
        if (steps[k].deletion || steps[k].lits.empty()) continue;
        for (const bool flip : {false, true}) {
            std::vector<oracle::DratStep> bad = steps;
            if (flip)
                bad[k].lits[0] = -bad[k].lits[0];
            else
                bad.erase(bad.begin() + static_cast<std::ptrdiff_t>(k));
            const std::string why = oracle::checkDrat(cnf, oracle::toTextDrat(bad));
            if (why.empty()) continue;
            (flip ? flipRejected : dropRejected) += 1;
            const std::size_t at = std::stoul(why.substr(why.find(' ') + 1));
            EXPECT_GE(at, k + 1) << why;
        }
    }
    EXPECT_GT(dropRejected, 0);
    EXPECT_GT(flipRejected, 0);
}

TEST_F(CliProof, OnlyCnfInputWithoutLemmasTakesAProof) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string err;
    };
    const std::string proof = cli::tempPath("refused.drat");
    const std::string lemmas = cli::tempPath("lemmas.cnf");
    cli::writeFile(lemmas, "1 0\n");
    const Case cases[] = {
        {"program",
         {"--proof=" + proof, std::string(CORVANE_FIXTURES) + "/lp/colour_cycle4.lp"},
         "",
         "brelt ERROR: Option '--proof' needs CNF input\n"},
        {"opb",
         {"--proof=" + proof},
         "* #variable= 1 #constraint= 1\n+1 x1 >= 1;\n",
         "brelt ERROR: Option '--proof' needs CNF input\n"},
        {"lemma-in",
         {"--proof=" + proof, "--lemma-in=" + lemmas},
         "p cnf 1 0\n",
         "brelt ERROR: Options '--proof' and '--lemma-in' are mutually exclusive\n"},
        {"bad format",
         {"--proof=" + proof, "--proof-format=drat"},
         "p cnf 1 0\n",
         "brelt ERROR: 'drat': invalid value for Option 'proof-format'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(proof.c_str());
        const cli::Outcome r = cli::runCorvane(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("SATISFIABLE"), std::string::npos) << r.out;
        std::FILE* f = std::fopen(proof.c_str(), "r");
        EXPECT_EQ(f, nullptr) << "proof file created";
        if (f) std::fclose(f);
    }
}

} // namespace
} // namespace Brelt
