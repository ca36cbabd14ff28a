// Realistic registration notices for the benchmarks: distinct, reproducible, in the layout the
// registration service mails, with the variety of real ones (lengths, foreign addresses, code
// page names).
#pragma once

#include <QByteArray>
#include <QString>

namespace Bench {

/// The bytes of notice number `index`; the same index always gives the same bytes, and no two
/// indexes give the same customer key.
QByteArray NoticeBytes(int index);

/// The file name of notice number `index`.
QString NoticeFileName(int index);

/// Writes notices 0 to `count` - 1 into `folder`, which must exist. False, with the reason in
/// `error`, when a file cannot be written.
bool WriteNoticeFolder(const QString& folder, int count, QString* error);

}  // namespace Bench
