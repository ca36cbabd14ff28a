/*
 * Speaks IMAP to one server: libetpan forms the commands and parses the answers, while a
 * QSslSocket carries the bytes and does TLS, the two joined by the calls in kSocketDriver. The
 * order is connect, login, open, and then searching, fetching, flagging, moving or idling. Private
 * holds what these steps share: the socket, the libetpan session, the delimiter that open learns
 * and move reuses, and whether the login was refused. Its check words a failed command and aborts
 * the socket once answers can no longer be followed, after which StreamWrite turns later commands
 * away.
 */
#include "mail/imapsession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mail/imaptoken_p.h"
#include "mail/mailboxname.h"

namespace Mail {
namespace {

// How long any one read or write may wait for the server before the connection counts as lost.
constexpr int kNetworkTimeoutMs = 60 * 1000;

// libetpan's own stream reads and writes through these calls; the socket does TLS.
QSslSocket* SocketOf(mailstream_low* low) {
    return static_cast<QSslSocket*>(low->data);
}

// libetpan reads only while it waits for more of an answer, so a connection that closed is an
// error, never an end: told of no bytes in the middle of a literal, it would ask again for ever.
ssize_t StreamRead(mailstream_low* low, void* buffer, size_t count) {
    QSslSocket* socket = SocketOf(low);
    // Waits only when nothing has arrived yet. The second look at bytesAvailable catches bytes
    // that came although the wait failed, as when a server sends its last words and closes.
    if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(kNetworkTimeoutMs) &&
        socket->bytesAvailable() == 0) {
        return -1;
    }
    return ssize_t(socket->read(static_cast<char*>(buffer), qint64(count)));
}

ssize_t StreamWrite(mailstream_low* low, const void* buffer, size_t count) {
    QSslSocket* socket = SocketOf(low);
    // A connection given up for lost takes no more commands.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        return -1;
    }
    if (socket->write(static_cast<const char*>(buffer), qint64(count)) != qint64(count)) {
        return -1;
    }
    // The write above may only have queued the bytes. They are pushed out here, because libetpan
    // goes on to wait for an answer that a half-sent command would never get.
    while (socket->bytesToWrite() > 0) {
        if (!socket->waitForBytesWritten(kNetworkTimeoutMs)) {
            return -1;
        }
    }
    return ssize_t(count);
}

int StreamClose(mailstream_low* low) {
    SocketOf(low)->abort();
    return 0;
}

int StreamFd(mailstream_low* low) {
    return int(SocketOf(low)->socketDescriptor());
}

void StreamFree(mailstream_low* low) {
    std::free(low);  // the socket belongs to the session
}

void StreamCancel(mailstream_low* low) {
    SocketOf(low)->abort();
}

struct mailstream_cancel* StreamNoCancel(mailstream_low*) {
    return nullptr;
}

// The entries are matched by position, so their order must follow mailstream_low_driver. The null
// ones are calls this session has no use for: idle waits on the socket itself.
mailstream_low_driver kSocketDriver = {
    StreamRead,     StreamWrite, StreamClose, StreamFd, StreamFree, StreamCancel,
    StreamNoCancel, nullptr,     nullptr,     nullptr,  nullptr,
};

QString TextOf(const char* text) {
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// A UID set of the fewest ranges.
mailimap_set* SetOf(const std::vector<quint32>& uids) {
    // UIDs 3, 4, 5, 9 become 3:5,9. Ascending input gives the fewest ranges; other orders name the
    // same messages in more of them. The caller frees the set and must not ask for an empty one,
    // which IMAP cannot express.
    mailimap_set* set = mailimap_set_new_empty();
    for (size_t i = 0; i < uids.size();) {
        size_t last = i;
        while (last + 1 < uids.size() && uids[last + 1] == uids[last] + 1) {
            ++last;
        }
        mailimap_set_add_interval(set, uids[i], uids[last]);
        i = last + 1;
    }
    return set;
}

mailimap_flag* FlagOf(const QString& flag) {
    if (flag.compare(QLatin1String("\\Seen"), Qt::CaseInsensitive) == 0) {
        return mailimap_flag_new_seen();
    }
    if (flag.compare(QLatin1String("\\Deleted"), Qt::CaseInsensitive) == 0) {
        return mailimap_flag_new_deleted();
    }
    // The flag takes over the string and releases it with free, hence strdup.
    return mailimap_flag_new_flag_keyword(strdup(flag.toUtf8().constData()));
}

}  // namespace

struct ImapSession::Private {
    QSslSocket socket;
    mailimap* imap = nullptr;
    QString host;
    int port = 0;
    bool loginRefused = false;
    char delimiter = '/';  // the server's between a mailbox and the one it is in

    // A name as the user writes it, "Sales/2026", as this server spells it on the wire.
    QByteArray onTheWire(const QString& mailbox) const {
        // With the delimiter "." the name "Sales/2026" goes out as "Sales.2026". This is right
        // only after learnDelimiter has run, which open sees to.
        QString name = mailbox;
        name.replace(u'/', QLatin1Char(delimiter));
        return ModifiedUtf7(name);
    }

    // LIST with two empty names asks for the delimiter alone. When the command fails, lists
    // nothing or reports no delimiter, the present one stays, "/" at first; the failure is not
    // passed on.
    void learnDelimiter() {
        clist* list = nullptr;
        if (mailimap_list(imap, "", "", &list) != MAILIMAP_NO_ERROR) {
            return;
        }
        if (clist_begin(list)) {
            const auto* found =
                static_cast<const mailimap_mailbox_list*>(clist_content(clist_begin(list)));
            if (found->mb_delimiter != 0) {
                delimiter = found->mb_delimiter;
            }
        }
        mailimap_list_result_free(list);
    }

    // Runs before the members are destroyed, so the socket still exists while libetpan closes the
    // stream that points to it.
    ~Private() {
        if (imap) {
            mailimap_free(imap);  // closes and frees the stream
        }
    }

    // Why the last command failed: libetpan's code and, where the server answered, its words.
    QString reason(int code) const {
        // Call this before the next command, since imap_response holds the words of the latest
        // answer only.
        QString reason;
        if (code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_CONNECTION_REFUSED) {
            reason = socket.errorString();
            // A socket that has recorded no error of its own reports UnknownSocketError, whose
            // text would tell the user nothing.
            if (reason.isEmpty() || socket.error() == QAbstractSocket::UnknownSocketError) {
                reason = QStringLiteral("the connection was lost");
            }
        } else if (code == MAILIMAP_ERROR_PARSE) {
            reason = QStringLiteral("the server's answer could not be read");
        } else {
            reason = TextOf(imap ? imap->imap_response : nullptr);
            if (reason.isEmpty()) {
                reason = QStringLiteral("the server refused it");
            }
        }
        return reason;
    }

    QString failure(const QString& what, int code) const {
        return QStringLiteral("%1 on %2 failed: %3").arg(what, host, reason(code));
    }

    bool logIn(const QString& user, const MailSecret& secret, QString* error);

    // The token's login, and why the server refused it.
    bool loginWithToken(TokenMechanism mechanism, const QByteArray& user, const QByteArray& token,
                        QString* why) {
        QString status;
        const int code = AuthenticateWithToken(
            imap, mechanism, TokenResponse(mechanism, user, host, port, token), &status);
        if (code == MAILIMAP_NO_ERROR) {
            return true;
        }
        // True only when the server turned the token down. A connection lost on the way leaves it
        // false, so the two can be told apart.
        loginRefused = code == MAILIMAP_ERROR_LOGIN;
        *why = reason(code);
        if (!status.isEmpty()) {
            *why += QStringLiteral(" (status %1)").arg(status);
        }
        return false;
    }

    bool check(int code, const QString& what, QString* error) {
        // The last two codes are the greeting's, which says whether the server already counts the
        // client as logged in. Both mean that it answered properly.
        if (code == MAILIMAP_NO_ERROR || code == MAILIMAP_NO_ERROR_AUTHENTICATED ||
            code == MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
            return true;
        }
        *error = failure(what, code);
        // An answer broken off (a timeout, a server that died part way) leaves the rest of it
        // unread, so no later command's answer could be told from it: the connection is done.
        if (code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_PARSE) {
            socket.abort();
        }
        return false;
    }

    // Serves both ways into TLS, from the first byte and after STARTTLS. Certificate faults are
    // listed together, so that one attempt shows them all.
    bool encrypt(QString* error) {
        if (socket.waitForEncrypted(kNetworkTimeoutMs)) {
            return true;
        }
        QStringList reasons;
        for (const QSslError& sslError : socket.sslHandshakeErrors()) {
            reasons.append(sslError.errorString());
        }
        // Without a fault in the certificate the server is not there, or not speaking TLS.
        *error = reasons.isEmpty()
                     ? QStringLiteral("cannot connect to %1: %2").arg(host, socket.errorString())
                     : QStringLiteral("no trusted TLS connection to %1: %2")
                           .arg(host, reasons.join(QStringLiteral("; ")));
        return false;
    }
};

ImapSession::ImapSession() : d_(std::make_unique<Private>()) {}

ImapSession::~ImapSession() = default;

bool ImapSession::connect(const ImapAddress& address, const QString& caFile, QString* error) {
    d_->host = address.host;
    d_->port = address.port;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile);
        if (extra.isEmpty()) {
            *error = QStringLiteral("no certificate in the CA file %1").arg(caFile);
            return false;
        }
        // These join the default authorities and do not replace them.
        tls.addCaCertificates(extra);
    }
    d_->socket.setSslConfiguration(tls);
    d_->socket.setPeerVerifyName(address.host);
    if (address.implicitTls) {
        d_->socket.connectToHostEncrypted(address.host, quint16(address.port));
        if (!d_->encrypt(error)) {
            return false;
        }
    } else {
        d_->socket.connectToHost(address.host, quint16(address.port));
        if (!d_->socket.waitForConnected(kNetworkTimeoutMs)) {
            *error = QStringLiteral("cannot connect to %1: %2")
                         .arg(address.host, d_->socket.errorString());
            return false;
        }
    }
    d_->imap = mailimap_new(0, nullptr);
    // The stream only borrows the socket, which Private owns; StreamFree releases the low-level
    // part alone.
    mailstream_low* low = mailstream_low_new(&d_->socket, &kSocketDriver);
    mailstream* stream = mailstream_new(low, 8192);
    if (!d_->check(mailimap_connect(d_->imap, stream), QStringLiteral("the greeting"), error)) {
        return false;
    }
    mailimap_capability_data* capabilities = nullptr;
    if (!d_->check(mailimap_capability(d_->imap, &capabilities), QStringLiteral("CAPABILITY"),
                   error)) {
        return false;
    }
    // The returned list is not needed: later questions go to the session through
    // mailimap_has_extension.
    mailimap_capability_data_free(capabilities);
    if (address.implicitTls) {
        return true;
    }
    if (!mailimap_has_extension(d_->imap, const_cast<char*>("STARTTLS"))) {
        *error = QStringLiteral(
                     "%1 offers no STARTTLS, so the password would go in the clear; "
                     "use imaps:// or a server with TLS")
                     .arg(address.host);
        return false;
    }
    if (!d_->check(mailimap_starttls(d_->imap), QStringLiteral("STARTTLS"), error)) {
        return false;
    }
    // The server expects a TLS handshake as soon as it has agreed to STARTTLS. The socket does it
    // beneath libetpan, whose stream carries on unchanged.
    d_->socket.startClientEncryption();
    if (!d_->encrypt(error)) {
        return false;
    }
    // What the server offered before TLS may not be what it offers now.
    return d_->check(mailimap_capability(d_->imap, &capabilities), QStringLiteral("CAPABILITY"),
                     error) &&
           (mailimap_capability_data_free(capabilities), true);
}

// Picks between a password login and a token login. With LOGINDISABLED the secret goes out as a
// token, or not at all when no token mechanism may be used. Otherwise LOGIN comes first, and the
// same secret is tried as a token only after the server has refused it as a password.
bool ImapSession::Private::logIn(const QString& user, const MailSecret& secret, QString* error) {
    const QByteArray name = user.toUtf8();
    const QByteArray text = secret.text.toUtf8();
    const QString what = QStringLiteral("the login as %1").arg(user);
    const TokenMechanism offered = OfferedTokenMechanism(imap);
    // Kept apart from `offered`, so that a secret that may not be a token is never sent as one,
    // while the message can still say that the server would take one.
    const TokenMechanism mechanism = secret.mayBeBearerToken ? offered : TokenMechanism::None;
    const QString asToken = QStringLiteral("an OAuth 2 bearer token (%1)").arg(NameOf(mechanism));
    QString why;
    if (mailimap_has_extension(imap, const_cast<char*>("LOGINDISABLED"))) {
        if (mechanism == TokenMechanism::None) {
            why = QStringLiteral("the server takes no password (LOGINDISABLED)");
            if (offered != TokenMechanism::None) {
                why += QStringLiteral(
                    "; it takes an OAuth 2 bearer token, which only mail_password_command "
                    "gives");
            }
            *error = QStringLiteral("%1 on %2 failed: %3").arg(what, host, why);
            // Nothing was sent, yet it counts as a refusal.
            loginRefused = true;
            return false;
        }
        if (loginWithToken(mechanism, name, text, &why)) {
            return true;
        }
        *error = QStringLiteral("%1 on %2 with %3 failed: %4").arg(what, host, asToken, why);
        return false;
    }
    const int code = mailimap_login(imap, name.constData(), text.constData());
    loginRefused = code == MAILIMAP_ERROR_LOGIN;
    // Success, a failure other than a refusal, and a refusal after which the server hung up all
    // end here, since a second try is of no use or not possible.
    if (code != MAILIMAP_ERROR_LOGIN || mechanism == TokenMechanism::None ||
        socket.state() != QAbstractSocket::ConnectedState) {
        return check(code, what, error);
    }
    // Taken now, because the token attempt overwrites the server's answer.
    const QString refused = reason(code);
    if (loginWithToken(mechanism, name, text, &why)) {
        return true;
    }
    *error = QStringLiteral("%1 on %2 failed: %3; with the same line as %4: %5")
                 .arg(what, host, refused, asToken, why);
    return false;
}

// Wraps logIn to clear the flag of an earlier attempt and to mask the secret in the error text. An
// empty secret is skipped, since an empty text matches at every position.
bool ImapSession::login(const QString& user, const MailSecret& secret, QString* error) {
    d_->loginRefused = false;
    if (d_->logIn(user, secret, error)) {
        return true;
    }
    // A server's words may repeat what it was sent.
    if (!secret.text.isEmpty()) {
        error->replace(secret.text, QStringLiteral("***"));
    }
    return false;
}

bool ImapSession::loginRefused() const {
    return d_->loginRefused;
}

bool ImapSession::open(const QString& mailbox, bool readOnly, Mailbox* opened, QString* error) {
    // Must come before onTheWire, which spells the name with the delimiter learned here.
    d_->learnDelimiter();
    const QByteArray name = d_->onTheWire(mailbox);
    // EXAMINE opens the mailbox read-only, so the server lets nothing in it be changed.
    const int code = readOnly ? mailimap_examine(d_->imap, name.constData())
                              : mailimap_select(d_->imap, name.constData());
    if (!d_->check(code,
                   (readOnly ? QStringLiteral("EXAMINE ") : QStringLiteral("SELECT ")) + mailbox,
                   error)) {
        return false;
    }
    const mailimap_selection_info* info = d_->imap->imap_selection_info;
    opened->uidValidity = info ? info->sel_uidvalidity : 0;
    opened->keepsKeywords = false;
    if (info && info->sel_perm_flags) {
        for (clistiter* it = clist_begin(info->sel_perm_flags); it; it = clist_next(it)) {
            const auto* flag = static_cast<const mailimap_flag_perm*>(clist_content(it));
            // This permanent flag is the server's "\*", by which it lets clients make keywords of
            // their own. Without it a keyword set here may not last.
            opened->keepsKeywords |= flag->fl_type == MAILIMAP_FLAG_PERM_ALL;
        }
    }
    return true;
}

// Finds the messages that carry none of `keywords`, since IMAP joins the keys of a search with
// AND; with no keywords it finds them all. The UIDs come back ascending and without repeats, as
// SetOf likes them.
bool ImapSession::searchWithout(const QStringList& keywords, std::vector<quint32>* uids,
                                QString* error) {
    // A search answers with all its UIDs at once, which libetpan keeps as a list of two
    // allocations each, some 64 bytes a message; asked of so many messages at a time, a run
    // over a mailbox of any size holds no more than this many of them.
    constexpr uint32_t kMessagesPerSearch = 20000;
    const mailimap_selection_info* info = d_->imap->imap_selection_info;
    const uint32_t exists = info ? info->sel_exists : 0;
    uids->clear();
    // By sequence number, which counts the messages without gaps; the last range is open, so
    // that what arrived meanwhile is found too. An empty mailbox needs no search.
    for (uint32_t from = 1; from <= exists; from += kMessagesPerSearch) {
        // An end of 0 stands for "*". With 45000 messages the searches cover 1:20000, 20001:40000
        // and 40001:*; with exactly 20000 there is one, 1:*.
        const uint32_t to = from + kMessagesPerSearch > exists ? 0 : from + kMessagesPerSearch - 1;
        mailimap_search_key* key = mailimap_search_key_new_multiple_empty();
        mailimap_search_key_multiple_add(
            key, mailimap_search_key_new_set(mailimap_set_new_interval(from, to)));
        for (const QString& keyword : keywords) {
            mailimap_search_key_multiple_add(
                key, mailimap_search_key_new_unkeyword(strdup(keyword.toUtf8().constData())));
        }
        clist* result = nullptr;
        const int code = mailimap_uid_search(d_->imap, nullptr, key, &result);
        // Frees the set and the copied keywords with it.
        mailimap_search_key_free(key);
        if (!d_->check(code, QStringLiteral("UID SEARCH"), error)) {
            // Drops what earlier ranges found, so that a partial list is not taken for the whole.
            uids->clear();
            return false;
        }
        for (clistiter* it = clist_begin(result); it; it = clist_next(it)) {
            uids->push_back(*static_cast<const uint32_t*>(clist_content(it)));
        }
        mailimap_search_result_free(result);
    }
    // A message expunged meanwhile moves the later ones down a number: one may come twice.
    std::sort(uids->begin(), uids->end());
    uids->erase(std::unique(uids->begin(), uids->end()), uids->end());
    return true;
}

// Asks for UID and full text in one command and calls `take` once the whole answer is in memory,
// so the number of UIDs passed sets how much is held at once. The text handed over points into
// libetpan's result and dies with it: `take` must copy what it wants to keep.
bool ImapSession::fetch(const std::vector<quint32>& uids,
                        const std::function<void(quint32, std::string_view)>& take,
                        QString* error) {
    if (uids.empty()) {
        return true;
    }
    mailimap_set* set = SetOf(uids);
    mailimap_fetch_type* what = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_uid());
    // The empty section means the whole message, and PEEK keeps the server from marking it as
    // seen.
    mailimap_fetch_type_new_fetch_att_list_add(
        what, mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
    clist* result = nullptr;
    const int code = mailimap_uid_fetch(d_->imap, set, what, &result);
    mailimap_fetch_type_free(what);
    mailimap_set_free(set);
    if (!d_->check(code, QStringLiteral("UID FETCH"), error)) {
        return false;
    }
    for (clistiter* it = clist_begin(result); it; it = clist_next(it)) {
        const auto* message = static_cast<const mailimap_msg_att*>(clist_content(it));
        quint32 uid = 0;
        std::string_view body;
        bool hasBody = false;
        for (clistiter* item = clist_begin(message->att_list); item; item = clist_next(item)) {
            const auto* att = static_cast<const mailimap_msg_att_item*>(clist_content(item));
            // The other kind of item carries flags, which were not asked for but may come anyway.
            if (att->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC) {
                continue;
            }
            const mailimap_msg_att_static* field = att->att_data.att_static;
            if (field->att_type == MAILIMAP_MSG_ATT_UID) {
                uid = field->att_data.att_uid;
            } else if (field->att_type == MAILIMAP_MSG_ATT_BODY_SECTION &&
                       field->att_data.att_body_section->sec_body_part) {
                body = std::string_view(field->att_data.att_body_section->sec_body_part,
                                        field->att_data.att_body_section->sec_length);
                hasBody = true;
            }
        }
        // A message that is gone by now brings no text and is passed over, and the fetch still
        // succeeds. A caller that needs every UID must note which ones reached `take`.
        if (uid != 0 && hasBody) {
            take(uid, body);
        }
    }
    mailimap_fetch_list_free(result);
    return true;
}

bool ImapSession::addFlag(const std::vector<quint32>& uids, const QString& flag, QString* error) {
    if (uids.empty()) {
        return true;
    }
    mailimap_flag_list* flags = mailimap_flag_list_new_empty();
    mailimap_flag_list_add(flags, FlagOf(flag));
    // Adds to the flags a message has instead of replacing them; the silent form spares the
    // server's echo of the new flags.
    mailimap_store_att_flags* store = mailimap_store_att_flags_new_add_flags_silent(flags);
    mailimap_set* set = SetOf(uids);
    const int code = mailimap_uid_store(d_->imap, set, store);
    mailimap_set_free(set);
    mailimap_store_att_flags_free(store);
    return d_->check(code, QStringLiteral("UID STORE %1").arg(flag), error);
}

// UIDPLUS will do because it brings UID EXPUNGE, which removes just the named messages. A plain
// EXPUNGE would also remove whatever else is marked as deleted.
bool ImapSession::canMove() const {
    return mailimap_has_extension(d_->imap, const_cast<char*>("MOVE")) ||
           mailimap_has_extension(d_->imap, const_cast<char*>("UIDPLUS"));
}

// Uses MOVE where the server has it, or else copies, marks the originals as deleted and expunges
// them. It needs open to have run, for the delimiter. One set serves all these commands and is
// freed once, on either way out.
bool ImapSession::move(const std::vector<quint32>& uids, const QString& mailbox, QString* error) {
    if (uids.empty()) {
        return true;
    }
    if (!canMove()) {
        *error = QStringLiteral(
                     "moving to %1 on %2 failed: the server offers neither MOVE nor "
                     "UIDPLUS")
                     .arg(mailbox, d_->host);
        return false;
    }
    const QByteArray target = d_->onTheWire(mailbox);
    mailimap_set* set = SetOf(uids);
    // Hides the method of the same name: from here on it means the MOVE extension alone, not
    // UIDPLUS.
    const bool canMove = mailimap_has_extension(d_->imap, const_cast<char*>("MOVE"));
    auto transfer = [&] {
        return canMove ? mailimap_uid_move(d_->imap, set, target.constData())
                       : mailimap_uid_copy(d_->imap, set, target.constData());
    };
    int code = transfer();
    if (code != MAILIMAP_NO_ERROR) {
        // Made only when missing: a server says so with TRYCREATE, or the name is new to it.
        const int created = mailimap_create(d_->imap, target.constData());
        // If the mailbox could not be made, `code` keeps the result of the first transfer and the
        // move fails.
        if (created == MAILIMAP_NO_ERROR) {
            code = transfer();
        }
    }
    const bool moved = d_->check(code, QStringLiteral("moving to %1").arg(mailbox), error);
    // Reached only when the copy succeeded, so no original is marked before its copy exists. If a
    // later step fails, the result is false although the copies are in the target.
    if (moved && !canMove) {
        const int stored = [&] {
            mailimap_flag_list* flags = mailimap_flag_list_new_empty();
            mailimap_flag_list_add(flags, mailimap_flag_new_deleted());
            mailimap_store_att_flags* store = mailimap_store_att_flags_new_add_flags_silent(flags);
            const int result = mailimap_uid_store(d_->imap, set, store);
            mailimap_store_att_flags_free(store);
            return result;
        }();
        const bool expunged =
            d_->check(stored, QStringLiteral("UID STORE \\Deleted"), error) &&
            d_->check(mailimap_uid_expunge(d_->imap, set), QStringLiteral("UID EXPUNGE"), error);
        mailimap_set_free(set);
        return expunged;
    }
    mailimap_set_free(set);
    return moved;
}

bool ImapSession::canIdle() const {
    return mailimap_has_idle(d_->imap);
}

// Waits until the server says something, the time is up, a stop is asked for or the connection
// drops. `changed` means only that bytes came in, not that there is new mail; the caller has to
// search to find out. With 0 seconds it just looks once.
bool ImapSession::idle(int seconds, const std::function<bool()>& stopRequested, bool* changed,
                       QString* error) {
    // A stop is looked for this often while the server says nothing.
    constexpr int kStopCheckMs = 100;
    *changed = false;
    if (!d_->check(mailimap_idle(d_->imap), QStringLiteral("IDLE"), error)) {
        return false;
    }
    // libetpan may hold the server's first words already; else the socket tells.
    *changed = d_->imap->imap_stream->read_buffer_len > 0 || d_->socket.bytesAvailable() > 0;
    QElapsedTimer waited;
    waited.start();
    // Short waits let a stop be noticed within about a tenth of a second. The product is taken in
    // 64 bits, since an int of milliseconds overflows after some 24 days.
    while (!*changed && waited.elapsed() < qint64(seconds) * 1000 && !stopRequested() &&
           d_->socket.state() == QAbstractSocket::ConnectedState) {
        *changed = d_->socket.waitForReadyRead(kStopCheckMs);
    }
    if (d_->socket.state() != QAbstractSocket::ConnectedState) {
        *error = d_->failure(QStringLiteral("IDLE"), MAILIMAP_ERROR_STREAM);
        return false;
    }
    // Ends the IDLE, which must happen before any other command. The loop left the server's words
    // unread, so libetpan parses them here.
    return d_->check(mailimap_idle_done(d_->imap), QStringLiteral("IDLE"), error);
}

bool ImapSession::isConnected() const {
    return d_->socket.state() == QAbstractSocket::ConnectedState;
}

// Says goodbye only over a live connection; after check has aborted the socket there is nobody to
// tell. The result is ignored, as nothing follows that depends on it.
void ImapSession::logout() {
    if (d_->imap && isConnected()) {
        mailimap_logout(d_->imap);
    }
}

}  // namespace Mail
