// What an arrival costs a watch of a big folder: the real `postsw-cli watch` over a folder of
// posted notices, given new notices one at a time.
#pragma once

#include <QString>

namespace Bench {

inline constexpr int kWatchArrivals = 20;
inline constexpr int kWatchSettleMs = 100;

struct WatchResult {
    bool posted = false;         // every arrival got its "Parsed" line
    qint64 medianDelayNs = 0;    // from the notice's move into the folder to its line
    qint64 cpuPerArrivalNs = 0;  // the watch's processor time, user and system, per arrival
};

/// Watches `folder` (its `notices` notices posted first, into the database of `programFolder`)
/// and moves kWatchArrivals new notices into it one by one, each once the one before is
/// posted; they are removed again at the end.
WatchResult TimeWatchArrivals(const QString& folder, int notices, const QString& programFolder);

}  // namespace Bench
