/*
 * Makes the notice fixtures and puts them on disk. A Notice is a set of field values that bytes()
 * sets into a fixed letter, and WriteNotices varies only the ID before WriteFile stores each one.
 * ByteNamedFile goes to the POSIX calls directly, since its name may be no valid text.
 */
#include "support/notices.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace TestSupport {

QByteArray Notice::bytes() const {
    // The values bring their own leading blanks, so none are added after the colons. The second
    // and third address lines have no label: they continue the one above.
    const QList<QByteArray> lines = {
        "From: CompuServe Shareware Registration [76711,1]",
        "Subject: SWREG: TAVIK registered",
        "Date: Mon, 03 Jun 1996 10:15:00 EST",
        "",
        "The following shareware has been registered by:",
        "",
        "Name:" + name,
        "User ID:" + memberId,
        "Company:" + company,
        "Address:" + address1,
        address2,
        address3,
        "Country:" + country,
        "Phone:" + phone,
        "-----------------------------------",
        "State/Prov:" + region,
        "",
        "Program:" + program,
        "Reg ID:" + registrationId,
        "",
        "Copies:" + copies,
        "Fee:" + fee,
        "Handling:" + handling,
        "",
        "Please ship the registered version by mail.",
    };
    QByteArray text;
    for (const QByteArray& line : lines) {
        text += line + lineEnd;
    }
    return text;
}

Notice Notice::withId(const QByteArray& id) const {
    Notice copy = *this;
    // The two blanks match the default value, so \"7\" is stored as \"  7\".
    copy.registrationId = "  " + id;
    return copy;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Only the folder goes through Qt's file name encoding; the name's bytes are appended untouched.
ByteNamedFile::ByteNamedFile(const QString& folder, const QByteArray& name)
    : path_(QFile::encodeName(folder) + '/' + name) {}

ByteNamedFile::~ByteNamedFile() {
#ifdef Q_OS_UNIX
    ::unlink(path_.constData());
#endif
}

bool ByteNamedFile::write(const QByteArray& bytes) {
#ifdef Q_OS_UNIX
    const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close comes first in the condition so that the descriptor is released after a short write
    // too; an error from close also counts as a failure.
    return ::close(fd) == 0 && written;
#else
    Q_UNUSED(bytes);
    return false;
#endif
}

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // The checks run in order: an empty folder name is refused before anything is created, and the
    // folder must exist before the file can be opened.
    if (folder.isEmpty() || !QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size()) {
        qWarning("cannot write the fixture %s: %s", qPrintable(path),
                 qPrintable(file.errorString()));
        return {};
    }
    return path;
}

void WriteNotices(const QString& folder, int count, int first) {
    // A count of 3 from first = 5 writes n00005.plx to n00007.plx, with the IDs 5 to 7.
    for (int i = first; i < first + count; ++i) {
        WriteFile(folder, QStringLiteral("n%1.plx").arg(i, 5, 10, QLatin1Char('0')),
                  Notice().withId(QByteArray::number(i)).bytes());
    }
}

}  // namespace TestSupport
