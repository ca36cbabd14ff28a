// A cold start for the bench: its own notice files out of the page cache, so that a run reads
// them from the disk. The rest of the machine's cache is left alone.
#pragma once

#include <QString>

namespace Bench {

/// Whether this system can drop a file's pages from the cache.
bool CanEvictFiles();

/// Drops the cached pages of notices 0 to `count` - 1 in `folder` (they must be written back
/// already). False, with the reason in `error`, when a file cannot be opened.
bool EvictNoticeFiles(const QString& folder, int count, QString* error);

}  // namespace Bench
