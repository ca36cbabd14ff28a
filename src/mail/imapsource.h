// An IMAP mailbox as a notice source: the messages this program has not handled before, by
// UID, fetched a batch per command on a connection of the source's own thread. Once a batch is
// committed, each message gets a keyword of the program's (or, on a server that keeps none, a
// line in a record beside the database), and the options act on the messages whose notice is
// in the table.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "mail/imapaddress.h"
#include "mail/mailsecret.h"
#include "mail/markfailures.h"
#include "posting/noticesource.h"

namespace Mail {

class ImapSession;

inline const QString kPostedKeyword = QStringLiteral("$PostSWPosted");
inline const QString kNoNoticeKeyword = QStringLiteral("$PostSWNoNotice");
inline const QString kFailedKeyword = QStringLiteral("$PostSWFailed");

struct ImapChoices {
    ImapAddress address;
    MailSecret secret;
    QString caFile;            // trusted besides the system's authorities; may be empty
    bool readOnly = false;     // a dry run: EXAMINE, and nothing set
    bool retryFailed = false;  // read the messages that failed before again
    bool markRead = false;     // \Seen on the messages whose notice is in the table
    QString moveTo;            // and move them there; empty: leave them
    QString recordPath;        // the record for a server that keeps no keywords
};

class ImapSource final : public Posting::NoticeSource {
public:
    /// Connects, logs in, opens the mailbox and finds the messages to read; failure() tells
    /// why when any of it fails.
    explicit ImapSource(ImapChoices choices);
    /// Waits for the marks still to be set (finish()), then logs out.
    ~ImapSource() override;

    const QString& failure() const { return failure_; }
    /// Whether it failed because the server would not take the secret.
    bool secretRefused() const { return secretRefused_; }
    // What a run leaves undone: a connection lost while the messages were fetched (which
    // stops the run), and the marks that could not be set.
    struct Unfinished {
        QString lost;  // empty: the connection held while the messages were fetched
        MarkFailures marks;

        bool isEmpty() const { return lost.isEmpty() && marks.isEmpty(); }
        /// One reason a line.
        QStringList lines() const;
    };
    /// Waits until every mark asked for is set, and tells what is left undone since the last
    /// call.
    Unfinished finish();

    qsizetype size() const override { return qsizetype(uids_.size()); }
    int readers() const override;
    qsizetype noticesPerRead() const override;
    void read(qsizetype first, std::span<Posting::NoticeRead* const> into) override;
    void settled(qsizetype first, std::span<const Posting::RunLogEntry> entries) override;

private:
    struct Worker;
    struct Marks;

    /// On the connection's thread: sets `marks` on the server, or in the record.
    void setMarks(ImapSession& session, Marks marks);

    ImapChoices choices_;
    QString failure_;
    bool secretRefused_ = false;
    quint32 uidValidity_ = 0;
    std::vector<quint32> uids_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace Mail
