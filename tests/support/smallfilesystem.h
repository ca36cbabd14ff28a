// A tmpfs of a few kilobytes, mounted for one test and unmounted after it: a disk that fills up,
// or a mount that is read-only. Mounting takes root; where it is not allowed, the test skips
// with the reason. POSIX only.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    /// Empty once mounted; otherwise why it is not, for the test's skip message.
    const QString& whyNotMounted() const { return whyNot_; }
    QString path() const { return mountPoint_.path(); }
    /// Makes the mount read-only, the files on it included.
    [[nodiscard]] bool remountReadOnly() const;

private:
    QTemporaryDir mountPoint_;
    QString whyNot_;
};

}  // namespace TestSupport
