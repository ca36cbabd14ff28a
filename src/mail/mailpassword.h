// Where the password of a mailbox comes from, never the command line: the desktop's keyring,
// ~/.netrc, the command of mail_password_command, and last the URI itself. The password is
// never shown; the URI is shown without it. The command's line may be an OAuth 2 bearer token
// instead of a password (see ImapSession::login).
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "mail/imapaddress.h"
#include "mail/mailsecret.h"

namespace Mail {

struct PasswordSources {
    /// The keyring's password for a key; nothing where there is none or no keyring answers.
    std::function<std::optional<QString>(const QString& key)> keyring;
    QString netrcPath;  // the file named by NETRC, else ~/.netrc
    QString command;    // mail_password_command; empty: none
};

struct FoundPassword {
    MailSecret secret;
    QString warning;  // for the user on stderr: a password in the URI
    QString error;    // no password anywhere, or the command failed
};

/// The first line of `command`'s output, which may be a bearer token as well as a password.
FoundPassword CommandPassword(const QString& command);

/// The password of `address`'s user from the first of `sources` that has one.
FoundPassword FindMailPassword(const ImapAddress& address, const PasswordSources& sources);

/// The key under which the keyring keeps the password of `address`'s user at its server:
/// "imaps://ann@mail.example:993".
QString KeyringKey(const ImapAddress& address);

/// The password for `user` at `host` in the netrc file at `path` (machine, then default);
/// nothing when the file or an entry is missing.
std::optional<QString> NetrcPassword(const QString& path, const QString& host, const QString& user);

}  // namespace Mail
