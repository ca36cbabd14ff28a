/*
 * Serves the notice files of one folder by their index in a list that is fixed when the source is
 * made. A read fills the caller's NoticeRead objects, each with its path and then either the
 * file's bytes or a failure.
 */
#include "posting/foldersource.h"

#include <QDir>

#include "posting/noticefile_p.h"

namespace Posting {
namespace {

// A handful of readers keeps a disk's queue or a share's round trips busy; more only contend.
constexpr int kReaders = 4;

}  // namespace

FolderSource::FolderSource(const QString& folder) : FolderSource(folder, NoticeList::Of(folder)) {}

FolderSource::FolderSource(const QString& folder, NoticeList names)
    : prefix_(PathInFolder(folder, QString())), names_(std::move(names)) {}

int FolderSource::readers() const {
    return kReaders;
}

void FolderSource::read(qsizetype first, std::span<NoticeRead* const> into) {
    for (size_t i = 0; i < into.size(); ++i) {
        const qsizetype index = first + qsizetype(i);
        NoticeRead& notice = *into[i];
        notice.name = prefix_ + names_.name(index);
        if (names_.decodable(index)) {
            ReadNoticeFile(notice.name, &notice);
        } else {
            // The listed name has U+FFFD in place of the bad bytes, so its path cannot open the
            // file. Bytes left from an earlier use of `notice` are dropped.
            notice.bytes.clear();
            notice.failure = UndecodableNameReason();
        }
    }
}

QString PathInFolder(const QString& folder, const QString& name) {
    const QString native = QDir::toNativeSeparators(folder);
    // A root such as "/" already ends in a separator: "a.plx" in it gives "/a.plx", not "//a.plx".
    return native.endsWith(QDir::separator()) ? native + name : native + QDir::separator() + name;
}

}  // namespace Posting
