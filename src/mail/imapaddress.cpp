/*
 * Takes an IMAP URI apart into its fields and builds the password-free URI from them again. Parse
 * reads every field first and judges the whole afterwards; shown writes the same form back, and
 * messageName extends it for a single message.
 */
#include "mail/imapaddress.h"

#include <QUrl>

namespace Mail {
namespace {

constexpr int kImapsPort = 993;
constexpr int kImapPort = 143;

QString Encoded(const QString& part, const char* keep = "") {
    return QString::fromLatin1(QUrl::toPercentEncoding(part, keep));
}

}  // namespace

bool ImapAddress::IsImapUri(const QString& location) {
    return location.startsWith(QLatin1String("imaps://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("imap://"), Qt::CaseInsensitive);
}

std::optional<ImapAddress> ImapAddress::Parse(const QString& uri, QString* error) {
    const QUrl url(uri, QUrl::StrictMode);
    ImapAddress address;
    // Any other scheme gives false here, and IsImapUri below turns away those that are not imap.
    address.implicitTls = url.scheme().compare(QLatin1String("imaps"), Qt::CaseInsensitive) == 0;
    address.user = url.userName(QUrl::FullyDecoded);
    address.password = url.password(QUrl::FullyDecoded);
    address.host = url.host(QUrl::FullyDecoded);
    address.port = url.port(address.implicitTls ? kImapsPort : kImapPort);
    // Drops the slash after the host only: "/Sales/2026" becomes "Sales/2026".
    address.mailbox = url.path(QUrl::FullyDecoded).mid(1);
    if (!url.isValid() || !IsImapUri(uri) || address.host.isEmpty() || address.mailbox.isEmpty() ||
        url.hasQuery() || url.hasFragment()) {
        *error = QStringLiteral("not a mailbox: %1 (write imaps://USER@HOST[:PORT]/MAILBOX)")
                     .arg(url.toDisplayString(QUrl::RemovePassword));
        return std::nullopt;
    }
    return address;
}

QString ImapAddress::shown() const {
    const int standard = implicitTls ? kImapsPort : kImapPort;
    QString text = implicitTls ? QStringLiteral("imaps://") : QStringLiteral("imap://");
    if (!user.isEmpty()) {
        text += Encoded(user) + u'@';
    }
    // An IPv6 address needs brackets, or its colons would run into the port's.
    text += host.contains(u':') ? u'[' + host + u']' : host;
    if (port != standard) {
        text += u':' + QString::number(port);
    }
    // The slash is kept so that nested mailboxes stay readable.
    return text + u'/' + Encoded(mailbox, "/");
}

QString ImapAddress::messageName(quint32 uidValidity, quint32 uid) const {
    return QStringLiteral("%1;UIDVALIDITY=%2/;UID=%3").arg(shown()).arg(uidValidity).arg(uid);
}

}  // namespace Mail
