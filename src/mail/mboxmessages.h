// Internal to the mail library: where the messages of an mbox stand, as GMime's mbox parser reads
// them. A long mbox is read in parts side by side, since the parser builds each message whole
// to find where it ends, and that, not the reading, is what a long file costs.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace Mail {

struct MboxMessages {
    std::vector<qint64> starts;  // where each message's "From " line starts
    qint64 end = 0;              // where the last one ends
    QString failure;             // why the file could not be read; empty when it could
};

/// The messages of the mbox open as `fd` from byte `from` on, which is the file's start or where
/// a message starts: exactly those that one parser reading the file from `from` to its end finds.
MboxMessages FindMboxMessages(int fd, qint64 from);

}  // namespace Mail
