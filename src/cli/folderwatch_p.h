// Which notice files of a folder have arrived or changed and have since been still for the
// settle time, so that a notice still being written is never taken half-written. The host's
// change notification says when to look; a slow full rescan finds what it does not tell, as on
// many network shares.
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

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
    /// Files that could not be posted for now (the database did not answer): they come back at
    /// the next rescan or arrival.
    void retryLater(const QStringList& names);

signals:
    /// Files that arrived or changed and have been still since for the settle time, and names
    /// that are not valid UTF-8 as soon as they appear, since nothing can be read of them.
    void settled(const Posting::NoticeList& names);

private:
    // A file as the folder listing shows it; a file is still while this stays the same.
    struct FileState {
        qint64 size = -1;
        qint64 modified = 0;
        qint64 metadataChanged = 0;  // a rename over the name changes this, if nothing else
        friend bool operator==(const FileState&, const FileState&) = default;
    };
    struct Settling {
        FileState state;
        qint64 stillSinceMs;
    };

    FileState stateOf(const QString& name) const;
    void scan();
    void checkSettling();

    QString folder_;
    int settleMs_;
    QFileSystemWatcher watcher_;
    QTimer scanSoon_;  // one scan for a burst of notifications
    QTimer settleTick_;
    QTimer rescan_;
    QElapsedTimer clock_;
    QHash<QString, FileState> handled_;  // the state each file was in when it was last posted
    QHash<QString, Settling> settling_;
};

}  // namespace Cli
