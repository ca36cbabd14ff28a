// Where an IMAP mailbox is: imaps://[USER@]HOST[:PORT]/MAILBOX or imap://..., and the names its
// messages go by in the log.
#pragma once

#include <QString>

#include <optional>

namespace Mail {

struct ImapAddress {
    bool implicitTls = true;  // imaps: TLS from the start; imap: STARTTLS
    QString user;
    QString password;  // from the URI itself, which shows it in the process list
    QString host;
    int port = 993;
    QString mailbox;  // as the user writes it: INBOX, Sales/2026

    /// Whether `location` names an IMAP mailbox at all (its scheme is imap or imaps).
    static bool IsImapUri(const QString& location);
    /// The address in `uri`; nothing, with the reason in `error`, when it is not one.
    static std::optional<ImapAddress> Parse(const QString& uri, QString* error);

    /// The mailbox's URI without the password.
    QString shown() const;
    /// A message's name as RFC 5092 gives it, without the password:
    /// imaps://ann@mail.example/INBOX;UIDVALIDITY=1700000000/;UID=42
    QString messageName(quint32 uidValidity, quint32 uid) const;
};

}  // namespace Mail
