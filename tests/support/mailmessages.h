// Mail messages made by the tests from notices, written by GMime as a mail program would write
// them, so that the reader is held against real encodings rather than hand-typed ones.
#pragma once

#include <QByteArray>

namespace TestSupport {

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

}  // namespace TestSupport
