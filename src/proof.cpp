// DRAT proof output: the steps of a proof, encoded in the binary or the text
// format and collected in a buffer that goes to the file in large blocks,
// so that logging a learnt clause costs a few byte stores per literal.

#include "proof.h"

#include <cerrno>

namespace Brelt {

ProofWriter::ProofWriter(std::FILE* o, Format f)
    : out(o), format(f), buf(bufferSize), used(0), err(0) {}

void ProofWriter::step(char tag, const Literal* lits, uint32 n) {
    if (format == binary) {
        put(static_cast<unsigned char>(tag));
        for (uint32 i = 0; i != n; ++i) {
            const Literal p = lits[i];
            uint32 x = 2 * p.var() + p.sign();
            while (x > 127) {
                put(static_cast<unsigned char>(128 | (x & 127)));
                x >>= 7;
            }
            put(static_cast<unsigned char>(x));
        }
        put(0);
        return;
    }
    if (tag == 'd') {
        put('d');
        put(' ');
    }
    for (uint32 i = 0; i != n; ++i) putText(lits[i]);
    put('0');
    put('\n');
}

void ProofWriter::putText(Literal p) {
    char digits[10];
    uint32 k = 0;
    for (uint32 v = p.var(); v != 0; v /= 10) digits[k++] = static_cast<char>('0' + v % 10);
    if (p.sign()) put('-');
    while (k != 0) put(static_cast<unsigned char>(digits[--k]));
    put(' ');
}

void ProofWriter::writeBuffer() {
    if (err == 0 && used != 0 && std::fwrite(buf.data(), 1, used, out) != used) {
        err = errno != 0 ? errno : EIO;
    }
    used = 0;
}

int ProofWriter::flush() {
    writeBuffer();
    if (err == 0 && (std::fflush(out) != 0 || std::ferror(out))) err = errno != 0 ? errno : EIO;
    return err;
}

} // namespace Brelt
