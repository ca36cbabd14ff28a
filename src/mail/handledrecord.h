// For a server that keeps no keywords of a client's: which messages of a mailbox this program
// has handled, kept in a file beside the database, with the mailbox's UIDVALIDITY, since a UID
// means nothing under another one.
#pragma once

#include <QString>

#include <set>
#include <vector>

namespace Mail {

class HandledRecord {
public:
    /// The record of `mailbox` (its URI without the password) in the file at `path`; a new
    /// UIDVALIDITY forgets what was recorded under the old one.
    HandledRecord(QString path, QString mailbox, quint32 uidValidity);

    /// Whether `uid` was handled: posted, or without a notice, or (unless `retryFailed`) failed
    /// for its own sake.
    bool handled(quint32 uid, bool retryFailed) const;
    /// Records `uids` as handled, failed ones apart; false, with the reason, when the file
    /// cannot be written.
    bool add(const std::vector<quint32>& done, const std::vector<quint32>& failed, QString* error);

private:
    QString path_;
    QString group_;
    quint32 uidValidity_;
    std::set<quint32> done_;
    std::set<quint32> failed_;
};

}  // namespace Mail
