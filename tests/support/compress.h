#ifndef CORVANE_TESTS_COMPRESS_H
#define CORVANE_TESTS_COMPRESS_H

// Compresses test texts in memory with the libraries themselves (zlib,
// libbz2, liblzma), so that tests of compressed input need no tools.

#include "compressed_input.h"

#include <string>

namespace pack {

// text in the given format, one stream; Compression::none returns text.
std::string compress(const std::string& text, Brelt::Compression c);

// Every compressed format, for tables.
const Brelt::Compression kAll[] = {Brelt::Compression::gzip, Brelt::Compression::bzip2,
                                   Brelt::Compression::xz, Brelt::Compression::lzma};

} // namespace pack

#endif
