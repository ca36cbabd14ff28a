/*
 * Works on a message's state where a Maildir keeps it, in the file's name and folder:
 * MarkMessage() works out one target path for flag and move together, then renames once. Listing
 * goes through MaildirFolders(), whose order gives the folder numbers that NoticeList returns.
 * Reading checks the opening, the size and the read itself before the bytes go to
 * ReadMessageNotice(), and a check that fails ends it there.
 */
#include "mail/maildir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "mail/messagenotice.h"
#include "posting/foldersource.h"
#include "posting/noticelist.h"

namespace Mail {
namespace {

// A message file's name with the S flag among its flags: "NAME:2,FLAGS", the flags in ASCII
// order.
QString WithSeenFlag(const QString& name) {
    // "a" becomes "a:2,S" and "a:2,FT" becomes "a:2,FST". A name that has the S already comes back
    // unchanged, by which MarkMessage() can tell that nothing is left to do.
    const qsizetype info = name.lastIndexOf(QLatin1String(":2,"));
    if (info < 0) {
        return name + QStringLiteral(":2,S");
    }
    QString flags = name.mid(info + 3);
    if (!flags.contains(u'S')) {
        flags += u'S';
        std::sort(flags.begin(), flags.end());
    }
    return name.left(info + 3) + flags;
}

bool MakeMaildir(const QString& folder) {
    const QDir dir(folder);
    // mkpath() also succeeds on a folder that exists, so this can run before each move.
    // IsMaildir() does not ask for tmp/, but programs that deliver into a Maildir write there
    // first.
    return dir.mkpath(QStringLiteral("cur")) && dir.mkpath(QStringLiteral("new")) &&
           dir.mkpath(QStringLiteral("tmp"));
}

}  // namespace

bool MarkMessage(const QString& path, bool markRead, const QString& moveTo, QString* error) {
    const QFileInfo file(path);
    QString name = file.fileName();
    // Without markRead the message keeps its subfolder: one from new/ arrives in new/ of the other
    // Maildir and still counts as new there.
    QString subfolder = file.dir().dirName();  // cur or new
    if (markRead) {
        name = WithSeenFlag(name);
        subfolder = QStringLiteral("cur");
    }
    QDir maildir = file.dir();
    maildir.cdUp();
    QString target = maildir.filePath(subfolder + u'/' + name);
    if (!moveTo.isEmpty()) {
        if (!MakeMaildir(moveTo)) {
            *error = QStringLiteral("cannot make the Maildir %1").arg(moveTo);
            return false;
        }
        target = QDir(moveTo).filePath(subfolder + u'/' + name);
    }
    // The message is in cur/ with its S flag and has nowhere else to go: there is nothing to
    // rename, and that is a success.
    if (target == path) {
        return true;
    }
    // QFile copies where a rename cannot cross into another file system.
    QFile message(path);
    // QFile::rename() does not overwrite: when the target exists it fails, and the message stays
    // where it is.
    if (!message.rename(target)) {
        // The folder alone, so that every message held back for the same cause tells it alike.
        *error = QStringLiteral("cannot move messages into %1: %2")
                     .arg(QFileInfo(target).path(), message.errorString());
        return false;
    }
    return true;
}

bool IsMaildir(const QString& folder) {
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QStringLiteral("cur"))).isDir() &&
           QFileInfo(dir.filePath(QStringLiteral("new"))).isDir();
}

QStringList MaildirFolders(const QString& folder) {
    const QDir maildir(folder);
    return {Posting::PathInFolder(maildir.filePath(QStringLiteral("cur")), QString()),
            Posting::PathInFolder(maildir.filePath(QStringLiteral("new")), QString())};
}

QStringList MaildirMessages(const QString& folder) {
    const QStringList folders = MaildirFolders(folder);
    const Posting::NoticeList names = Posting::NoticeList::FilesOf(folders);
    QStringList paths;
    paths.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        paths.append(folders[names.folderOf(i)] + names.name(i));
    }
    return paths;
}

void ReadMessageFile(const QString& path, Posting::NoticeRead* read) {
    // Both fields empty is the answer for a file that is gone, so nothing from an earlier read may
    // stay in them.
    read->bytes.clear();
    read->failure.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (QFileInfo::exists(path)) {
            read->failure = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        }
        return;
    }
    // Asked before readAll(), so that an oversized file is not loaded first; one of exactly
    // kMaxMessageBytes still passes.
    if (file.size() > kMaxMessageBytes) {
        read->failure = QStringLiteral(
                            "the message holds %1 bytes; a notice's message holds at "
                            "most %2")
                            .arg(file.size())
                            .arg(kMaxMessageBytes);
        return;
    }
    const QByteArray message = file.readAll();
    // readAll() can return part of a file when it fails, so the error is checked before the bytes
    // are used.
    if (file.error() != QFileDevice::NoError) {
        read->failure = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return;
    }
    ReadMessageNotice(std::string_view(message.constData(), size_t(message.size())), read);
}

}  // namespace Mail
