// What all input formats share: the buffered character source with its line
// count, read errors, format detection by the first character, and
// StreamInput, which runs the reader of the format.

#include "reader.h"

#include "dimacs_reader.h"
#include "interrupt.h"
#include "lparse_reader.h"
#include "minimize_constraint.h"
#include "opb_reader.h"
#include "program_builder.h"

#include <cstdio>
#include <istream>

namespace Brelt {

// Supplies the parsers with characters from a fixed buffer, matches simple tokens on it, and hands
// the input to the parser of its format. A zero byte closes each block, so a zero at the fill
// position means that more must be read, and one that remains after a refill means the end of
// input. Matching consumes what it accepts and cannot step back. StreamInput must read before it
// is asked for a minimize constraint, because reading is what collects an OPB objective.
ReadError::ReadError(unsigned a_line, const char* msg)
    : BreltError(format(a_line, msg)), line(a_line) {}

// Runs before the base class is constructed, so it may use only its arguments. Longer messages are
// cut to fit the buffer.
std::string ReadError::format(unsigned line, const char* msg) {
    char buf[1024];
    std::snprintf(buf, 1023, "Read Error: Line %u, %s", line, msg);
    return buf;
}

// ---------------------------------------------------------------------------
// StreamSource

StreamSource::StreamSource(std::istream& in) : stream(in), pos(0), fill(0), line_(1) {
    buffer[0] = 0;
    underflow();
}

void StreamSource::underflow() {
    // Checked once per block, so a long read can be stopped without a test per character.
    throwIfInterrupted();
    buffer[0] = 0;
    pos = 0;
    fill = 0;
    if (stream) {
        // The last byte is reserved for the closing zero. A short read puts the stream in a failed
        // state, so the next call reads nothing and leaves an empty block.
        stream.read(buffer, bufSize - 1);
        fill = static_cast<int>(stream.gcount());
        buffer[fill] = 0;
    }
}

void StreamSource::onNul() {
    if (pos == fill) underflow();
    // A zero before the fill position came from the input itself; at the end of input pos equals
    // fill and the zero stands.
    if (buffer[pos] == 0 && pos < fill) throw ReadError(line_, "Unexpected NUL character!");
}

// maxLen includes the terminator: with 4, "abc" fits, while a fourth character is consumed but not
// stored and gives false. The end of input also ends a line and returns true.
bool StreamSource::readLine(char* buf, unsigned maxLen) {
    if (maxLen == 0) return false;
    for (;;) {
        int c = **this;
        if (c == 0) {
            *buf = 0;
            return true;
        }
        ++*this;
        if (c == '\n') {
            *buf = 0;
            return true;
        }
        if (--maxLen == 0) {
            *buf = 0;
            return false;
        }
        *buf++ = static_cast<char>(c);
    }
}

bool skipAllWhite(StreamSource& in) {
    for (int c; (c = *in) == ' ' || c == '\t' || c == '\n';) ++in;
    return true;
}

bool matchLineEnd(StreamSource& in, const char* strayCr) {
    const int c = *in;
    if (c != '\n' && c != '\r') return false;
    ++in;
    // Spaces are not skipped here, so a carriage return counts only directly before a newline.
    if (c == '\r' && !match(in, '\n', false)) throw ReadError(in.line(), strayCr);
    return true;
}

void skipSpaceAndLineEnds(StreamSource& in, const char* strayCr) {
    do {
        in.skipWhite();
    } while (matchLineEnd(in, strayCr));
}

// Characters matched before a mismatch stay consumed: trying "min" on "max" returns false with the
// source at "a".
bool match(StreamSource& in, const char* word, bool skipWs) {
    if (skipWs) in.skipWhite();
    for (; *word; ++word) {
        if (*in != static_cast<unsigned char>(*word)) return false;
        ++in;
    }
    return true;
}

bool match(StreamSource& in, char c, bool skipWs) {
    if (skipWs) in.skipWhite();
    // Zero marks the end of input and never matches, even when c is zero.
    if (*in == 0 || *in != static_cast<unsigned char>(c)) return false;
    ++in;
    return true;
}

// ---------------------------------------------------------------------------
// Format detection and StreamInput

Input::~Input() {}

Input::Format detectFormat(std::istream& in) {
    // Peeking leaves the character for the parser. Empty input matches no format and throws.
    int c = in.peek();
    if (c >= '0' && c <= '9') return Input::SMODELS;
    if (c == 'c' || c == 'p') return Input::DIMACS;
    if (c == '*') return Input::OPB;
    throw ReadError(1, "Unrecognized input format!\n");
}

StreamInput::StreamInput(std::istream& in, Format f) : stream(in), format_(f) {}

// The lparse format needs a non-null api; the other two fill the solver directly.
bool StreamInput::read(Solver& s, ProgramBuilder* api, int numModels) {
    if (format_ == SMODELS) return parseLparse(stream, *api);
    if (format_ == OPB) return parseOPB(stream, s, objective);
    bool fixedPure = false;
    const bool ok = parseDimacs(stream, s, numModels == 1, &fixedPure);
    allModelsKept_ = !fixedPure;
    return ok;
}

MinimizeConstraint* StreamInput::getMinimize(Solver& s, ProgramBuilder* api, bool heuristic) {
    if (format_ == SMODELS) return api ? api->createMinimize(s, heuristic) : nullptr;
    // Only the OPB parser is given the objective, so DIMACS input ends here with no constraint.
    if (objective.lits.empty()) return nullptr;
    MinimizeConstraint* m = new MinimizeConstraint();
    m->minimize(s, objective.lits, heuristic);
    m->adjustSum(0, -objective.adjust);
    return m;
}

} // namespace Brelt
