// The notice files of a folder, in the order in which a run posts them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Posting {

// Every name is held in one buffer of bytes, and the order as offsets into it: a folder of a
// million notices lists in a few megabytes, where a text object per name took a hundred.
class NoticeList {
public:
    /// The "*.plx" files of `folder` (ordinary files only, the extension in any case, no hidden
    /// files, names that are not UTF-8 included), in name order ignoring case as QDir sorts
    /// them; names that differ in case only come in a fixed order. Empty when the folder cannot
    /// be listed.
    static NoticeList Of(const QString& folder);

    qsizetype size() const { return starts_.size(); }
    bool isEmpty() const { return starts_.isEmpty(); }
    /// The name as a text; bytes that are not UTF-8 become U+FFFD.
    QString name(qsizetype index) const;
    /// Whether the name is valid UTF-8. One that is not is listed all the same, so that the run
    /// counts it and tells of it, but the text of its name opens no file.
    bool decodable(qsizetype index) const;

private:
    void add(const char* name, size_t length);
    void sort();

    QByteArray bytes_;       // the names' UTF-8 bytes, each ended by a NUL
    QList<quint32> starts_;  // where each name starts in bytes_
};

}  // namespace Posting
