// A throwaway IMAP server for the tests of the mail sources: Debian's Dovecot from a
// configuration of its own in a temporary folder, one passwd-file user whose mail is a Maildir
// (or an mdbox), a certificate made for 127.0.0.1, listening on 127.0.0.1 at free ports, stopped
// by its PID. It may take OAuth 2 bearer tokens too: an oauth2 passdb checks them itself, as JWTs
// signed with a key of the server's own.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace TestSupport {

class DovecotServer {
public:
    enum class Storage {
        Maildir,  // keywords in the file names: setting one renames the message's file
        Mdbox,    // many messages a file, their flags and keywords in the index alone
    };
    struct Options {
        bool tls = true;       // false: no TLS at all, so that STARTTLS is not offered
        bool keywords = true;  // false: the user may not set keywords (no \* in PERMANENTFLAGS)
        /// The SASL mechanisms that take a bearer token ("oauthbearer", "xoauth2"), each token
        /// checked by the server; none: passwords alone.
        QStringList tokenMechanisms{};
        bool passwords = true;  // false: no password at all, so that the server says LOGINDISABLED
        // Capabilities the server leaves out of what it offers ("MOVE", "UIDPLUS"), as an older
        // or a smaller server would; it still takes their commands.
        QStringList withheld{};
        // Keeps every session's commands for clientCommands().
        bool rawlog = false;
        // Above 0: the longest keyword the server takes, so that it refuses a longer one in a
        // STORE though PERMANENTFLAGS offers \*, as a server with a small limit does.
        int maxKeywordLength = 0;
        Storage storage = Storage::Maildir;
    };

    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    /// Writes the configuration and starts the server; on failure `error` says why.
    bool start(QString* error, Options options);
    bool start(QString* error) { return start(error, {}); }
    void stop();
    /// Ends the server and every session at once, as a crash or a power cut would: SIGKILL to
    /// all its processes, with no BYE to a client.
    void kill();
    /// Starts the server again with the same folder, ports and mail.
    bool restart(QString* error);

    static QString user() { return QStringLiteral("ann"); }
    /// A password that must be quoted on the wire, and may stand in a netrc file.
    static QString password() { return QStringLiteral("s3cr\"et\\pw"); }
    /// A bearer token for user(), valid for an hour: one the server takes, or for `forged` one
    /// signed with another key, which it refuses.
    QByteArray bearerToken(bool forged = false) const;
    int imapsPort() const { return imapsPort_; }
    int imapPort() const { return imapPort_; }
    /// The server's certificate, which no system authority signed.
    QString caFile() const;
    /// Its key, for a test's own server that must pass the same checks.
    QString keyFile() const { return path(QStringLiteral("key.pem")); }
    /// imaps://ann@127.0.0.1:PORT/MAILBOX (or imap:// on the STARTTLS port), without a password.
    QString uri(const QString& mailbox, bool imaps = true) const;

    /// Fills INBOX with `count` messages at once, `message(i)` the i-th, far faster than
    /// delivering each: a Maildir gets their files, which the server takes in at its next look;
    /// an mdbox imports them from such a Maildir in one doveadm command.
    bool fill(int count, const std::function<QByteArray(int)>& message, QString* error);

    bool createMailbox(const QString& mailbox, QString* error);
    /// Saves `message` into `mailbox` as a delivery would.
    bool deliver(const QString& mailbox, const QByteArray& message, QString* error);
    /// doveadm's fetch of `fields` (e.g. "uid flags") of every message of `mailbox`, one line
    /// per message, or "<error: ...>".
    QString fetch(const QString& mailbox, const QString& fields) const;
    /// Takes `flags` (e.g. "$PostSWPosted \\Seen") off every message of `mailbox`.
    bool removeFlags(const QString& mailbox, const QString& flags, QString* error);
    /// Adds `flag` (e.g. "\\Deleted") to the message `uid` of `mailbox`, as the user's own mail
    /// program would.
    bool addFlag(const QString& mailbox, quint32 uid, const QString& flag, QString* error);
    /// Every command that clients sent after their login, in the order of the sessions, with the
    /// rawlog option.
    QString clientCommands() const;
    /// Gives `mailbox` a new UIDVALIDITY, as a server that rebuilt it would.
    bool changeUidValidity(const QString& mailbox, quint32 uidValidity, QString* error);
    /// The server's whole log, and its last lines for a failure's message.
    QString log() const;
    QString logTail() const;

private:
    bool writeConfig(QString* error) const;
    bool writeTokenCheck(QString* error);
    bool runDoveadm(const QStringList& args, QString* output, const QByteArray& input = {}) const;
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString rawlogFolder() const {
        return path(QStringLiteral("home/")) + user() + QStringLiteral("/rawlog");
    }

    QTemporaryDir dir_;
    Options options_;
    QByteArray tokenKey_;
    QProcess process_;
    int imapsPort_ = 0;
    int imapPort_ = 0;
};

}  // namespace TestSupport
