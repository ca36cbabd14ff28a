/*
 * Looks for a mailbox's password in a fixed order and stops at the first place that has one: the
 * keyring, the netrc file, the command, then the URI itself. The keyring and the netrc file answer
 * with nothing to let the search go on. A configured command ends it either way: its error is
 * returned even when the URI holds a password. A password from the URI comes with a warning, and a
 * search that finds none with an error.
 */
#include "mail/mailpassword.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace Mail {
namespace {

// A password command such as `pass show mail/postsw` may ask for a key's passphrase first.
constexpr int kCommandTimeoutMs = 120 * 1000;

}  // namespace

FoundPassword CommandPassword(const QString& command) {
    FoundPassword found;
    QProcess process;
    // Standard error and input stay those of this program, so that the command can ask for a
    // passphrase at the terminal; only standard output is captured, for the password.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(kCommandTimeoutMs) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // After a timeout the shell is still running; it is killed and waited for before the
        // QProcess goes out of scope.
        process.kill();
        process.waitForFinished();
        found.error = QStringLiteral("mail_password_command gave no password (exit status %1)")
                          .arg(process.exitCode());
        return found;
    }
    const QByteArray output = process.readAllStandardOutput();
    QByteArray line = output.left(output.indexOf('\n'));
    // Output with CRLF line ends still has its CR after the cut at the LF, and it would become
    // part of the password.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    if (line.isEmpty()) {
        found.error = QStringLiteral("mail_password_command gave an empty first line");
        return found;
    }
    // The secret's second field is set here alone; the other places in FindMailPassword() fill in
    // just the text.
    found.secret = {QString::fromUtf8(line), true};
    return found;
}

// Passwords are looked up by this exact text, so a change to its format would leave those already
// kept unfound. Scheme and port are part of it: the same user and host on ports 143 and 993 have
// separate entries.
QString KeyringKey(const ImapAddress& address) {
    return QStringLiteral("%1://%2@%3:%4")
        .arg(address.implicitTls ? QStringLiteral("imaps") : QStringLiteral("imap"), address.user,
             address.host)
        .arg(address.port);
}

std::optional<QString> NetrcPassword(const QString& path, const QString& host,
                                     const QString& user) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Tokens apart by white space; a macdef's body runs to the next empty line.
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(u'\n');
    QStringList tokens;
    bool inMacro = false;
    for (const QString& line : lines) {
        // Words of a macro's body must not reach the tokens, where a "password" among them would
        // be taken for an entry's.
        if (inMacro) {
            inMacro = !line.trimmed().isEmpty();
            continue;
        }
        const QStringList words =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (words[i] == u"macdef") {
                inMacro = true;
                break;
            }
            tokens.append(words[i]);
        }
    }
    std::optional<QString> fallback;
    bool matches = false;
    bool isDefault = false;
    QString login;
    // Values are stepped over together with their keyword, so a password that reads "login" is not
    // taken for one; "default" has no value to step over. With "machine a login x password p
    // default password q", user x at host a gets p, and user y gets q.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        const QString value = i + 1 < tokens.size() ? tokens[i + 1] : QString();
        if (token == u"machine" || token == u"default") {
            matches = token == u"machine" && value.compare(host, Qt::CaseInsensitive) == 0;
            isDefault = token == u"default";
            // A login holds for its own entry; kept on, it would shut out the next entry's
            // password.
            login.clear();
            i += token == u"machine" ? 1 : 0;
        } else if (token == u"login") {
            login = value;
            ++i;
        } else if (token == u"password") {
            // An entry without a login fits every user, and an empty `user` fits every login.
            if ((matches || isDefault) && (login.isEmpty() || user.isEmpty() || login == user)) {
                if (matches) {
                    return value;
                }
                // The default's password is only remembered, so that a fitting machine entry
                // further down still wins; of several defaults the first one stays.
                fallback = fallback.value_or(value);
            }
            ++i;
        }
    }
    return fallback;
}

FoundPassword FindMailPassword(const ImapAddress& address, const PasswordSources& sources) {
    FoundPassword found;
    if (sources.keyring) {
        if (const auto kept = sources.keyring(KeyringKey(address))) {
            found.secret.text = *kept;
            return found;
        }
    }
    if (!sources.netrcPath.isEmpty()) {
        if (const auto netrc = NetrcPassword(sources.netrcPath, address.host, address.user)) {
            found.secret.text = *netrc;
            return found;
        }
    }
    if (!sources.command.isEmpty()) {
        return CommandPassword(sources.command);
    }
    if (!address.password.isEmpty()) {
        found.secret.text = address.password;
        found.warning = QStringLiteral(
            "the password in the mailbox's URI shows in the process list to every user of this "
            "machine; keep it in the keyring (postsw-cli login URI), ~/.netrc or "
            "mail_password_command instead");
        return found;
    }
    found.error =
        QStringLiteral(
            "no password for %1: run postsw-cli login %2, or add it to "
            "~/.netrc or set mail_password_command in postsw.ini")
            .arg(address.user.isEmpty() ? address.host : address.user + u'@' + address.host,
                 address.shown());
    return found;
}

}  // namespace Mail
