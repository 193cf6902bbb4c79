#ifndef BRELT_PROOF_H
#define BRELT_PROOF_H

// A DRAT proof of a clause set: every clause the solver adds and every
// clause it removes, in order, so that a checker can replay the run and
// confirm an unsatisfiable answer with the empty clause at the end.

#include "literal.h"

#include <cstdio>
#include <vector>

namespace Brelt {

// Writes proof steps to a file it is handed, through its own buffer: a step
// costs an append to the buffer, which is written out whenever it fills.
//
// Binary format: a step is the byte 'a' (addition) or 'd' (deletion), its
// literals and a 0 byte; literal x (variable v, negative if s) is the
// number 2v + s in little-endian groups of 7 bits, the high bit of each
// byte set when another group follows. Text format: a clause in DIMACS
// syntax per line, deletions prefixed "d ".
class ProofWriter {
public:
    enum Format { binary, text };
    ProofWriter(std::FILE* out, Format f);
    ProofWriter(const ProofWriter&) = delete;
    ProofWriter& operator=(const ProofWriter&) = delete;

    // Literals may carry the flag bit; it is ignored.
    void addClause(const Literal* lits, uint32 n) { step('a', lits, n); }
    void deleteClause(const Literal* lits, uint32 n) { step('d', lits, n); }
    template <class C> void addClause(const C& c) { step('a', c.begin(), c.size()); }
    template <class C> void deleteClause(const C& c) { step('d', c.begin(), c.size()); }
    void addUnit(Literal p) { step('a', &p, 1); }
    // The last step of a refutation.
    void addEmptyClause() { step('a', nullptr, 0); }

    // Writes out the buffer and flushes the file. Returns 0 if every write so
    // far succeeded, else the errno of the first failure (EIO if none given).
    int flush();

private:
    static constexpr uint32 bufferSize = 1u << 16; // bytes
    void step(char tag, const Literal* lits, uint32 n);
    void put(unsigned char c) {
        if (used == bufferSize) writeBuffer();
        buf[used++] = c;
    }
    void putText(Literal p);
    void writeBuffer();

    std::FILE* out;
    Format format;
    std::vector<unsigned char> buf; // bufferSize bytes, of which [0, used) are pending
    uint32 used;
    int err;
};

} // namespace Brelt

#endif
