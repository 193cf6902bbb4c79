// The output of --pre: a preprocessed program written back in the lparse
// format, one rule per remaining body and head.

#include "program_writer.h"

#include "program_builder.h"

#include <charconv>
#include <ostream>
#include <vector>

namespace Brelt {

// Writes the program held by a ProgramBuilder as lparse text: minimize statements, then rules,
// then the symbol table and the compute statement. Rule text collects in one string that goes to
// the stream in blocks, while symbols and compute entries are gathered aside because they must
// follow all rules. Bodies have to be written before the atoms are walked, since a headless false
// body may add an atom that the later walk must still list as false. Goals are written through a
// table of representatives filled at the start.
void ProgramBuilder::writeProgram(std::ostream& os) { ProgramWriter(*this).writeProgram(os); }

namespace {
bool isFalseAtom(const PrgAtomNode& a) { return !a.eq() && a.value() == value_false; }

// Appends the decimal text of x and then c.
void append(std::string& s, int64 x, char c) {
    // An int64 takes at most 20 characters with its sign, and to_chars writes no terminator; the
    // byte held back from it is the room for c.
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof(buf) - 1, x).ptr;
    *end++ = c;
    s.append(buf, end);
}

// Bytes the buffer collects before it goes to the stream.
constexpr size_t blockSize = size_t(1) << 16;
} // namespace

Var ProgramWriter::falseAtom() {
    // Zero means not looked up yet, as atom 0 is never a candidate. The search tries both ends
    // before the full scan, and a new atom is made only when no false one exists.
    if (falseAtom_ != 0) return falseAtom_;
    const Var last = prg_.numAtoms() - 1;
    if (last >= 1 && isFalseAtom(*prg_.getAtom(1))) return falseAtom_ = 1;
    if (last >= 1 && isFalseAtom(*prg_.getAtom(last))) return falseAtom_ = last;
    for (Var a = 2; a < last; ++a) {
        if (isFalseAtom(*prg_.getAtom(a))) return falseAtom_ = a;
    }
    falseAtom_ = prg_.newAtom();
    prg_.setCompute(falseAtom_, false);
    return falseAtom_;
}

// An atom added by falseAtom lies beyond the table, so its id is looked up in the program instead.
Var ProgramWriter::rep(Var a) { return a < reps_.size() ? reps_[a] : prg_.getEqAtom(a); }

// Leaves the goals in lits_, weights_, size_ and negSize_ so that writeRule can repeat them for
// each head. With three goals of which one is positive, the order written is 1, 2, 0, and the
// weights follow the same order.
void ProgramWriter::goalText(const PrgBodyNode& b, bool weighted) {
    lits_.clear();
    weights_.clear();
    size_ = b.size();
    negSize_ = b.negSize();
    // Goals are stored positive ones first; the format lists negative ones first.
    for (uint32 pass = 0; pass != 2; ++pass) {
        const uint32 from = pass == 0 ? b.posSize() : 0, to = pass == 0 ? b.size() : b.posSize();
        for (uint32 i = from; i != to; ++i) {
            append(lits_, rep(b.goal(i).var()), ' ');
            if (weighted) append(weights_, b.weight(i), ' ');
        }
    }
}

void ProgramWriter::writeRule(uint32 bodyId) {
    PrgBodyNode& b = *prg_.getBody(bodyId);
    const bool weighted = b.type() == PrgBodyNode::weightBody;
    goalText(b, weighted);
    if (b.type() == PrgBodyNode::choiceBody) {
        heads_.clear();
        uint32 n = 0;
        for (Var h : b.heads) {
            if (!prg_.getAtom(h)->hasVar()) continue;
            append(heads_, h, ' ');
            ++n;
        }
        // A choice rule needs at least one head, so a body whose heads all lack a variable yields
        // no text.
        if (n == 0) return;
        out_ += "3 ";
        append(out_, n, ' ');
        out_ += heads_;
        append(out_, size_, ' ');
        append(out_, negSize_, ' ');
        out_ += lits_;
        out_ += '\n';
        return;
    }
    // A false body without heads is an integrity constraint, which the format can only express as
    // a rule for an atom that must be false. That head is exempt from the variable test below; f
    // stays 0 otherwise.
    Var f = 0;
    if (b.value() == value_false && b.heads.empty()) {
        f = falseAtom();
        b.heads.push_back(f);
    }
    for (Var h : b.heads) {
        if (h != f && !prg_.getAtom(h)->hasVar()) continue;
        append(out_, b.rtype(), ' ');
        append(out_, h, ' ');
        // The place of the bound depends on the rule type: before the sizes for weight rules,
        // after them for cardinality rules.
        if (weighted) append(out_, b.bound(), ' ');
        append(out_, size_, ' ');
        append(out_, negSize_, ' ');
        if (b.type() == PrgBodyNode::cardBody) append(out_, b.bound(), ' ');
        out_ += lits_;
        out_ += weights_;
        out_ += '\n';
    }
}

void ProgramWriter::flushBlock(std::ostream& os) {
    if (out_.size() >= blockSize) flush(os);
}

void ProgramWriter::flush(std::ostream& os) {
    os.write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
}

void ProgramWriter::writeProgram(std::ostream& os) {
    // Twice the block size leaves room for a long rule that starts just below the flush limit.
    out_.reserve(2 * blockSize);
    reps_.resize(prg_.numAtoms());
    for (Var a = 0; a != prg_.numAtoms(); ++a) reps_[a] = prg_.getEqAtom(a);
    std::vector<const MinimizeRule*> minimize;
    // The list can only be followed forwards, so it is collected first and then written from its
    // last element to its first.
    for (const MinimizeRule* m = prg_.getMinimize(); m; m = m->next.get()) minimize.push_back(m);
    for (auto it = minimize.rbegin(); it != minimize.rend(); ++it) {
        std::string atoms, weights;
        uint32 n = 0, neg = 0;
        // Negative literals come first, and adding sign counts just those. For a, not b, c the
        // line becomes 6 0 3 1 followed by b a c and the weights in that order.
        for (int sign = 1; sign >= 0; --sign) {
            for (const WeightLiteral& x : (*it)->lits) {
                if (x.lit.sign() != (sign == 1)) continue;
                append(atoms, rep(x.lit.var()), ' ');
                append(weights, x.weight, ' ');
                ++n;
                neg += sign;
            }
        }
        out_ += "6 0 ";
        append(out_, n, ' ');
        append(out_, neg, ' ');
        out_ += atoms;
        out_ += weights;
        out_ += '\n';
        flushBlock(os);
    }
    for (uint32 b = 0; b != prg_.numBodies(); ++b) {
        const PrgBodyNode& body = *prg_.getBody(b);
        if (body.hasVar() && !body.ignore()) writeRule(b);
        flushBlock(os);
    }
    std::string symbols, truePart, falsePart;
    const AtomIndex* index = prg_.atomIndex();
    uint32 entry = 0;
    for (Var a = 1; a < prg_.numAtoms(); ++a) {
        const PrgAtomNode& atom = *prg_.getAtom(a);
        // A merged atom gets a rule deriving it from its representative: atom 5 represented by 3
        // gives 1 5 1 0 3.
        if (atom.eq()) {
            out_ += "1 ";
            append(out_, a, ' ');
            out_ += "1 0 ";
            append(out_, rep(a), ' ');
            out_ += '\n';
            flushBlock(os);
        }
        if (atom.value() == value_false) {
            append(falsePart, a, '\n');
        } else if (atom.value() != value_free) {
            append(truePart, a, '\n');
        }
        // Every name of the atom: an atom may have been named twice.
        for (; index && entry != index->size() && (*index)[entry].first == a; ++entry) {
            const AtomIndex::Atom& e = (*index)[entry].second;
            if (e.lit != negLit(sentVar) && !e.name.empty()) {
                append(symbols, a, ' ');
                symbols += e.name;
                symbols += '\n';
            }
        }
    }
    out_ += "0\n";
    // The rest bypasses the buffer, so pending rules must reach the stream first.
    flush(os);
    os << symbols << "0\nB+\n" << truePart << "0\nB-\n" << falsePart << "0\n1\n";
}

} // namespace Brelt
