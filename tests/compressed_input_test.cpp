// Compressed input: every reader's error table read from gzip, bzip2, xz
// and lzma copies gives the same messages on the same lines, texts of many
// blocks and concatenated streams come out byte for byte, plain input
// passes unchanged, and truncated or damaged data, or a header that claims
// too much memory, is a read error that names the compression, raised
// before the reader could finish.

#include "compressed_input.h"
#include "dimacs_reader.h"
#include "lparse_reader.h"
#include "opb_reader.h"
#include "program_builder.h"
#include "reader.h"
#include "solver.h"
#include "support/compress.h"
#include "support/dimacs_cases.h"
#include "support/opb_cases.h"

#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

enum class Reader { dimacs, opb, lparse };

// Runs the reader on in; the ReadError's message ("" if none) and its line.
std::string readError(Reader r, std::istream& in, unsigned* line) {
    try {
        Solver s;
        if (r == Reader::dimacs) {
            parseDimacs(in, s, false);
        } else if (r == Reader::opb) {
            ObjectiveFunction objective;
            parseOPB(in, s, objective);
        } else {
            AtomIndex index;
            ProgramBuilder b;
            b.startProgram(index);
            parseLparse(in, b);
        }
    } catch (const ReadError& e) {
        *line = e.line;
        return e.what();
    }
    return "";
}

std::string decompress(const std::string& data, Compression* kind = nullptr) {
    std::istringstream raw(data);
    DecompressingStream in(raw);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kind) *kind = in.compression();
    return text;
}

std::string name(Compression c) { return compressionName(c); }

// A random 3-CNF over many decoded blocks (about 13 bytes a clause).
std::string largeCnf(int clauses) {
    std::string text = "c random\np cnf 1000 " + std::to_string(clauses) + "\n";
    unsigned x = 12345;
    for (int i = 0; i != clauses; ++i) {
        for (int k = 0; k != 3; ++k) {
            x = x * 1103515245u + 12345u;
            const int v = static_cast<int>((x >> 8) % 1000) + 1;
            text += std::to_string((x >> 20) & 1 ? v : -v) + " ";
        }
        text += "0\n";
    }
    return text;
}

} // namespace

TEST(CompressedInput, ReaderErrorTablesGiveTheSameMessagesAndLines) {
    const struct {
        Reader reader;
        std::vector<lp::ErrorCase> cases;
    } tables[] = {{Reader::dimacs, dimacs::dimacsErrorCases()},
                  {Reader::opb, opb::opbErrorCases()},
                  {Reader::lparse, lp::lparseErrorCases()}};
    for (Compression c : pack::kAll) {
        SCOPED_TRACE(name(c));
        for (const auto& t : tables) {
            for (const lp::ErrorCase& e : t.cases) {
                SCOPED_TRACE(e.text);
                std::istringstream raw(pack::compress(e.text, c));
                DecompressingStream in(raw);
                unsigned line = 0;
                EXPECT_EQ(readError(t.reader, in, &line),
                          "Read Error: Line " + std::to_string(e.line) + ", " + e.msg);
                EXPECT_EQ(line, e.line);
                EXPECT_EQ(in.compression(), c);
            }
        }
    }
}

TEST(CompressedInput, FormatIsDetectedOnTheDecompressedText) {
    const std::pair<const char*, Input::Format> cases[] = {
        {"p cnf 1 1\n1 0\n", Input::DIMACS},
        {"* #variable= 1 #constraint= 0\n", Input::OPB},
        {"1 1 0 0\n0\n0\nB+\n0\nB-\n0\n1\n", Input::SMODELS}};
    for (Compression c : pack::kAll) {
        for (auto [text, format] : cases) {
            SCOPED_TRACE(name(c) + " " + text);
            std::istringstream raw(pack::compress(text, c));
            DecompressingStream in(raw);
            EXPECT_EQ(detectFormat(in), format);
            Solver s;
            AtomIndex index;
            ProgramBuilder b;
            b.startProgram(index);
            StreamInput input(in, format);
            EXPECT_TRUE(input.read(s, &b, 1));
        }
    }
}

TEST(CompressedInput, ManyBlocksAndConcatenatedStreamsComeOutWhole) {
    const std::string text = largeCnf(20000);
    const std::string head = text.substr(0, 100000), tail = text.substr(100000);
    for (Compression c : pack::kAll) {
        SCOPED_TRACE(name(c));
        Compression kind = Compression::none;
        EXPECT_EQ(decompress(pack::compress(text, c), &kind), text);
        EXPECT_EQ(kind, c);
        EXPECT_EQ(decompress(pack::compress("", c)), "");
        if (c !=
            Compression::lzma) { // the lzma format has no end that a second stream could follow
            EXPECT_EQ(decompress(pack::compress(head, c) + pack::compress(tail, c)), text);
        }
        // The line of an error after many blocks is counted as in the plain text.
        std::istringstream raw(pack::compress(text + "1 x 0\n", c));
        DecompressingStream in(raw);
        unsigned line = 0;
        EXPECT_EQ(readError(Reader::dimacs, in, &line),
                  "Read Error: Line 20003, Bad parameter in clause!");
    }
}

TEST(CompressedInput, PlainInputPassesUnchanged) {
    // Shorter than every magic, and texts whose first bytes are one byte
    // short of a magic.
    const std::string texts[] = {"",
                                 "p",
                                 "1 1",
                                 "* #v",
                                 std::string("\x1f", 1),
                                 "BZh",
                                 std::string("\xfd\x37zXZ", 5),
                                 largeCnf(10000)};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t.substr(0, 20));
        Compression kind = Compression::xz;
        EXPECT_EQ(decompress(t, &kind), t);
        EXPECT_EQ(kind, Compression::none);
    }
    // A source that cannot be read stays unreadable for the readers.
    std::istringstream raw("1 1 0 0\n");
    raw.setstate(std::ios::failbit);
    DecompressingStream in(raw);
    unsigned line = 7;
    EXPECT_EQ(readError(Reader::lparse, in, &line),
              "Read Error: Line 0, Could not read from stream!");
    EXPECT_EQ(line, 0u);
}

TEST(CompressedInput, DamagedDataIsAReadErrorNamingTheCompression) {
    const std::string text = largeCnf(20000);
    const unsigned lines = 20002;
    for (Compression c : pack::kAll) {
        const std::string data = pack::compress(text, c);
        const std::string truncated = name(c) + " input is truncated";
        const std::string corrupt = name(c) + " input is corrupt (";
        std::string flipped = data;
        flipped[flipped.size() - 2] ^= 0x10; // inside the trailing check value or index
        struct Case {
            std::string data;
            std::string what; // the start of the message after "Line <n>, "
            unsigned line;    // 0: not checked
        };
        std::vector<Case> cases = {
            {data.substr(0, 6), truncated, 1},
            {data.substr(0, data.size() / 2), truncated, 0},
            // Every text byte is out; the end of the stream is missing.
            {data.substr(0, data.size() - 1), truncated, lines + 1},
            {data + "p cnf 2 2\n1 2 0\n-1 -2 0\n", corrupt, lines + 1}, // no stream after the end
        };
        if (c != Compression::lzma) {
            cases.push_back({flipped, corrupt, lines + 1});
        } else {
            // The lzma format carries no check value that a changed byte
            // would fail; its header may name a dictionary of 2 GiB.
            cases.push_back(
                {std::string("\x5d\0\0\0\x80", 5) + std::string(8, '\xff') + data.substr(13),
                 "lzma input needs more than 512 MiB of memory to decompress", 1});
        }
        for (const Case& d : cases) {
            SCOPED_TRACE(name(c) + " of " + std::to_string(d.data.size()) + " bytes: " + d.what);
            std::istringstream raw(d.data);
            DecompressingStream in(raw);
            unsigned line = 0;
            const std::string msg = readError(Reader::dimacs, in, &line);
            const std::string prefix = "Read Error: Line " + std::to_string(line) + ", ";
            EXPECT_EQ(msg.substr(0, prefix.size() + d.what.size()), prefix + d.what) << msg;
            if (d.line) {
                EXPECT_EQ(line, d.line);
            }
        }
    }
}
