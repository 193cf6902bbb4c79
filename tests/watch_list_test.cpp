// The watch list of one literal: its three segments share one block, so every
// insertion or removal in the binary and ternary segments shifts what follows.
// Random operation sequences are checked against three plain vectors.

#include "watch_list.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace Brelt;

namespace {

// Reference copy of one watch list, a plain vector per segment. The tests apply each operation to
// both sides and then call expectSame, so a Model must never miss a step.
struct Model {
    std::vector<Literal> bin;
    std::vector<TernaryWatch> tern;
    std::vector<Watch> gen;
};

// Different k give different reps with the lowest bit clear: lit(3) has rep 6.
Literal lit(uint32 k) { return Literal::fromRep(k << 1); }

// The watches of the list equal those of the model, in order.
void expectSame(const WatchList& wl, const Model& m) {
    // The sizes are asserted first because the loops index both sides by the model's sizes. A
    // failed ASSERT leaves only this function, so a caller that must stop has to test HasFailure()
    // itself.
    ASSERT_EQ(wl.binary().size(), m.bin.size());
    ASSERT_EQ(wl.ternary().size(), m.tern.size());
    ASSERT_EQ(wl.generic().size(), m.gen.size());
    EXPECT_EQ(wl.size(), m.bin.size() + m.tern.size() + m.gen.size());
    for (uint32 i = 0; i != m.bin.size(); ++i) EXPECT_EQ(wl.binary()[i], m.bin[i]);
    for (uint32 i = 0; i != m.tern.size(); ++i) {
        EXPECT_EQ(wl.ternary()[i].first, m.tern[i].first);
        EXPECT_EQ(wl.ternary()[i].second, m.tern[i].second);
    }
    for (uint32 i = 0; i != m.gen.size(); ++i) {
        EXPECT_EQ(wl.generic()[i].data, m.gen[i].data);
        EXPECT_EQ(wl.generic()[i].blocker, m.gen[i].blocker);
        EXPECT_EQ(wl.generic()[i].isClause(), m.gen[i].isClause());
    }
}

// Fills the gap with the last element, so order is not kept: erasing index 1 of a b c d gives a d
// c. Needs i < v.size(); for the last index it simply pops.
template <class T> void eraseUnordered(std::vector<T>& v, uint32 i) {
    v[i] = v.back();
    v.pop_back();
}

TEST(WatchList, RandomOperationsKeepEverySegmentIntact) {
    // The fixed seed makes a failing round and step repeatable.
    std::mt19937 rng(7);
    for (uint32 round = 0; round != 50; ++round) {
        SCOPED_TRACE(round);
        WatchList wl;
        Model m;
        // Grows with each insertion, so no two watches in a round are equal and a misplaced one
        // shows up.
        uint32 next = 1;
        for (uint32 step = 0; step != 400; ++step) {
            // Six of ten values insert, so the lists tend to grow. A removal drawn for an empty
            // segment matches no branch and changes nothing.
            const uint32 op = rng() % 10;
            if (op < 2) {
                m.bin.push_back(lit(next));
                wl.pushBinary(lit(next++));
            } else if (op < 4) {
                const TernaryWatch t{lit(next), lit(next + 1)};
                next += 2;
                m.tern.push_back(t);
                wl.pushTernary(t);
            } else if (op < 6) {
                Watch w{nullptr, next, lit(next + 1)};
                if (next % 3 == 0) w.blocker.flag();
                next += 2;
                m.gen.push_back(w);
                wl.pushGeneric(w);
            } else if (op == 6 && !m.bin.empty()) {
                const uint32 i = rng() % m.bin.size();
                eraseUnordered(m.bin, i);
                wl.eraseBinary(i);
            } else if (op == 7 && !m.tern.empty()) {
                const uint32 i = rng() % m.tern.size();
                eraseUnordered(m.tern, i);
                wl.eraseTernary(i);
            } else if (op == 8 && !m.gen.empty()) {
                const uint32 i = rng() % m.gen.size();
                // Generic watches keep their order on removal, unlike the two segments above.
                m.gen.erase(m.gen.begin() + i);
                wl.eraseGeneric(i);
            } else if (op == 9) {
                // Ranges from 0 to the full size inclusive: with 3 watches, rng() % 4 gives 0 to
                // 3, and 3 drops none.
                const uint32 keep = m.gen.empty() ? 0 : uint32(rng() % (m.gen.size() + 1));
                m.gen.resize(keep);
                wl.shrinkGeneric(keep);
                wl.releaseSlack();
            }
            expectSame(wl, m);
            if (HasFailure()) return;
        }
    }
}

// Clears the segments one at a time, comparing after each, then checks that the emptied list still
// accepts a watch.
TEST(WatchList, ClearingSegmentsLeavesTheOthers) {
    WatchList wl;
    Model m;
    for (uint32 k = 1; k != 8; ++k) {
        m.bin.push_back(lit(k));
        wl.pushBinary(lit(k));
        m.tern.push_back(TernaryWatch{lit(k), lit(k + 20)});
        wl.pushTernary(m.tern.back());
        m.gen.push_back(Watch{nullptr, k, lit(k + 40)});
        wl.pushGeneric(m.gen.back());
    }
    wl.clearBinary();
    m.bin.clear();
    expectSame(wl, m);
    wl.clearGeneric();
    m.gen.clear();
    expectSame(wl, m);
    wl.clearTernary();
    m.tern.clear();
    expectSame(wl, m);
    wl.pushGeneric(Watch{nullptr, 99, lit(3)});
    m.gen.push_back(Watch{nullptr, 99, lit(3)});
    expectSame(wl, m);
}

TEST(WatchList, MovingHandsTheBlockOver) {
    WatchList a;
    a.pushBinary(lit(4));
    a.pushGeneric(Watch{nullptr, 5, lit(6)});
    std::vector<WatchList> lists;
    lists.push_back(std::move(a));
    lists.resize(100); // moves the first list while the vector grows
    // Reading the moved-from list is intended: it must report itself empty.
    EXPECT_EQ(a.size(), 0u);
    ASSERT_EQ(lists[0].binary().size(), 1u);
    EXPECT_EQ(lists[0].binary()[0], lit(4));
    ASSERT_EQ(lists[0].generic().size(), 1u);
    EXPECT_EQ(lists[0].generic()[0].data, 5u);
}

} // namespace
