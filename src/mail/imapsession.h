// One connection to an IMAP server, through libetpan, which writes every command and parses
// every response (literals, UID sets, IDLE). The bytes go over a QSslSocket, so that the
// server's certificate is checked against the system's authorities and the host's name as Qt
// checks every other TLS peer. Used from one thread, the one that made it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "mail/imapaddress.h"
#include "mail/mailsecret.h"

namespace Mail {

class ImapSession {
public:
    ImapSession();
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    /// Connects to the address's server with TLS: from the start for imaps, through STARTTLS
    /// for imap (refused when the server offers none). `caFile`, when given, is trusted besides
    /// the system's authorities. Every failure says why in `error`.
    bool connect(const ImapAddress& address, const QString& caFile, QString* error);
    /// Logs in as `user` with LOGIN. A secret that may be an OAuth 2 bearer token goes as one
    /// where the server takes OAUTHBEARER (preferred) or XOAUTH2: as the only try where the
    /// server takes no password (LOGINDISABLED), else once the server has refused it as a
    /// password, so that a command giving a password costs no refused token. Any other secret
    /// goes as a password alone. `error` says why the login failed, never with the secret.
    bool login(const QString& user, const MailSecret& secret, QString* error);
    /// Whether the last login failed because the server would not take the secret, rather than
    /// because the connection failed.
    bool loginRefused() const;

    struct Mailbox {
        quint32 uidValidity = 0;
        bool keepsKeywords = false;  // \* in PERMANENTFLAGS: the server keeps new keywords
    };
    /// SELECT, or EXAMINE for `readOnly`, of `mailbox` as the user writes it.
    bool open(const QString& mailbox, bool readOnly, Mailbox* opened, QString* error);

    /// UID SEARCH for the messages that have none of `keywords` (all with none given), in
    /// rising order.
    bool searchWithout(const QStringList& keywords, std::vector<quint32>* uids, QString* error);
    /// UID FETCH of BODY.PEEK[] for `uids` in one command; `take` gets each message's UID and
    /// bytes in the order the server sends them.
    bool fetch(const std::vector<quint32>& uids,
               const std::function<void(quint32, std::string_view)>& take, QString* error);
    /// UID STORE +FLAGS.SILENT of `flag` (a keyword, or \Seen or \Deleted) on `uids`.
    bool addFlag(const std::vector<quint32>& uids, const QString& flag, QString* error);
    /// Whether move() can take messages out of the mailbox without touching the others: the
    /// server has MOVE, or UIDPLUS for the UID EXPUNGE of just those messages.
    bool canMove() const;
    /// Moves `uids` into `mailbox`, made first when it is missing: MOVE where the server has
    /// it, else COPY, \Deleted and UID EXPUNGE of just those UIDs; refused where canMove() is
    /// not so, since a plain EXPUNGE would take the user's own deleted messages too.
    bool move(const std::vector<quint32>& uids, const QString& mailbox, QString* error);

    /// Whether the server has IDLE.
    bool canIdle() const;
    /// IDLE until the server tells of a change, `seconds` pass or `stopRequested` says so;
    /// `changed` says whether the server told of one.
    bool idle(int seconds, const std::function<bool()>& stopRequested, bool* changed,
              QString* error);
    /// Whether the connection is still up: a command that failed may have been refused alone.
    bool isConnected() const;
    /// Ends the session politely; a session that is dropped just closes.
    void logout();

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

}  // namespace Mail
