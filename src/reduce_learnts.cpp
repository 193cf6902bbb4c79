// Reduction of the learnt-nogood database.
//
// Every conflict adds a nogood, most of them are never used again, and each
// costs watch visits in every propagation that passes its literals. Two
// policies delete them; both keep the locked nogoods (the reasons of current
// assignments) and halve the activity of the nogoods they keep, so that
// activity counts recent uses as a reason.
// - By size: whenever the database outgrows the limit of the solve loop, at
//   most a given share of it goes, the oldest of the nogoods whose activity
//   is at most 1.5 times the average.
// - By glue: at intervals of conflicts that grow arithmetically, those of low
//   glue stay for good, those of middle glue while they keep serving as
//   reasons, and of the rest three quarters go, higher glue first, then
//   lower activity. Glue predicts the use of a nogood better than its age.
//   Optionally the first tier is bounded too: a nogood of low glue that
//   served as no reason over a number of reductions joins the others, since
//   the tier otherwise grows with every conflict of low glue and, on long
//   runs, holds most of the memory the database takes.

#include "solver.h"

#include <algorithm>

namespace Brelt {

// Removes learnt nogoods that are not locked: all of them for maxRem >= 1,
// otherwise at most floor(n * maxRem) of those whose activity is at most
// 1.5 times the average, taken from the front (the oldest).
void Solver::reduceLearnts(float maxRem) {
    const uint32 n = learnts.size();
    if (n == 0) return;
    const bool all = maxRem >= 1.0f;
    uint32 remMax = n;
    double limit = 0.0;
    if (!all) {
        uint64 sum = 0;
        for (uint32 i = 0; i != n; ++i) sum += getLearnt(i).activity();
        limit = 1.5 * (static_cast<double>(sum) / n);
        remMax = static_cast<uint32>(n * static_cast<double>(std::max(maxRem, 0.0f)));
    }
    uint32 j = 0;
    for (uint32 i = 0; i != n; ++i) {
        LearntConstraint& c = getLearnt(i);
        if (remMax == 0 || c.locked(*this) || (!all && c.activity() > limit)) {
            c.decreaseActivity();
            learnts[j++] = &c;
        } else {
            --remMax;
            proofDelete(c);
            c.removeWatches(*this);
            c.destroy();
        }
    }
    stats.deleted += n - j;
    learnts.resize(j);
    releaseWatchSlack();
    assert(checkInvariants());
}

// Watches migrate between literals, so a watch list keeps the capacity of
// its own busiest moment: each gives back what is far beyond its need.
void Solver::releaseWatchSlack() {
    for (WatchList& w : watches) w.releaseSlack();
}

// Whether c, of glue g, is in the first tier.
bool Solver::keepsForGood(const LearntConstraint& c, uint32 g) const {
    return g <= strategies.glueCore &&
           (strategies.tier1Idle == 0 || c.idleReductions() < strategies.tier1Idle);
}

void Solver::reduceLearntsByGlue() {
    const uint32 n = learnts.size();
    reduceOrder.clear();
    for (uint32 i = 0; i != n; ++i) {
        LearntConstraint& c = getLearnt(i);
        const uint32 g = c.glue();
        const bool used = c.clearUsed();
        if (keepsForGood(c, g) || (g <= strategies.glueMid && used) || c.locked(*this)) continue;
        reduceOrder.push_back(i);
    }
    std::sort(reduceOrder.begin(), reduceOrder.end(), [this](uint32 a, uint32 b) {
        const LearntConstraint& x = getLearnt(a);
        const LearntConstraint& y = getLearnt(b);
        if (x.glue() != y.glue()) return x.glue() > y.glue();
        return x.activity() < y.activity();
    });
    const uint32 drop = reduceOrder.size() - reduceOrder.size() / 4;
    for (uint32 k = 0; k != drop; ++k) {
        LearntConstraint& c = getLearnt(reduceOrder[k]);
        proofDelete(c);
        c.removeWatches(*this);
        c.destroy();
        learnts[reduceOrder[k]] = nullptr;
    }
    uint32 j = 0;
    for (uint32 i = 0; i != n; ++i) {
        if (!learnts[i]) continue;
        getLearnt(i).decreaseActivity();
        learnts[j++] = learnts[i];
    }
    learnts.resize(j);
    stats.deleted += n - j;
    ++stats.reductions;
    stats.nextReduce =
        stats.conflicts + strategies.reduceFirst + uint64(strategies.reduceInc) * stats.reductions;
    releaseWatchSlack();
    assert(checkInvariants());
}

} // namespace Brelt
