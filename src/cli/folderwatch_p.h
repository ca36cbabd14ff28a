// Which notice files of a folder have arrived or changed and have since been still for the
// settle time, so that a notice still being written is never taken half-written. The host's
// change notification names the files to look at; a slow full rescan finds what it does not
// tell, as on many network shares. A folder that goes away is looked for until it comes back.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "cli/folderevents_p.h"
#include "posting/noticelist.h"

namespace Cli {

class FolderWatch final : public QObject {
    Q_OBJECT

public:
    FolderWatch(QString folder, int settleMs, int rescanSeconds);

    /// Starts watching and returns the notice files there now, each taken as handled in the
    /// state it is in: the run over the whole folder posts them.
    Posting::NoticeList start();
    /// Files that got no row: a change to one brings it back, even where the folder's own
    /// notification says nothing of a file's content.
    void watchForChange(const QStringList& names);
    /// Files that could not be posted for now (the database did not answer): they come back in
    /// a moment, and at the next rescan or arrival.
    void retryLater(const QStringList& names);

signals:
    /// Files that arrived or changed and have been still since for the settle time, and names
    /// that are not valid UTF-8 as soon as they appear, since nothing can be read of them.
    void settled(const Posting::NoticeList& names);
    /// What the user should know, once: the folder is gone, or back, or the host cannot tell
    /// of arrivals, which the rescan then finds.
    void said(const QString& message);

private:
    // A file as the folder listing shows it; a file is still while this stays the same.
    struct FileState {
        qint64 size = -1;  // -1: no such notice file
        qint64 modified = 0;
        qint64 metadataChanged = 0;  // a rename over the name changes this, if nothing else
        friend bool operator==(const FileState&, const FileState&) = default;
    };
    struct Settling {
        FileState state;
        qint64 stillSinceMs;
    };

    FileState stateOf(const QString& name) const;
    /// Starts `name`, in `state`, on its settle time unless it is as it was when last posted.
    void consider(const QString& name, const FileState& state);
    void touch(const QStringList& names);
    void scan();
    void checkSettling();
    void listen();
    void folderGone();
    void lookForFolder();

    QString folder_;
    int settleMs_;
    int rescanSeconds_;
    FolderEvents events_;
    QTimer scanSoon_;  // one scan for a burst of changes that the host could not name
    QTimer settleTick_;
    QTimer rescan_;
    QTimer retry_;
    QTimer lookForFolder_;
    QElapsedTimer clock_;
    bool gone_ = false;
    QString unheard_;   // why the host cannot tell of arrivals, once said
    QString unlisted_;  // why the folder could not be listed at the last rescan, once said
    QStringList retrying_;
    QHash<QString, FileState> handled_;  // the state each file was in when it was last posted
    QHash<QString, Settling> settling_;
};

}  // namespace Cli
