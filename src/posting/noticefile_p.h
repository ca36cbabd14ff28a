// Reading a notice file whole, apart from posting it, so that a run can read ahead of the thread
// that posts.
#pragma once

#include <QString>

#include "posting/noticesource.h"

namespace Posting {

/// Reads the notice file at `path` into the bytes and the failure of `read`, reusing the memory
/// that `read` holds already.
/// A file that is gone reads as empty, so that it is passed over like any file without a notice;
/// a file longer than a notice can be and every other fault are failures.
void ReadNoticeFile(const QString& path, NoticeRead* read);

}  // namespace Posting
