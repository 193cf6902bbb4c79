#ifndef BRELT_PROGRAM_WRITER_H
#define BRELT_PROGRAM_WRITER_H

// The writer of a preprocessed program in the lparse format (--pre).

#include "solver_types.h"

#include <iosfwd>
#include <string>

namespace Brelt {

class ProgramBuilder;
class PrgBodyNode;

// Writes a program after ProgramBuilder::endProgram in the numeric lparse
// format, as the solver sees it: one rule per remaining body and head
// (the goals and heads through their representatives), an atom merged into
// another as the rule i :- r., the values of atoms as the compute
// statement, and the names of the atoms that have a variable. The text
// reads back into a program with the same answer sets over the named atoms.
//
// Every goal is written, also one whose atom lost its variable: such an
// atom has no rule in the text and is false there as in the solver, so a
// cardinality or weight body keeps its meaning.
//
// The text of a large program is millions of numbers: they are formatted
// into a buffer of the writer's own, which goes to the stream in blocks.
class ProgramWriter {
public:
    explicit ProgramWriter(ProgramBuilder& prg) : prg_(prg) {}

    void writeProgram(std::ostream& os);

private:
    // The rules of one body. An integrity constraint (a false body without
    // heads) gets a false atom as its head, which may be a new atom.
    void writeRule(uint32 bodyId);
    // A false atom that no other atom was merged into: atom 1, the last
    // atom or the first false one, else a new atom made false.
    Var falseAtom();
    // The goals as "atom " each, negative ones first, and their counts; the
    // weights in the same order when weighted.
    void goalText(const PrgBodyNode& b, bool weighted);
    // The representative of atom a, from reps_ for the atoms that existed
    // when writing began.
    Var rep(Var a);
    // Hands the buffer to os once it holds a block.
    void flushBlock(std::ostream& os);
    void flush(std::ostream& os);

    ProgramBuilder& prg_;
    Var falseAtom_ = 0;
    // The representative of every atom: the goals name atoms all over the
    // atom nodes, their representatives are looked up in this table.
    VarVec reps_;
    std::string out_;     // text not yet handed to the stream
    std::string heads_;   // heads of the choice body being written
    std::string lits_;    // goal atoms of the body being written
    std::string weights_; // their weights
    uint32 size_ = 0, negSize_ = 0;
};

} // namespace Brelt

#endif
