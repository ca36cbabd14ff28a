// An mbox file: messages one after another, each behind a "From " line. It is read under the
// locks mail programs take, and never written.
#pragma once

#include <QString>

#include <vector>

#include "posting/noticesource.h"

namespace Mail {

class MboxFile {
public:
    /// Opens the mbox at `path` and takes its locks, for as long as this lives: a read lock by
    /// fcntl and, where the folder lets this program make a file, the dot-lock `path`.lock,
    /// waiting a while for a mail program that holds either.
    explicit MboxFile(const QString& path);
    ~MboxFile();
    MboxFile(const MboxFile&) = delete;
    MboxFile& operator=(const MboxFile&) = delete;

    /// Why the file cannot be read; empty when it can.
    const QString& failure() const { return failure_; }

    /// Finds the messages from byte `from` on, the end of the last message of a look before.
    void scan(qint64 from = 0);
    /// The messages found.
    qsizetype count() const { return qsizetype(starts_.size()); }
    /// Where the last message found ends.
    qint64 end() const { return end_; }
    /// The bytes and the failure of `read` for message `index` of those found: its notice. May
    /// be called from several threads at once.
    void read(qsizetype index, Posting::NoticeRead* read) const;

    /// The name of message `number` (from 1) of the mbox at `path`: "PATH:N".
    static QString NameOf(const QString& path, qint64 number);

private:
    QString path_;
    QString failure_;
    int fd_ = -1;
    bool dotLocked_ = false;
    QByteArray lockPath_;
    std::vector<qint64> starts_;  // where each message's "From " line starts
    qint64 end_ = 0;
};

}  // namespace Mail
