// The mailboxes on this machine as notice sources: a Maildir's message files and an mbox's
// messages. Both are read whole on each run; the notice key makes the repeats duplicates.
#pragma once

#include <QString>
#include <QStringList>

#include "mail/markfailures.h"
#include "mail/mboxfile.h"
#include "posting/noticelist.h"
#include "posting/noticesource.h"

namespace Mail {

// What happens, once their batch is committed, to the messages whose notice is in the table.
struct MaildirMarks {
    bool markRead = false;  // the S flag
    QString moveTo;         // another Maildir, made when missing; empty: they stay
};

// The messages in cur/ and new/ of a Maildir, named by their file paths. They are held as one
// list of names, so that a Maildir of a hundred thousand messages lists in a few megabytes.
class MaildirSource final : public Posting::NoticeSource {
public:
    explicit MaildirSource(const QString& folder, MaildirMarks marks = {});
    /// Just the message files `paths`, such as a watch's arrivals.
    MaildirSource(const QStringList& paths, MaildirMarks marks);

    /// What could not be marked or moved.
    const MarkFailures& markFailures() const { return markFailures_; }

    qsizetype size() const override { return names_.size(); }
    int readers() const override;
    qsizetype noticesPerRead() const override { return 1; }
    void read(qsizetype first, std::span<Posting::NoticeRead* const> into) override;
    void settled(qsizetype first, std::span<const Posting::RunLogEntry> entries) override;

private:
    QString path(qsizetype index) const;

    QStringList folders_;  // each with a separator at its end
    Posting::NoticeList names_;
    MaildirMarks marks_;
    MarkFailures markFailures_;
};

// The messages of an mbox file in the order they stand, named "FILE:N". The file stays locked
// while the source lives.
class MboxSource final : public Posting::NoticeSource {
public:
    /// The messages of the mbox at `path` from byte `from` on, where message `before` of a look
    /// before ended (0 and 0: all of them).
    explicit MboxSource(const QString& path, qint64 from = 0, qint64 before = 0);

    /// Where the last message ends: where the next look starts.
    qint64 end() const { return mbox_.end(); }

    /// Why the file cannot be read; empty when it can.
    const QString& failure() const { return mbox_.failure(); }

    qsizetype size() const override { return mbox_.count(); }
    int readers() const override;
    qsizetype noticesPerRead() const override { return 1; }
    void read(qsizetype first, std::span<Posting::NoticeRead* const> into) override;

private:
    QString path_;
    qint64 before_;
    MboxFile mbox_;
};

}  // namespace Mail
