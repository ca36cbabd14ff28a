#include "mail/imaptoken_p.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <libetpan/libetpan.h>

// libetpan exports its parser of a continuation, with which its own SASL logins read the
// server's challenges, but does not install the header that declares it.
extern "C" {
struct mailimap_parser_context;
int mailimap_continue_req_parse(mailstream* fd, MMAPString* buffer,
                                mailimap_parser_context* parser_ctx, size_t* indx,
                                mailimap_continue_req** result, size_t progr_rate,
                                progress_function* progr_fun);
}

namespace Mail {
namespace {

// RFC 5801's saslname: the authorization name's "," and "=" would end or break the header.
QByteArray SaslName(const QByteArray& name) {
    QByteArray escaped = name;
    escaped.replace("=", "=3D").replace(",", "=2C");
    return escaped;
}

// Sends `line` and its CRLF, with the stream's logging off: the line holds the token.
bool SendPrivately(mailstream* stream, const QByteArray& line) {
    mailstream_set_privacy(stream, 0);
    const QByteArray bytes = line + "\r\n";
    const bool sent = mailstream_write(stream, bytes.constData(), size_t(bytes.size())) ==
                          ssize_t(bytes.size()) &&
                      mailstream_flush(stream) != -1;
    mailstream_set_privacy(stream, 1);
    return sent;
}

// The status of a refusal's challenge, a base64 JSON object: {"status":"invalid_token",...}.
QString StatusOf(const mailimap_continue_req* challenge) {
    if (challenge->cr_type != MAILIMAP_CONTINUE_REQ_BASE64 || !challenge->cr_data.cr_base64) {
        return {};
    }
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromBase64(challenge->cr_data.cr_base64));
    return json.object().value(QLatin1String("status")).toVariant().toString();
}

}  // namespace

TokenMechanism OfferedTokenMechanism(mailimap* imap) {
    if (mailimap_has_authentication(imap, const_cast<char*>("OAUTHBEARER"))) {
        return TokenMechanism::OAuthBearer;
    }
    if (mailimap_has_authentication(imap, const_cast<char*>("XOAUTH2"))) {
        return TokenMechanism::XOAuth2;
    }
    return TokenMechanism::None;
}

QString NameOf(TokenMechanism mechanism) {
    return mechanism == TokenMechanism::OAuthBearer ? QStringLiteral("OAUTHBEARER")
                                                    : QStringLiteral("XOAUTH2");
}

QByteArray TokenResponse(TokenMechanism mechanism, const QByteArray& user, const QString& host,
                         int port, const QByteArray& token) {
    // Fields apart by ^A, the last one ended by two.
    const QByteArray bearer = "auth=Bearer " + token;
    if (mechanism == TokenMechanism::XOAuth2) {
        return QByteArrayList{"user=" + user, bearer, {}, {}}.join('\x01');
    }
    return QByteArrayList{"n,a=" + SaslName(user) + ',',
                          "host=" + host.toUtf8(),
                          "port=" + QByteArray::number(port),
                          bearer,
                          {},
                          {}}
        .join('\x01');
}

int AuthenticateWithToken(mailimap* imap, TokenMechanism mechanism, const QByteArray& response,
                          QString* status) {
    if (imap->imap_state != MAILIMAP_STATE_NON_AUTHENTICATED) {
        return MAILIMAP_ERROR_BAD_STATE;
    }
    mailstream* stream = imap->imap_stream;
    imap->imap_response = nullptr;  // else a failure here would show the last command's words
    // A server without SASL-IR asks for the response with an empty challenge.
    const bool initialResponse = mailimap_has_extension(imap, const_cast<char*>("SASL-IR"));
    QByteArray command = "AUTHENTICATE " + NameOf(mechanism).toLatin1();
    if (initialResponse) {
        command += ' ' + response.toBase64();
    }
    int code = mailimap_send_current_tag(imap);
    if (code != MAILIMAP_NO_ERROR) {
        return code;
    }
    if (!SendPrivately(stream, command)) {
        return MAILIMAP_ERROR_STREAM;
    }
    bool responded = initialResponse;
    bool acknowledged = false;
    for (;;) {
        if (!mailimap_read_line(imap)) {
            return MAILIMAP_ERROR_STREAM;
        }
        size_t index = 0;
        mailimap_continue_req* challenge = nullptr;
        if (mailimap_continue_req_parse(stream, imap->imap_stream_buffer, nullptr, &index,
                                        &challenge, imap->imap_progr_rate,
                                        imap->imap_progr_fun) != MAILIMAP_NO_ERROR) {
            break;  // the command's own answer
        }
        if (responded) {
            *status = StatusOf(challenge);
        }
        mailimap_continue_req_free(challenge);
        if (acknowledged) {
            // A server that asks again after the refusal's answer would never end.
            return MAILIMAP_ERROR_PARSE;
        }
        // A refusal is answered with a single ^A (OAUTHBEARER) or nothing (XOAUTH2).
        const QByteArray answer =
            !responded
                ? response
                : (mechanism == TokenMechanism::OAuthBearer ? QByteArray("\x01") : QByteArray());
        acknowledged = responded;
        responded = true;
        if (!SendPrivately(stream, answer.toBase64())) {
            return MAILIMAP_ERROR_STREAM;
        }
    }
    mailimap_response* answer = nullptr;
    code = mailimap_parse_response(imap, &answer);
    if (code != MAILIMAP_NO_ERROR) {
        return code;
    }
    const int state = answer->rsp_resp_done->rsp_data.rsp_tagged->rsp_cond_state->rsp_type;
    mailimap_response_free(answer);
    if (state != MAILIMAP_RESP_COND_STATE_OK) {
        return MAILIMAP_ERROR_LOGIN;
    }
    imap->imap_state = MAILIMAP_STATE_AUTHENTICATED;
    return MAILIMAP_NO_ERROR;
}

}  // namespace Mail
