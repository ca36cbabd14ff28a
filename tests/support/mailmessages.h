// Mail messages made by the tests from notices, written by GMime as a mail program would write
// them, so that the reader is held against real encodings rather than hand-typed ones.
#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

class DovecotServer;

enum class Transfer { SevenBit, EightBit, QuotedPrintable, Base64 };

/// A message whose one part is text/plain with `text`, in `charset`, sent as `transfer`.
QByteArray PlainMessage(const QByteArray& text, const char* charset, Transfer transfer);
/// multipart/alternative: `text` as text/plain (UTF-8, quoted-printable), then `html`.
QByteArray AlternativeMessage(const QByteArray& text, const QByteArray& html);
/// A message whose one part is text/html.
QByteArray HtmlOnlyMessage(const QByteArray& html);
/// A forward: a covering note as text/plain, then `message` attached as message/rfc822.
QByteArray ForwardedMessage(const QByteArray& note, const QByteArray& message);

/// `utf8` in Windows-1252.
QByteArray InWindows1252(const QByteArray& utf8);

/// Fills the INBOX of `server` at once with the messages of the notices R-1 to R-`count`, each
/// quoted-printable UTF-8, as DovecotServer::fill does. Returns the bytes of all, or -1 with the
/// reason in `error`.
qint64 FillWithNotices(DovecotServer& server, int count, QString* error);

}  // namespace TestSupport
