#ifndef BRELT_LPARSE_READER_H
#define BRELT_LPARSE_READER_H

// The reader of ground logic programs in the numeric lparse/smodels format.

#include <iosfwd>

namespace Brelt {

class ProgramBuilder;

// Reads a ground logic program in the numeric lparse/smodels format into
// api: rules, then the symbol table, the compute statement and the number of
// models. Throws ReadError on malformed input; true once the program is read.
bool parseLparse(std::istream& in, ProgramBuilder& api);

} // namespace Brelt

#endif
