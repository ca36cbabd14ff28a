// A mailbox's secret, and whether it may be offered as an OAuth 2 bearer token as well as a
// password.
#pragma once

#include <QString>

namespace Mail {

struct MailSecret {
    QString text;
    /// Only the line of mail_password_command may be a token: a password kept in the keyring,
    /// ~/.netrc or the URI is the user's password and is never sent as anything else.
    bool mayBeBearerToken = false;
};

}  // namespace Mail
