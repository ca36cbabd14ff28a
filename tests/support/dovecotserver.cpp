#include "support/dovecotserver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include "support/pgtools.h"

namespace TestSupport {
namespace {

// Finding a free port and binding it are separate steps, so another process can take the port in
// between. start() then tries again with new ports, up to this number of attempts.
const int kPortTries = 5;

// What Dovecot 2.3 offers after the login; the withheld options take from it.
const char kCapabilities[] =
    "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT SORT=DISPLAY THREAD=REFERENCES "
    "THREAD=REFS THREAD=ORDEREDSUBJECT MULTIAPPEND URL-PARTIAL CATENATE UNSELECT CHILDREN "
    "NAMESPACE UIDPLUS LIST-EXTENDED I18NLEVEL=1 CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES "
    "WITHIN CONTEXT=SEARCH LIST-STATUS BINARY MOVE SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW "
    "STATUS=SIZE SAVEDATE LITERAL+ NOTIFY";

// Dovecot runs no login or mail process as root. Run as root (as CI is), its own users take
// those jobs and the mail belongs to nobody; otherwise everything runs as this user.
struct Accounts {
    // writeConfig() also uses this name for the internal group.
    QString internalUser;
    QString loginUser;
    uid_t mailUid;
    gid_t mailGid;
};

// The configuration and both chown calls take their user from here, so the owner of the mail files
// and the user of the mail processes agree.
Accounts AccountsToRunAs() {
    if (geteuid() != 0) {
        // A user ID without an account entry gives null here, which becomes an empty name.
        const passwd* me = getpwuid(geteuid());
        const QString name = QString::fromLocal8Bit(me ? me->pw_name : "");
        return {name, name, geteuid(), getegid()};
    }
    const passwd* nobody = getpwnam("nobody");
    return {QStringLiteral("dovecot"), QStringLiteral("dovenull"), nobody ? nobody->pw_uid : 65534,
            nobody ? nobody->pw_gid : 65534};
}

// On success `output` holds the trimmed standard output; on failure it holds the reason instead.
// Callers can therefore pass their `error` straight in, but must judge by the return value, since
// text may be there after a success too.
bool RunTool(const QString& program, const QStringList& args, QString* output,
             const QByteArray& input = {}) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        *output = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return false;
    }
    process.write(input);
    // Closing the channel gives the tool its end of input; one that reads a message from standard
    // input would otherwise go on waiting.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Error output is added to the text of a failure and dropped after a success, so a mere
    // warning does not mix with the result.
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *output = QStringLiteral("%1 failed: %2 %3").arg(program, *output, err);
        return false;
    }
    return true;
}

// mkpath() also succeeds for a folder that exists, so fill() can call this on the Maildir that
// start() has made.
bool MakeMaildir(const QString& folder) {
    return QDir().mkpath(folder + QStringLiteral("/cur")) &&
           QDir().mkpath(folder + QStringLiteral("/new")) &&
           QDir().mkpath(folder + QStringLiteral("/tmp"));
}

// The form that a JSON Web Token needs: the URL alphabet without padding. A 32-byte signature
// gives 43 characters, not 44 with a closing "=".
QByteArray Base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Tests just the TCP connection, for up to 200 ms, and reads no greeting.
bool Answers(int port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return socket.waitForConnected(200);
}

}  // namespace

DovecotServer::DovecotServer() : dir_(QDir::tempPath() + QStringLiteral("/postsw-imap-XXXXXX")) {}

// The body runs before the members are destroyed, so the server is stopped while its process
// object and folder still exist.
DovecotServer::~DovecotServer() {
    stop();
}

// The certificate is self-signed, so the server's certificate is also the authority that a client
// has to trust.
QString DovecotServer::caFile() const {
    return path(QStringLiteral("cert.pem"));
}

// The ports are those of the last start(), so a URI made earlier does not hold after it. `mailbox`
// goes in as given, without percent-encoding, and is filled in last so that a percent sign in it
// is not taken for a placeholder.
QString DovecotServer::uri(const QString& mailbox, bool imaps) const {
    return QStringLiteral("%1://%2@127.0.0.1:%3/%4")
        .arg(imaps ? QStringLiteral("imaps") : QStringLiteral("imap"), user())
        .arg(imaps ? imapsPort_ : imapPort_)
        .arg(mailbox);
}

// Builds the text from options_ and the two ports, which must be set before. start() calls it
// again for each attempt, because the ports are part of the text.
bool DovecotServer::writeConfig(QString* error) const {
    const Accounts accounts = AccountsToRunAs();
    QString tls = QStringLiteral("ssl = no\n");
    if (options_.tls) {
        // The "<" makes Dovecot take the value from the named file rather than use the path
        // itself.
        tls = QStringLiteral("ssl = yes\nssl_cert = <%1\nssl_key = <%2\n").arg(caFile(), keyFile());
    }
    QString acl;
    if (!options_.keywords) {
        // Every right but "w": flags other than \Seen and \Deleted, keywords among them.
        acl = QStringLiteral("mail_plugins = acl\nplugin {\n  acl = vfile:%1\n}\n")
                  .arg(path(QStringLiteral("global-acl")));
        QFile rights(path(QStringLiteral("global-acl")));
        if (!rights.open(QIODevice::WriteOnly) || rights.write("* owner lrstipekxa\n") < 0) {
            *error = QStringLiteral("cannot write the ACL file");
            return false;
        }
    }
    // Tokens go to the oauth2 passdb alone, and passwords to the passwd-file alone, so that a
    // token sent as a password is refused as a real server refuses it; "none" is the lookup of
    // a user without a login (doveadm's).
    QStringList mechanisms = options_.tokenMechanisms;
    // This list is what the server offers at login. With neither passwords nor token mechanisms
    // chosen it stays empty.
    if (options_.passwords) {
        mechanisms << QStringLiteral("plain") << QStringLiteral("login");
    }
    // A refused login is answered at once (no failure delay, and no penalty from anvil below),
    // however many came before from the tests' address.
    QString auth = QStringLiteral(
                       "auth_mechanisms = %1\nauth_failure_delay = 0\n"
                       "passdb {\n  driver = passwd-file\n  mechanisms = none plain login\n"
                       "  args = scheme=PLAIN username_format=%u %2\n}\n")
                       .arg(mechanisms.join(u' '), path(QStringLiteral("passwd")));
    if (!options_.tokenMechanisms.isEmpty()) {
        auth += QStringLiteral("passdb {\n  driver = oauth2\n  mechanisms = %1\n  args = %2\n}\n")
                    .arg(options_.tokenMechanisms.join(u' '), path(QStringLiteral("oauth2.conf")));
    }
    QString extra;
    if (!options_.withheld.isEmpty()) {
        // The login process offers the same, so that no client sees them before the login
        // either.
        QStringList offered = QString::fromLatin1(kCapabilities).split(u' ');
        // Names are compared whole: withholding SORT leaves SORT=DISPLAY in the list, so related
        // capabilities have to be named one by one.
        for (const QString& capability : options_.withheld) {
            offered.removeAll(capability);
        }
        // The setting replaces Dovecot's own list instead of subtracting from it, which is why the
        // full list is kept above.
        extra += QStringLiteral("imap_capability = %1\n").arg(offered.join(u' '));
    }
    // Zero or less leaves the server's own limit in force.
    if (options_.maxKeywordLength > 0) {
        extra += QStringLiteral("mail_max_keyword_length = %1\n").arg(options_.maxKeywordLength);
    }
    if (options_.rawlog) {
        extra += QStringLiteral("protocol imap {\n  rawlog_dir = %1\n}\n").arg(rawlogFolder());
    }
    // The first arg() call fills its ten places in one pass, so inserted text is not searched for
    // placeholders again. The imaps listener gets a free port even without TLS, as it would
    // otherwise take its default, 993, which may be in use or closed to this user.
    const QString config =
        QStringLiteral(
            "base_dir = %1\nstate_dir = %2\nlog_path = %3\nprotocols = imap\n"
            "listen = 127.0.0.1\n%4%9"
            "disable_plaintext_auth = %5\ndefault_internal_user = %6\n"
            "default_internal_group = %6\ndefault_login_user = %7\n"
            "mail_location = %10\n%8")
            .arg(path(QStringLiteral("run")), path(QStringLiteral("state")),
                 path(QStringLiteral("dovecot.log")), tls,
                 options_.tls ? QStringLiteral("yes") : QStringLiteral("no"), accounts.internalUser,
                 accounts.loginUser, acl, auth,
                 options_.storage == Storage::Maildir ? QStringLiteral("maildir:~/Maildir")
                                                      : QStringLiteral("mdbox:~/mdbox")) +
        QStringLiteral(
            "userdb {\n  driver = static\n  args = uid=%1 gid=%2 home=%3/%u\n}\n"
            "service imap-login {\n  chroot =\n  inet_listener imap {\n    port = %4\n  }\n"
            "  inet_listener imaps {\n    port = %5\n    ssl = %6\n  }\n}\n"
            "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  "
            "}\n}\n")
            .arg(accounts.mailUid)
            .arg(accounts.mailGid)
            .arg(path(QStringLiteral("home")))
            .arg(imapPort_)
            .arg(options_.tls ? imapsPort_ : FreeLoopbackPort())
            .arg(options_.tls ? QStringLiteral("yes") : QStringLiteral("no"));
    QFile file(path(QStringLiteral("dovecot.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write((config + extra).toUtf8()) < 0) {
        *error = QStringLiteral("cannot write the configuration: %1").arg(file.errorString());
        return false;
    }
    return true;
}

// Builds header.claims.signature with HMAC-SHA256 and an expiry one hour ahead. The "sub" claim
// carries the user name because the token check reads the name from there. The key comes from
// writeTokenCheck(), so start() with a token mechanism has to come first.
QByteArray DovecotServer::bearerToken(bool forged) const {
    const QByteArray header = Base64Url(R"({"typ":"JWT","alg":"HS256"})");
    const QByteArray claims =
        Base64Url(QJsonDocument(QJsonObject{{QStringLiteral("sub"), user()},
                                            {QStringLiteral("exp"),
                                             QDateTime::currentSecsSinceEpoch() + 3600}})
                      .toJson(QJsonDocument::Compact));
    // A forged token differs in its key alone: form, user and expiry are right, so a refusal must
    // come from the signature.
    const QByteArray key = forged ? QByteArray(tokenKey_.size(), 'x') : tokenKey_;
    const QByteArray signature =
        QMessageAuthenticationCode::hash(header + '.' + claims, key, QCryptographicHash::Sha256);
    return header + '.' + claims + '.' + Base64Url(signature);
}

// The oauth2 passdb checks each token itself against the key in its dictionary, at
// shared/<azp>/<alg>/<kid> with "default" for an azp and a kid the token does not name.
bool DovecotServer::writeTokenCheck(QString* error) {
    // The raw 32 bytes stay in tokenKey_ for signing, while the key file gets them in Base64. A
    // new start() makes a new key, and tokens signed with the old one no longer match.
    tokenKey_.resize(32);
    QRandomGenerator::system()->generate(tokenKey_.begin(), tokenKey_.end());
    // The closing slash matters, because this text is joined directly with the rest of the key's
    // path, here and as the prefix in the settings.
    const QString keys = path(QStringLiteral("oauth2-keys/"));
    QFile key(keys + QStringLiteral("default/HS256/default"));
    QFile settings(path(QStringLiteral("oauth2.conf")));
    // The order counts: the folder must exist before the key file in it can be opened, and the
    // chain stops at the first failure.
    if (!QDir().mkpath(keys + QStringLiteral("default/HS256")) || !key.open(QIODevice::WriteOnly) ||
        key.write(tokenKey_.toBase64()) < 0 || !settings.open(QIODevice::WriteOnly) ||
        settings.write(QStringLiteral("introspection_mode = local\n"
                                      "local_validation_key_dict = fs:posix:prefix=%1\n"
                                      "username_attribute = sub\nusername_format = %u\n")
                           .arg(keys)
                           .toUtf8()) < 0) {
        *error = QStringLiteral("cannot write the token check's files");
        return false;
    }
    return true;
}

// On failure `error` has the reason. Files already written stay in the folder.
bool DovecotServer::start(QString* error, Options options) {
    options_ = options;
    if (!dir_.isValid()) {
        *error = QStringLiteral("cannot make a temporary folder: %1").arg(dir_.errorString());
        return false;
    }
    if (!options_.tokenMechanisms.isEmpty() && !writeTokenCheck(error)) {
        return false;
    }
    const Accounts accounts = AccountsToRunAs();
    QString output;
    QFile passwd(path(QStringLiteral("passwd")));
    // The mail sits in home/<user>, the same path that the static userdb builds from its "home"
    // argument. That userdb also supplies the user and group IDs, so the password line leaves its
    // remaining fields empty.
    const QString home = path(QStringLiteral("home/")) + user();
    // The folders are made before chown runs over "home", so that it reaches them. An mdbox store
    // needs just the home folder here. For a user other than root, chown sets the IDs the files
    // already have.
    if (!passwd.open(QIODevice::WriteOnly) ||
        passwd.write((user() + QStringLiteral(":{PLAIN}") + password() + QStringLiteral("::::::\n"))
                         .toUtf8()) < 0 ||
        !(options.storage == Storage::Maildir ? MakeMaildir(home + QStringLiteral("/Maildir"))
                                              : QDir().mkpath(home)) ||
        (options.rawlog && !QDir().mkpath(rawlogFolder())) ||
        !QDir().mkpath(path(QStringLiteral("state"))) ||
        // The server's own users must reach the folder and the user's mail.
        !QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther |
                                                QFile::ReadGroup | QFile::ExeGroup) ||
        !RunTool(QStringLiteral("chown"),
                 {QStringLiteral("-R"),
                  QStringLiteral("%1:%2").arg(accounts.mailUid).arg(accounts.mailGid),
                  path(QStringLiteral("home"))},
                 &output)) {
        *error = QStringLiteral("cannot make the server's folders: %1").arg(output);
        return false;
    }
    // Closing writes out the buffered line, which must be on disk before the server looks up a
    // login.
    passwd.close();
    // The key has no passphrase, so the server can start unattended. The alternative name holds
    // the IP address because uri() names the host that way, and clients check the certificate
    // against it.
    if (options.tls &&
        !RunTool(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                  keyFile(), QStringLiteral("-out"), caFile(), QStringLiteral("-days"),
                  QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                  QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
                 &output)) {
        *error = output;
        return false;
    }
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        imapPort_ = FreeLoopbackPort();
        imapsPort_ = FreeLoopbackPort();
        if (!writeConfig(error)) {
            return false;
        }
        if (restart(error)) {
            return true;
        }
        // New ports help only against a port clash. Another failure, such as a bad setting, would
        // come back unchanged, so it ends the attempts with the reason from restart().
        if (!logTail().contains(QStringLiteral("Address already in use"))) {
            return false;
        }
    }
    return false;
}

// Uses the configuration as it stands and writes nothing new, so the ports and the mail remain as
// they were. The server must not be running when this is called.
bool DovecotServer::restart(QString* error) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, whose id is the master's PID, so that stop() ends the
    // server's every process, even one that outlives its master. A test killed by a timeout or
    // a crash never comes to stop(): the master gets SIGTERM when the thread that started it
    // ends, and stops its children. A test that ended before the prctl would never stop it.
    const pid_t test = ::getpid();
    // This runs in the child between fork and exec, so the test's PID is taken beforehand. A
    // parent with another PID means that the test ended before the death signal was set. _exit()
    // leaves without running the exit handlers copied from the test.
    process_.setChildProcessModifier([test] {
        ::setsid();
#ifdef __linux__
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != test) {
            ::_exit(127);
        }
#else
        Q_UNUSED(test);
#endif
    });
    process_.start(QStringLiteral("dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"),
                                               path(QStringLiteral("dovecot.conf"))});
    if (!process_.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start dovecot: %1").arg(process_.errorString());
        return false;
    }
    // A started process is not yet a listening one, so the ports are polled: up to 100 rounds with
    // 50 ms of sleep, about five seconds plus the time of the connection attempts.
    for (int wait = 0; wait < 100; ++wait) {
        if (process_.state() != QProcess::Running) {
            break;
        }
        if (Answers(imapPort_) && (!options_.tls || Answers(imapsPort_))) {
            return true;
        }
        QThread::msleep(50);
    }
    *error = QStringLiteral("dovecot did not start: %1\n%2")
                 .arg(QString::fromUtf8(process_.readAll()), logTail());
    // Clears away a master that runs but does not answer, so that process_ is free for the next
    // attempt.
    stop();
    return false;
}

// Does nothing when no server runs, so repeated calls and the destructor's call do no harm. The
// master gets ten seconds to end in order before it is killed.
void DovecotServer::stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // Read before the waits, since processId() is 0 once the process has ended, and a group of 0
    // would send the signal to the test's own process group.
    const auto group = pid_t(process_.processId());
    process_.terminate();  // SIGTERM to the master, which stops its children
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // A mail process that still serves a client would go on without its master.
    ::kill(-group, SIGKILL);
}

// Ends the whole group at once with no chance to close connections or finish writes, unlike
// stop(). The "::" is needed in the call because this method hides the system's kill().
void DovecotServer::kill() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(-pid_t(process_.processId()), SIGKILL);
    // The wait collects the master, so that state() reports it as not running and restart() can
    // use process_ again.
    process_.waitForFinished(10000);
}

// Naming the configuration file points doveadm at this server's mail rather than at an
// installation on the host.
bool DovecotServer::runDoveadm(const QStringList& args, QString* output,
                               const QByteArray& input) const {
    return RunTool(QStringLiteral("doveadm"),
                   QStringList{QStringLiteral("-c"), path(QStringLiteral("dovecot.conf"))} + args,
                   output, input);
}

// Writes many messages as plain files, which spares a doveadm run for each. A Maildir store takes
// them directly in its inbox; for mdbox they go to a separate Maildir that one import then reads.
bool DovecotServer::fill(int count, const std::function<QByteArray(int)>& message, QString* error) {
    const bool maildir = options_.storage == Storage::Maildir;
    const QString folder = maildir
                               ? path(QStringLiteral("home/")) + user() + QStringLiteral("/Maildir")
                               : path(QStringLiteral("home/")) + user() + QStringLiteral("/import");
    if (!MakeMaildir(folder)) {
        *error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // The leading number and the index both rise with `i`, so the names differ: message 2
        // becomes 1700000002.M2.fill.
        QFile file(folder + QStringLiteral("/new/%1.M%2.fill").arg(1700000000 + i).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(message(i)) < 0) {
            *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    // Files written by root would belong to root, and the mail processes run as another user.
    const Accounts accounts = AccountsToRunAs();
    if (!RunTool(QStringLiteral("chown"),
                 {QStringLiteral("-R"),
                  QStringLiteral("%1:%2").arg(accounts.mailUid).arg(accounts.mailGid), folder},
                 error)) {
        return false;
    }
    if (maildir) {
        return true;
    }
    QString output;
    const bool imported =
        runDoveadm({QStringLiteral("import"), QStringLiteral("-u"), user(),
                    QStringLiteral("maildir:") + folder, QString(), QStringLiteral("all")},
                   &output);
    // Removed whether or not the import worked, so that a later fill() does not import these
    // messages again.
    QDir(folder).removeRecursively();
    if (!imported) {
        *error = output;
    }
    return imported;
}

// As in the other calls that pass `error` on to doveadm, it also receives the tool's output after
// a success.
bool DovecotServer::createMailbox(const QString& mailbox, QString* error) {
    return runDoveadm({QStringLiteral("mailbox"), QStringLiteral("create"), QStringLiteral("-u"),
                       user(), mailbox},
                      error);
}

// The message travels over standard input, so its bytes need no quoting and no temporary file.
bool DovecotServer::deliver(const QString& mailbox, const QByteArray& message, QString* error) {
    return runDoveadm(
        {QStringLiteral("save"), QStringLiteral("-u"), user(), QStringLiteral("-m"), mailbox},
        error, message);
}

// A failure comes back as text in angle brackets, so a test that compares the result shows the
// reason in its own message.
QString DovecotServer::fetch(const QString& mailbox, const QString& fields) const {
    QString output;
    if (!runDoveadm({QStringLiteral("-f"), QStringLiteral("flow"), QStringLiteral("fetch"),
                     QStringLiteral("-u"), user(), fields, QStringLiteral("mailbox"), mailbox},
                    &output)) {
        return QStringLiteral("<error: %1>").arg(output);
    }
    return output;
}

// Takes the flags from all messages of the mailbox, whereas addFlag() changes the single message
// with the given UID.
bool DovecotServer::removeFlags(const QString& mailbox, const QString& flags, QString* error) {
    return runDoveadm({QStringLiteral("flags"), QStringLiteral("remove"), QStringLiteral("-u"),
                       user(), flags, QStringLiteral("mailbox"), mailbox, QStringLiteral("all")},
                      error);
}

bool DovecotServer::addFlag(const QString& mailbox, quint32 uid, const QString& flag,
                            QString* error) {
    return runDoveadm(
        {QStringLiteral("flags"), QStringLiteral("add"), QStringLiteral("-u"), user(), flag,
         QStringLiteral("mailbox"), mailbox, QStringLiteral("uid"), QString::number(uid)},
        error);
}

// Joins the "*.in" logs, which hold what clients sent, in order of file name. Without the rawlog
// option there are none and the result is empty; a log that cannot be opened is skipped.
QString DovecotServer::clientCommands() const {
    QDir folder(rawlogFolder());
    QString commands;
    for (const QString& name :
         folder.entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name)) {
        QFile log(folder.filePath(name));
        if (log.open(QIODevice::ReadOnly)) {
            commands += QString::fromUtf8(log.readAll());
        }
    }
    return commands;
}

// In IMAP a new UIDVALIDITY makes the UIDs that a client remembers void, so this lets a test play
// a mailbox that was rebuilt.
bool DovecotServer::changeUidValidity(const QString& mailbox, quint32 uidValidity, QString* error) {
    return runDoveadm(
        {QStringLiteral("mailbox"), QStringLiteral("update"), QStringLiteral("-u"), user(),
         QStringLiteral("--uid-validity"), QString::number(uidValidity), mailbox},
        error);
}

QString DovecotServer::log() const {
    QFile log(path(QStringLiteral("dovecot.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll())
                                         : QStringLiteral("<no log>");
}

// The last 3000 characters, or the whole log if it is shorter, keep failure messages readable.
// start() also looks here for the port clash.
QString DovecotServer::logTail() const {
    return log().right(3000);
}

}  // namespace TestSupport
