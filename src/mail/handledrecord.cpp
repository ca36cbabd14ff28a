/*
 * Remembers handled UIDs across runs in an INI file with one group per mailbox. The constructor
 * loads two sets, done and failed, handled answers from them in memory, and add merges new UIDs
 * and writes both sets back whole. Ranges and FromRanges are inverse and keep the stored text
 * short.
 */
#include "mail/handledrecord.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

namespace Mail {
namespace {

// A set as ranges, "1:40,42", so that a mailbox of many thousands stays a short line.
QString Ranges(const std::set<quint32>& uids) {
    QStringList ranges;
    for (auto it = uids.begin(); it != uids.end();) {
        const quint32 first = *it;
        quint32 last = first;
        // Relies on the set being sorted: 1, 2, 3, 7 gives "1:3,7".
        while (++it != uids.end() && *it == last + 1) {
            ++last;
        }
        ranges.append(first == last ? QString::number(first)
                                    : QStringLiteral("%1:%2").arg(first).arg(last));
    }
    return ranges.join(u',');
}

std::set<quint32> FromRanges(const QString& text) {
    std::set<quint32> uids;
    for (const QString& range : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = range.split(u':');
        const quint32 first = ends.first().toUInt();
        const quint32 last = ends.last().toUInt();
        // A lone number is its own first and last. Text that is no number reads as 0 and adds
        // nothing, and the test for 0 also ends the loop when a range up to 4294967295 wraps
        // around.
        for (quint32 uid = first; uid != 0 && uid <= last; ++uid) {
            uids.insert(uid);
        }
    }
    return uids;
}

}  // namespace

// The mailbox is percent-encoded because QSettings would read a slash in a group name as a nested
// group.
HandledRecord::HandledRecord(QString path, QString mailbox, quint32 uidValidity)
    : path_(std::move(path)),
      group_(QString::fromLatin1(QUrl::toPercentEncoding(mailbox))),
      uidValidity_(uidValidity) {
    QSettings record(path_, QSettings::IniFormat);
    record.beginGroup(group_);
    // Under another UIDVALIDITY both sets stay empty, and the next add overwrites the old ones.
    if (record.value(QStringLiteral("uidvalidity")).toUInt() == uidValidity_) {
        done_ = FromRanges(record.value(QStringLiteral("handled")).toString());
        failed_ = FromRanges(record.value(QStringLiteral("failed")).toString());
    }
}

bool HandledRecord::handled(quint32 uid, bool retryFailed) const {
    return done_.count(uid) > 0 || (!retryFailed && failed_.count(uid) > 0);
}

bool HandledRecord::add(const std::vector<quint32>& done, const std::vector<quint32>& failed,
                        QString* error) {
    for (const quint32 uid : done) {
        done_.insert(uid);
        // A message that failed before and went through on a retry must not stay among the failed.
        failed_.erase(uid);
    }
    failed_.insert(failed.begin(), failed.end());
    QSettings record(path_, QSettings::IniFormat);
    record.beginGroup(group_);
    record.setValue(QStringLiteral("uidvalidity"), uidValidity_);
    record.setValue(QStringLiteral("handled"), Ranges(done_));
    record.setValue(QStringLiteral("failed"), Ranges(failed_));
    record.endGroup();
    // Writes the file now, so that status can tell whether it worked.
    record.sync();
    if (record.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot write the record of handled messages %1").arg(path_);
        return false;
    }
    return true;
}

}  // namespace Mail
