#include "program_builder.h"

#include <algorithm>

namespace Brelt {

void AtomIndex::addUnsorted(Var atom, const std::string& name) {
    entries_.push_back(value_type(atom, Atom(name)));
}

void AtomIndex::sortUnsorted() {
    std::stable_sort(entries_.begin() + sortedEnd_, entries_.end(), LessKey());
    sortedEnd_ = size();
}

void AtomIndex::startNextStep() { startStep_ = sortedEnd_ = size(); }

void AtomIndex::clear() {
    entries_.clear();
    startStep_ = sortedEnd_ = 0;
}

uint32 AtomIndex::lowerBound(Var atom) const {
    const_iterator it = std::lower_bound(entries_.begin() + startStep_,
                                         entries_.begin() + sortedEnd_, atom, LessKey());
    return static_cast<uint32>(it - entries_.begin());
}

} // namespace Brelt
