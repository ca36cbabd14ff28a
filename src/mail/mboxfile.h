// An mbox file: messages one after another, each behind a "From " line. It is read under the
// locks mail programs take, and never written.
#pragma once

#include <QString>

#include <memory>

#include "posting/noticefile_p.h"

namespace Mail {

class MboxFile {
public:
    /// Opens the mbox at `path` and takes its locks: a read lock by fcntl and, where the folder
    /// lets this program make a file, the dot-lock `path`.lock, waiting a while for a mail
    /// program that holds either. Reading starts at byte `from`, the end of a message read
    /// before, whose number in the file was `before`.
    explicit MboxFile(const QString& path, qint64 from = 0, qint64 before = 0);
    /// Lets go of the locks.
    ~MboxFile();
    MboxFile(const MboxFile&) = delete;
    MboxFile& operator=(const MboxFile&) = delete;

    /// Why the file cannot be read; empty when it can.
    const QString& failure() const { return failure_; }

    /// Reads the next message and puts its notice into `read`; false after the last.
    bool next(Posting::NoticeRead* read);
    /// The number in the file of the message read last, from 1.
    qint64 number() const { return number_; }
    /// Where the message read last ends in the file.
    qint64 end() const;
    /// The name of message `number` of the mbox at `path`: "PATH:N".
    static QString NameOf(const QString& path, qint64 number);

private:
    struct Parser;

    QString failure_;
    int fd_ = -1;
    bool dotLocked_ = false;
    QByteArray lockPath_;
    qint64 number_ = 0;
    std::unique_ptr<Parser> parser_;
};

}  // namespace Mail
