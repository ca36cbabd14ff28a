// Test fixtures for the notices themselves, with no database: notices that look like the ones
// the registration service sends, and files written and read as a test needs them.
#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// The fields of a fixture notice: what follows the label's colon on each line, so the leading
// blanks are part of the stored value.
struct Notice {
    QByteArray name = "  John Smith";
    QByteArray memberId = "  [71234,567]";
    QByteArray company = "  Acme Software";
    QByteArray address1 = "  12 Main Street";
    QByteArray address2 = "                Suite 5";
    QByteArray address3 = "                Springfield";
    QByteArray country = "  USA";
    QByteArray phone = "  555-1234";
    QByteArray region = "  IL";
    QByteArray program = "  TAVIK";
    QByteArray registrationId = "  R-1001";
    QByteArray copies = "  1";
    QByteArray fee = "  25.00";
    QByteArray handling = "  3.50";
    QByteArray lineEnd = "\r\n";

    /// The whole notice: mail header lines (with colons), the notice header, the value lines.
    QByteArray bytes() const;
    /// A copy with another registration ID, for a notice that is not a duplicate.
    Notice withId(const QByteArray& id) const;
};

/// A notice file name made to fake log lines of its own: a "Parsed" line and a summary behind a
/// line feed, a carriage return, an escape sequence that clears a terminal, a line separator
/// and a mark that a Qt text document breaks a line at.
inline const QString kLineFakingName = QStringLiteral(
    "evil.plx ! ! !\nParsed nl\u2215FAKE.plx ! ! !\rProcessed 99 new customers : 99 total "
    "customers\x1b[2J\u2028\uFDD0z.plx");

/// The bytes of the file at `path`, or "<missing>" when it cannot be read.
QByteArray ReadFile(const QString& path);

// A file whose name is a string of bytes that need not be valid UTF-8: a name that QFile cannot
// spell and QDir does not list, so that a QTemporaryDir could not remove it either. Removed when
// this goes. Unix only.
class ByteNamedFile {
public:
    ByteNamedFile(const QString& folder, const QByteArray& name);
    ~ByteNamedFile();
    ByteNamedFile(const ByteNamedFile&) = delete;
    ByteNamedFile& operator=(const ByteNamedFile&) = delete;

    /// Writes `bytes` as the file's whole content; false when it cannot.
    [[nodiscard]] bool write(const QByteArray& bytes);

private:
    QByteArray path_;
};

/// Writes `bytes` to `folder`/`name`, making the folder if needed; returns the file's path, or
/// an empty text, with a warning, when the file cannot be written (so that the test fails on
/// the missing file instead of the whole executable stopping).
QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes);

/// Writes the notices n00000.plx, n00001.plx, ... to `folder`, each with its number as the
/// registration ID, from `first` on.
void WriteNotices(const QString& folder, int count, int first = 0);

}  // namespace TestSupport
