// The notice files of a folder, in the order in which a run posts them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string_view>

namespace Posting {

// A listed notice file by name. One whose name is not valid UTF-8 is listed under the name with
// U+FFFD for those bytes, which cannot open it: a run gives it the failure line, so that the run
// counts it and the user learns of it, instead of passing over it unseen.
struct ListedName {
    QString name;
    bool decodable = true;
    quint8 folder = 0;  // in a list of several folders' files, the index of the one it is in
};

/// Why a file whose name is not UTF-8 (see ListedName) gets the failure line.
QString UndecodableNameReason();

/// Why `folder` cannot be listed, as the system says it ("Permission denied", "Not a
/// directory", "No such file or directory"); empty when it can be.
QString ListingFailure(const QString& folder);

// Every name is held in one buffer of bytes, and the order as offsets into it: a folder of a
// million notices lists in a few megabytes, where a text object per name took a hundred.
class NoticeList {
public:
    /// The "*.plx" files of `folder` (ordinary files only, the extension in any case, no hidden
    /// files, names that are not UTF-8 included), in name order ignoring case as QDir sorts
    /// them; names that differ in case only come in a fixed order. Empty when the folder cannot
    /// be listed.
    static NoticeList Of(const QString& folder);
    /// `names` in the same order.
    static NoticeList Of(const QList<ListedName>& names);
    /// Every file of `folders` (ordinary files only, no hidden files), as one list in the same
    /// order; a name in two of them comes first from the one that comes first in `folders`.
    static NoticeList FilesOf(const QStringList& folders);

    qsizetype size() const { return starts_.size(); }
    bool isEmpty() const { return starts_.isEmpty(); }
    /// The name as a text; bytes that are not UTF-8 become U+FFFD.
    QString name(qsizetype index) const;
    /// Whether the name is valid UTF-8 (see ListedName).
    bool decodable(qsizetype index) const;
    /// The index of the folder it is in, in a list of several folders' files.
    int folderOf(qsizetype index) const;

private:
    // Lists the files of `folders` for which `take` says true.
    static NoticeList Listed(const QStringList& folders, bool (*take)(std::string_view name));
    void add(std::string_view name, bool decodable, quint8 folder);
    void sort();
    std::string_view bytesOf(qsizetype index) const;

    // Each name as a byte that tells its folder and whether it is decodable, its bytes as
    // listed (UTF-8 where they are valid) and a NUL.
    QByteArray bytes_;
    QList<quint32> starts_;  // where each name starts in bytes_
};

}  // namespace Posting
