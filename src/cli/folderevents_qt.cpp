// QFileSystemWatcher, where there is no inotify: the folder's notification names nothing and
// tells nothing of a file's content, so each change of the folder asks for a full look, and the
// files to be told of are watched one by one.
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include "cli/folderevents_p.h"

namespace Cli {

struct FolderEvents::Host {
    QFileSystemWatcher watcher;
};

FolderEvents::FolderEvents(QString folder)
    : folder_(std::move(folder)), host_(std::make_unique<Host>()) {
    connect(&host_->watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!QFileInfo(folder_).isDir()) {
            emit folderGone();
        } else {
            emit lost();
        }
    });
    connect(&host_->watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { emit touched({QFileInfo(path).fileName()}); });
}

FolderEvents::~FolderEvents() = default;

bool FolderEvents::listen() {
    if (host_->watcher.directories().contains(folder_) || host_->watcher.addPath(folder_)) {
        problem_.clear();
        return true;
    }
    problem_ = QFileInfo(folder_).isDir()
                   ? QStringLiteral("the system cannot watch the folder for changes")
                   : QStringLiteral("No such file or directory");
    return false;
}

void FolderEvents::watchFiles(const QStringList& names) {
    const QStringList files = host_->watcher.files();
    const QSet<QString> watched(files.cbegin(), files.cend());
    for (const QString& name : names) {
        const QString path = QDir(folder_).filePath(name);
        if (!watched.contains(path) && QFileInfo::exists(path)) {
            host_->watcher.addPath(path);
        }
    }
}

}  // namespace Cli
