// A mailbox name as IMAP wants it on the wire: modified UTF-7 (RFC 3501, 5.1.3), so that a
// name that is not ASCII (Verkäufe) reaches the server as the mail programs' names do.
#pragma once

#include <QByteArray>
#include <QString>

namespace Mail {

/// `name` in modified UTF-7: printable ASCII as it is ("&" as "&-"), every other run of
/// characters as "&", the modified base64 of its UTF-16, "-".
QByteArray ModifiedUtf7(const QString& name);

}  // namespace Mail
