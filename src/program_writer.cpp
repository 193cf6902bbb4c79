// The output of --pre: a preprocessed program written back in the lparse
// format, one rule per remaining body and head.

#include "program_writer.h"

#include "program_builder.h"

#include <ostream>
#include <vector>

namespace Brelt {

void ProgramBuilder::writeProgram(std::ostream& os) { ProgramWriter(*this).writeProgram(os); }

namespace {
bool isFalseAtom(const PrgAtomNode& a) { return !a.eq() && a.value() == value_false; }
} // namespace

Var ProgramWriter::falseAtom() {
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

void ProgramWriter::goalText(const PrgBodyNode& b, bool weighted) {
    lits_.clear();
    weights_.clear();
    size_ = b.size();
    negSize_ = b.negSize();
    // Goals are stored positive ones first; the format lists negative ones first.
    for (uint32 pass = 0; pass != 2; ++pass) {
        const uint32 from = pass == 0 ? b.posSize() : 0, to = pass == 0 ? b.size() : b.posSize();
        for (uint32 i = from; i != to; ++i) {
            lits_ += std::to_string(prg_.getEqAtom(b.goal(i).var())) + ' ';
            if (weighted) weights_ += std::to_string(b.weight(i)) + ' ';
        }
    }
}

void ProgramWriter::writeRule(uint32 bodyId, std::ostream& os) {
    PrgBodyNode& b = *prg_.getBody(bodyId);
    const bool weighted = b.type() == PrgBodyNode::weightBody;
    goalText(b, weighted);
    if (b.type() == PrgBodyNode::choiceBody) {
        std::string heads;
        uint32 n = 0;
        for (Var h : b.heads) {
            if (!prg_.getAtom(h)->hasVar()) continue;
            heads += std::to_string(h) + ' ';
            ++n;
        }
        if (n != 0)
            os << "3 " << n << ' ' << heads << size_ << ' ' << negSize_ << ' ' << lits_ << '\n';
        return;
    }
    Var f = 0;
    if (b.value() == value_false && b.heads.empty()) {
        f = falseAtom();
        b.heads.push_back(f);
    }
    for (Var h : b.heads) {
        if (h != f && !prg_.getAtom(h)->hasVar()) continue;
        os << b.rtype() << ' ' << h << ' ';
        if (weighted) os << b.bound() << ' ';
        os << size_ << ' ' << negSize_ << ' ';
        if (b.type() == PrgBodyNode::cardBody) os << b.bound() << ' ';
        os << lits_ << weights_ << '\n';
    }
}

void ProgramWriter::writeProgram(std::ostream& os) {
    std::vector<const MinimizeRule*> minimize;
    for (const MinimizeRule* m = prg_.getMinimize(); m; m = m->next.get()) minimize.push_back(m);
    for (auto it = minimize.rbegin(); it != minimize.rend(); ++it) {
        std::string atoms, weights;
        uint32 n = 0, neg = 0;
        for (int sign = 1; sign >= 0; --sign) {
            for (const WeightLiteral& x : (*it)->lits) {
                if (x.lit.sign() != (sign == 1)) continue;
                atoms += std::to_string(prg_.getEqAtom(x.lit.var())) + ' ';
                weights += std::to_string(x.weight) + ' ';
                ++n;
                neg += sign;
            }
        }
        os << "6 0 " << n << ' ' << neg << ' ' << atoms << weights << '\n';
    }
    for (uint32 b = 0; b != prg_.numBodies(); ++b) {
        const PrgBodyNode& body = *prg_.getBody(b);
        if (body.hasVar() && !body.ignore()) writeRule(b, os);
    }
    std::string symbols, truePart, falsePart;
    const AtomIndex* index = prg_.atomIndex();
    uint32 entry = 0;
    for (Var a = 1; a < prg_.numAtoms(); ++a) {
        const PrgAtomNode& atom = *prg_.getAtom(a);
        if (atom.eq()) os << "1 " << a << " 1 0 " << prg_.getEqAtom(a) << " \n";
        if (atom.value() == value_false) {
            falsePart += std::to_string(a) + '\n';
        } else if (atom.value() != value_free) {
            truePart += std::to_string(a) + '\n';
        }
        // Every name of the atom: an atom may have been named twice.
        for (; index && entry != index->size() && (*index)[entry].first == a; ++entry) {
            const AtomIndex::Atom& e = (*index)[entry].second;
            if (e.lit != negLit(sentVar) && !e.name.empty()) {
                symbols += std::to_string(a) + ' ' + e.name + '\n';
            }
        }
    }
    os << "0\n" << symbols << "0\nB+\n" << truePart << "0\nB-\n" << falsePart << "0\n1\n";
}

} // namespace Brelt
