// The file that `export --output` writes. A regular file (or a new one) is written under a
// temporary name in the same folder and renamed over the old one only once every write, the
// flush and the sync have succeeded, so that it is replaced whole or not at all. Anything else,
// a device, a FIFO, /dev/stdout or a process substitution, is written directly, as `cat > NODE`
// would: renaming a file over it would destroy the node and its reader would get nothing.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringConverter>
#include <QStringView>

#include <memory>

namespace Cli {

class OutputFile {
public:
    explicit OutputFile(QString path);
    /// Without a commit, a temporary file is removed and the old file stays as it was.
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// False, with errorString(), when the file cannot be made or opened.
    bool open();
    /// Appends `text` as UTF-8; false once any write has failed.
    bool write(QStringView text);
    /// Writes out what is held, syncs and closes; for a regular file, renames it into place.
    /// False, with errorString(), when any of it failed: the old file is then left as it was.
    bool commit();

    /// Whether the old file is replaced only once the new one is whole (a regular file).
    bool replacesWhole() const { return replacesWhole_; }
    QString errorString() const { return error_; }

private:
    bool writeHeld();
    bool fail(const QString& reason);

    QString path_;
    bool replacesWhole_ = true;
    std::unique_ptr<QFileDevice> file_;
    QByteArray held_;
    QStringEncoder utf8_{QStringConverter::Utf8};
    QString error_;
};

}  // namespace Cli
