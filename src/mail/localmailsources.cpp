/*
 * Hands out local messages by index: a Maildir's as a folder number plus a file name, an mbox's
 * through one scanned file. The constructors fix the list first, and read() then fills one entry
 * for each index from `first` on. For a Maildir, settled() works on the same indices and may
 * rename the files, while the list keeps the old names, so a message has to be read before its
 * batch is settled.
 */
#include "mail/localmailsources.h"

#include <QDir>

#include "mail/maildir.h"

namespace Mail {
namespace {

// As for a folder of notice files: a handful of readers keeps the disk busy; more only contend.
constexpr int kReaders = 4;

}  // namespace

// folders_ must stay declared before names_, which is built from it and whose folder numbers index
// it.
MaildirSource::MaildirSource(const QString& folder, MaildirMarks marks)
    : folders_(MaildirFolders(folder)),
      names_(Posting::NoticeList::FilesOf(folders_)),
      marks_(std::move(marks)) {}

MaildirSource::MaildirSource(const QStringList& paths, MaildirMarks marks)
    : marks_(std::move(marks)) {
    QList<Posting::ListedName> names;
    for (const QString& path : paths) {
        // "/m/new/a" gives cut 7: the folder "/m/new/", which keeps its separator because path()
        // just joins the two, and the name "a".
        const qsizetype cut = path.lastIndexOf(QDir::separator()) + 1;
        const QString folder = path.left(cut);
        qsizetype index = folders_.indexOf(folder);
        if (index < 0) {
            index = folders_.size();
            folders_.append(folder);
        }
        names.append({path.mid(cut), true, quint8(index)});
    }
    names_ = Posting::NoticeList::Of(names);
}

QString MaildirSource::path(qsizetype index) const {
    return folders_[names_.folderOf(index)] + names_.name(index);
}

int MaildirSource::readers() const {
    return kReaders;
}

void MaildirSource::read(qsizetype first, std::span<Posting::NoticeRead* const> into) {
    for (size_t i = 0; i < into.size(); ++i) {
        Posting::NoticeRead& notice = *into[i];
        const qsizetype index = first + qsizetype(i);
        notice.name = path(index);
        if (names_.decodable(index)) {
            ReadMessageFile(notice.name, &notice);
        } else {
            // ReadMessageFile() clears the bytes on the other branch; here those of an earlier
            // read would stay beside the failure.
            notice.bytes.clear();
            notice.failure = Posting::UndecodableNameReason();
        }
    }
}

void MaildirSource::settled(qsizetype first, std::span<const Posting::RunLogEntry> entries) {
    if (!marks_.markRead && marks_.moveTo.isEmpty()) {
        return;
    }
    using Outcome = Posting::RunLogEntry::Outcome;
    const QString what = marks_.moveTo.isEmpty()
                             ? QStringLiteral("not marked read")
                             : QStringLiteral("not moved to %1").arg(marks_.moveTo);
    for (size_t i = 0; i < entries.size(); ++i) {
        // A duplicate's notice is in the table already, so its message is marked like a saved one;
        // any other outcome leaves the message as it was.
        if (entries[i].outcome != Outcome::Saved && entries[i].outcome != Outcome::Duplicate) {
            continue;
        }
        QString error;
        if (!MarkMessage(path(first + qsizetype(i)), marks_.markRead, marks_.moveTo, &error)) {
            markFailures_.add(what, error, 1);
        }
    }
}

MboxSource::MboxSource(const QString& path, qint64 from, qint64 before)
    : path_(path), before_(before), mbox_(path) {
    mbox_.scan(from);
}

int MboxSource::readers() const {
    return kReaders;
}

void MboxSource::read(qsizetype first, std::span<Posting::NoticeRead* const> into) {
    for (size_t i = 0; i < into.size(); ++i) {
        const qsizetype index = first + qsizetype(i);
        Posting::NoticeRead& notice = *into[i];
        // Numbers start at 1 and go on from the look before: with before_ 10, index 0 is named
        // FILE:11.
        notice.name = MboxFile::NameOf(path_, before_ + index + 1);
        mbox_.read(index, &notice);
    }
}

}  // namespace Mail
