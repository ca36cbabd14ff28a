// Logging in to IMAP with an OAuth 2 bearer token: the SASL mechanisms OAUTHBEARER (RFC 7628)
// and XOAUTH2, written and read with libetpan's own pieces of the protocol.
#pragma once

#include <QByteArray>
#include <QString>

struct mailimap;

namespace Mail {

enum class TokenMechanism { None, OAuthBearer, XOAuth2 };

/// The mechanism to offer the token by: OAUTHBEARER, the standard one, where the server has
/// it, else XOAUTH2; None where it has neither.
TokenMechanism OfferedTokenMechanism(mailimap* imap);
QString NameOf(TokenMechanism mechanism);

/// The client's first and only message of `mechanism`, before base64.
QByteArray TokenResponse(TokenMechanism mechanism, const QByteArray& user, const QString& host,
                         int port, const QByteArray& token);

/// AUTHENTICATE with `response` (from TokenResponse); a libetpan code, as mailimap_login
/// returns one. A server that refuses the token says why in a challenge first, which is
/// answered as the mechanism wants, so that the exchange ends with the server's NO; `status`
/// gets the challenge's status ("invalid_token"), where there is one.
int AuthenticateWithToken(mailimap* imap, TokenMechanism mechanism, const QByteArray& response,
                          QString* status);

}  // namespace Mail
