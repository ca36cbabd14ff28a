/*
 * Lists the files of one or more folders and puts them in a fixed order that ignores case. Names
 * are appended to one byte buffer, each between a tag byte and a NUL, while a second list holds
 * the offset of each tag. Sorting moves only the offsets, and an index given to the accessors is a
 * position in that sorted list. Each way of building a list therefore adds its names first and
 * sorts once at the end.
 */
#include "posting/noticelist.h"

#include <QDirIterator>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#else
#include <QFileInfo>
#endif

#include <algorithm>
#include <string_view>

#include "posting/textdecoding_p.h"

namespace Posting {
namespace {

#ifdef Q_OS_UNIX
bool HasNoticeExtension(std::string_view name) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "A.PLX" and "a.plx" both
    // pass. The length test comes first because the other tests count back from the end.
    return name.size() >= 4 && name[name.size() - 4] == '.' &&
           (name[name.size() - 3] | 0x20) == 'p' && (name[name.size() - 2] | 0x20) == 'l' &&
           (name[name.size() - 1] | 0x20) == 'x';
}

// What QDir::Files takes: an ordinary file, or a link to one; no hidden file.
bool IsListedFile(int folder, const dirent& entry) {
    if (entry.d_name[0] == '.') {
        return false;
    }
    if (entry.d_type == DT_REG) {
        return true;
    }
    // Some file systems report DT_UNKNOWN for every entry, so that type is looked up below like a
    // link instead of being refused.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat status {};
    // With flags 0 fstatat follows a link and reports on its target. A link whose target is gone
    // fails here and is left out.
    return ::fstatat(folder, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}
#endif

// The byte before each name: its folder's index, shifted past the bit that marks a name that
// is not UTF-8.
constexpr char kUndecodable = 1;

// Folder 3 with an undecodable name gives (3 << 1) | 1 = 7; folderOf gets 3 back by shifting, and
// decodable tests the low bit. Seven bits remain for the folder, so its index must stay below 128.
char Tag(bool decodable, quint8 folder) {
    return char((folder << 1) | (decodable ? 0 : kUndecodable));
}

#ifdef Q_OS_UNIX
bool AnyName(std::string_view) {
    return true;
}
#endif

#ifdef Q_OS_UNIX
bool IsValidUtf8(std::string_view name) {
    if (IsAscii(name)) {
        return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() returns a proxy that does its work only when converted to a QString. Without this
    // variable hasError() would be asked before a byte was decoded.
    const QString decoded = utf8.decode(QByteArrayView(name.data(), qsizetype(name.size())));
    return !utf8.hasError();
}
#endif

// The order of QDir's sort ignoring case, then of the names themselves.
bool ComesBefore(std::string_view a, std::string_view b) {
    if (IsAscii(a) && IsAscii(b)) {
        // Only A to Z are changed: setting the bit on every character would also turn "[" into "{"
        // and so alter the order.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; };
        const size_t common = std::min(a.size(), b.size());
        for (size_t i = 0; i < common; ++i) {
            if (lower(a[i]) != lower(b[i])) {
                return lower(a[i]) < lower(b[i]);
            }
        }
        // Here one name is the start of the other or they differ in case alone. The shorter comes
        // first; at equal length the bytes decide, so "A.plx" comes before "a.plx".
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
    const QString nameA = QString::fromUtf8(a.data(), qsizetype(a.size()));
    const QString nameB = QString::fromUtf8(b.data(), qsizetype(b.size()));
    const int order = nameA.toLower().compare(nameB.toLower());
    // Names equal in small letters are compared as they stand, which keeps their order independent
    // of the order in which the system lists them.
    return order != 0 ? order < 0 : nameA < nameB;
}

}  // namespace

QString UndecodableNameReason() {
    return QStringLiteral("the file name is not valid UTF-8; rename the file to post it");
}

QString ListingFailure(const QString& folder) {
#ifdef Q_OS_UNIX
    // Opening the folder is the test itself, since it fails for the same reasons as the opendir in
    // Listed. errno is read before another call can change it.
    DIR* const dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    ::closedir(dir);
    return QString();
#else
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral("No such file or directory");
    }
    if (!info.isDir()) {
        return QStringLiteral("Not a directory");
    }
    return info.isReadable() ? QString() : QStringLiteral("Permission denied");
#endif
}

NoticeList NoticeList::Of(const QString& folder) {
#ifdef Q_OS_UNIX
    return Listed({folder}, HasNoticeExtension);
#else
    NoticeList list;
    QDirIterator it(folder, {QStringLiteral("*.plx")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QByteArray name = it.fileName().toUtf8();
        list.add({name.constData(), size_t(name.size())}, true, 0);
    }
    list.sort();
    return list;
#endif
}

NoticeList NoticeList::FilesOf(const QStringList& folders) {
#ifdef Q_OS_UNIX
    return Listed(folders, AnyName);
#else
    NoticeList list;
    for (qsizetype folder = 0; folder < folders.size(); ++folder) {
        QDirIterator it(folders[folder], QDir::Files);
        while (it.hasNext()) {
            it.next();
            const QByteArray name = it.fileName().toUtf8();
            list.add({name.constData(), size_t(name.size())}, true, quint8(folder));
        }
    }
    list.sort();
    return list;
#endif
}

#ifdef Q_OS_UNIX
NoticeList NoticeList::Listed(const QStringList& folders, bool (*take)(std::string_view name)) {
    NoticeList list;
    std::vector<DIR*> dirs;
    for (const QString& folder : folders) {
        // A folder that cannot be opened keeps its place as a null pointer, so that an index into
        // `dirs` is also the index into `folders` that goes into the tag.
        dirs.push_back(::opendir(QFile::encodeName(folder).constData()));
    }
    // A first pass sizes both buffers: grown as the names come, each would be copied on the
    // way and leave its old copies in the heap, which doubles what the list costs.
    qsizetype names = 0;
    qsizetype bytes = 0;
    for (DIR* dir : dirs) {
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
            const std::string_view name(entry->d_name);
            if (take(name)) {
                ++names;
                // The two extra bytes are the tag and the NUL: "a.plx" takes 7. Names are counted
                // before IsListedFile is asked, so the sum may be too high; sort() gives the
                // surplus back.
                bytes += qsizetype(name.size()) + 2;
            }
        }
    }
    list.starts_.reserve(names);
    list.bytes_.reserve(bytes);
    for (size_t folder = 0; folder < dirs.size(); ++folder) {
        DIR* const dir = dirs[folder];
        if (!dir) {
            continue;
        }
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            // `take` goes first because it looks only at the name, while IsListedFile may need a
            // system call. A file that arrived since the first pass is still added, as the buffers
            // can grow.
            if (take(name) && IsListedFile(::dirfd(dir), *entry)) {
                list.add(name, IsValidUtf8(name), quint8(folder));
            }
        }
        ::closedir(dir);
    }
    list.sort();
    return list;
}
#endif

NoticeList NoticeList::Of(const QList<ListedName>& names) {
    NoticeList list;
    for (const ListedName& listed : names) {
        const QByteArray name = listed.name.toUtf8();
        list.add({name.constData(), size_t(name.size())}, listed.decodable, listed.folder);
    }
    list.sort();
    return list;
}

QString NoticeList::name(qsizetype index) const {
    const std::string_view bytes = bytesOf(index);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

bool NoticeList::decodable(qsizetype index) const {
    return (bytes_[starts_[index]] & kUndecodable) == 0;
}

int NoticeList::folderOf(qsizetype index) const {
    return quint8(bytes_[starts_[index]]) >> 1;
}

std::string_view NoticeList::bytesOf(qsizetype index) const {
    // The view's length is found by searching for the NUL that add() wrote. It points into bytes_,
    // so it holds only while that buffer is unchanged.
    return bytes_.constData() + starts_[index] + 1;
}

void NoticeList::add(std::string_view name, bool decodable, quint8 folder) {
    // The offset is taken before the append, so it points at the tag: after "a.plx" at 0 the next
    // name starts at 7.
    starts_.push_back(quint32(bytes_.size()));
    bytes_.append(Tag(decodable, folder)).append(name.data(), qsizetype(name.size())).append('\0');
}

void NoticeList::sort() {
    // Past each name's first byte, which tells its folder: the same name in two folders comes
    // in the folders' order.
    const char* const tags = bytes_.constData();
    const char* const bytes = tags + 1;
    std::sort(starts_.begin(), starts_.end(), [bytes, tags](quint32 a, quint32 b) {
        if (ComesBefore(bytes + a, bytes + b)) {
            return true;
        }
        // Neither name comes before the other, so they are the same and the tag decides: for valid
        // names folder 0 has tag 0 and folder 1 has tag 2.
        return !ComesBefore(bytes + b, bytes + a) && quint8(tags[a]) < quint8(tags[b]);
    });
    // Squeezing may move the buffers, so it waits until the sort no longer uses the pointers taken
    // above.
    starts_.squeeze();
    bytes_.squeeze();
}

}  // namespace Posting
