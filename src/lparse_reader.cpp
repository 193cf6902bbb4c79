// The reader of ground logic programs in the numeric lparse/smodels format:
// rules go into the program builder as they are read, then the symbol table,
// the compute statement and the number of models; every number is checked
// for its range before use.

#include "lparse_reader.h"

#include "program_builder.h"
#include "reader.h"

#include <climits>
#include <cstring>
#include <istream>

namespace Brelt {

namespace {

// Atom identifiers lie in 1..2^30, in rules as in the symbol table and the
// compute statement: a larger one would make the builder create a node for
// every atom up to it.
const int maxAtom = 1 << 30;

class LparseReader {
public:
    LparseReader(std::istream& in, ProgramBuilder& api) : source(in), builder(api) {}

    bool read();

private:
    [[noreturn]] void error(const char* msg) const { throw ReadError(source.line(), msg); }
    // Skips blanks and tabs; the current character must be a newline, which is consumed.
    void endLine(const char* msg);
    // An integer in [min, max], or error(msg).
    int readInt(int min, int max, const char* msg);
    Var readAtom();
    // After blank lines, an atom of the symbol table or the compute
    // statement, or the 0 that ends the list.
    Var readListAtom(const char* missing, const char* outOfBounds);
    void readRule(int type);
    void readSymbolTable();
    void readCompute(bool pos);

    StreamSource source;
    ProgramBuilder& builder;
    PrgRule rule;    // the rule being read
    PrgRule pending; // the rule read before, added once the next one is read
    bool hasPending = false;
};

void LparseReader::endLine(const char* msg) {
    source.skipWhite();
    if (*source != '\n') error(msg);
    ++source;
}

int LparseReader::readInt(int min, int max, const char* msg) {
    int x;
    // The parse is tested first, so x is not read when no integer was found.
    if (!source.parseInt(x) || x < min || x > max) error(msg);
    return x;
}

Var LparseReader::readAtom() {
    int x;
    if (!source.parseInt(x)) error("Atom id expected!");
    if (x < 1 || x > maxAtom) error("Atom out of bounds");
    return Var(x);
}

Var LparseReader::readListAtom(const char* missing, const char* outOfBounds) {
    skipAllWhite(source);
    int x;
    if (!source.parseInt(x)) error(missing);
    if (x < 0 || x > maxAtom) error(outOfBounds);
    return Var(x);
}

bool LparseReader::read() {
    for (;;) {
        skipAllWhite(source);
        int type;
        if (!source.parseInt(type)) error("Rule type expected!");
        if (type == 0) {
            if (hasPending) builder.addRule(pending);
            break;
        }
        if (type != basicRule && type != cardinalityRule && type != choiceRule &&
            type != weightRule && type != optimizeRule) {
            error("Unsupported rule type!");
        }
        readRule(type);
        endLine("Illformed rule body!");
    }
    endLine("Symbol table expected!");
    readSymbolTable();
    readCompute(true);
    readCompute(false);
    skipAllWhite(source);
    readInt(0, INT_MAX, "Number of models expected!");
    skipAllWhite(source);
    return true;
}

void LparseReader::readRule(int type) {
    rule.setType(RuleType(type));
    if (type == choiceRule) {
        for (int h = readInt(1, INT_MAX, "Choicerule: To few heads"); h != 0; --h) {
            rule.addHead(readAtom());
        }
    } else if (type == optimizeRule) {
        readInt(0, 0, "Minimize rule: 0 expected!");
    } else {
        rule.addHead(readAtom());
        if (type == weightRule)
            rule.setBound(readInt(0, INT_MAX, "Weightrule: Positive weight expected!"));
    }
    const int n = readInt(0, INT_MAX, "Number of body literals expected!");
    const int m = readInt(0, n, "Illegal negative body size!");
    if (type == cardinalityRule) {
        rule.setBound(readInt(0, INT_MAX, "Constraint rule: Positive bound expected!"));
    }
    for (int i = 0; i != n; ++i) rule.addToBody(readAtom(), i >= m, 1);
    if (type == weightRule || type == optimizeRule) {
        for (int i = 0; i != n; ++i) {
            rule.body[i].weight = readInt(0, INT_MAX, "Weight Rule: bad or missing weight!");
        }
    }
    // The builder's misses on the nodes of this rule overlap with adding
    // the rule before and reading the next.
    builder.prefetchRule(rule);
    if (hasPending) builder.addRule(pending);
    pending.clear();
    pending.swap(rule);
    hasPending = true;
}

void LparseReader::readSymbolTable() {
    char name[1024];
    while (const Var id = readListAtom("Symbol Table: Atom id expected!",
                                       "Symbol Table: Atom id out of bounds!")) {
        source.skipWhite();
        // Taken before readLine moves the source on, so that the error names the line of this
        // entry.
        const unsigned line = source.line();
        if (!source.readLine(name, sizeof(name))) {
            error("Symbol Table: Atom name too long or end of file!");
        }
        // A carriage return is no white space here: a name must not end in one.
        const size_t len = std::strlen(name);
        if (len != 0 && name[len - 1] == '\r') {
            throw ReadError(line, "Symbol Table: Carriage return before newline!");
        }
        builder.setAtomName(id, name);
    }
    endLine("Compute Statement expected!");
}

void LparseReader::readCompute(bool pos) {
    const char* const header = pos ? "B+ expected!" : "B- expected!";
    skipAllWhite(source);
    // Room for the two header characters and the terminator.
    char line[3];
    if (!source.readLine(line, sizeof(line)) || line[0] != 'B' || line[1] != (pos ? '+' : '-')) {
        error(header);
    }
    // The terminating 0 converts to false and ends the loop; an empty list is just that 0.
    while (const Var id = readListAtom("Compute Statement: Atom id or 0 expected!",
                                       "Compute Statement: Atom out of bounds")) {
        builder.setCompute(id, pos);
        endLine("Newline expected!");
    }
    endLine(pos ? "B- expected!" : "Number of models expected!");
}

} // namespace

bool parseLparse(std::istream& in, ProgramBuilder& api) {
    if (!in) throw ReadError(0, "Could not read from stream!");
    LparseReader reader(in, api);
    return reader.read();
}

} // namespace Brelt
