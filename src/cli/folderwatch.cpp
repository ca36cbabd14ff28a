#include "cli/folderwatch_p.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace Cli {
namespace {

// Long enough to take in a burst of notifications, short beside any settle time.
constexpr int kScanDelayMs = 50;

}  // namespace

FolderWatch::FolderWatch(QString folder, int settleMs, int rescanSeconds)
    : folder_(std::move(folder)), settleMs_(settleMs) {
    scanSoon_.setSingleShot(true);
    scanSoon_.setInterval(kScanDelayMs);
    connect(&scanSoon_, &QTimer::timeout, this, &FolderWatch::scan);
    settleTick_.setInterval(std::clamp(settleMs / 4, 10, 250));
    connect(&settleTick_, &QTimer::timeout, this, &FolderWatch::checkSettling);
    rescan_.setInterval(rescanSeconds * 1000);
    connect(&rescan_, &QTimer::timeout, this, [this] {
        // A folder that was deleted and made again is a new folder to the notification.
        if (!watcher_.directories().contains(folder_)) {
            watcher_.addPath(folder_);
        }
        scan();
    });
    const auto scanSoon = [this] { scanSoon_.start(); };
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, scanSoon);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, scanSoon);
}

Posting::NoticeList FolderWatch::start() {
    clock_.start();
    watcher_.addPath(folder_);
    rescan_.start();
    Posting::NoticeList names = Posting::NoticeList::Of(folder_);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names.name(i);
        handled_.insert(name, stateOf(name));
    }
    return names;
}

void FolderWatch::watchForChange(const QStringList& names) {
    const QStringList files = watcher_.files();
    const QSet<QString> watched(files.cbegin(), files.cend());
    for (const QString& name : names) {
        const QString path = QDir(folder_).filePath(name);
        // A name that is not valid UTF-8 opens nothing: only its renaming can put it right.
        if (!watched.contains(path) && QFileInfo::exists(path)) {
            watcher_.addPath(path);
        }
    }
}

void FolderWatch::retryLater(const QStringList& names) {
    for (const QString& name : names) {
        handled_.remove(name);
    }
}

FolderWatch::FileState FolderWatch::stateOf(const QString& name) const {
    const QFileInfo info(QDir(folder_).filePath(name));
    if (!info.exists()) {
        return {};
    }
    return {info.size(), info.lastModified().toMSecsSinceEpoch(),
            info.metadataChangeTime().toMSecsSinceEpoch()};
}

void FolderWatch::scan() {
    const Posting::NoticeList names = Posting::NoticeList::Of(folder_);
    QHash<QString, FileState> listed;
    listed.reserve(names.size());
    QList<Posting::ListedName> unreadable;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names.name(i);
        const FileState state = stateOf(name);
        listed.insert(name, state);
        if (!names.decodable(i)) {
            // It cannot be read to see whether it is still, nor posted: it is reported at once.
            if (!handled_.contains(name)) {
                handled_.insert(name, state);
                unreadable.push_back({name, false});
            }
            continue;
        }
        const auto handled = handled_.constFind(name);
        if (handled != handled_.cend() && *handled == state) {
            continue;
        }
        const auto settling = settling_.find(name);
        if (settling == settling_.end()) {
            settling_.insert(name, {state, clock_.elapsed()});
            watcher_.removePath(QDir(folder_).filePath(name));
        } else if (settling->state != state) {
            *settling = {state, clock_.elapsed()};
        }
    }
    // A file that went away is new when it comes back.
    const auto gone = [&](const QString& name) { return !listed.contains(name); };
    handled_.removeIf([&](const auto& entry) { return gone(entry.key()); });
    settling_.removeIf([&](const auto& entry) { return gone(entry.key()); });
    if (!settling_.isEmpty() && !settleTick_.isActive()) {
        settleTick_.start();
    }
    if (!unreadable.isEmpty()) {
        emit settled(Posting::NoticeList::Of(unreadable));
    }
}

void FolderWatch::checkSettling() {
    QList<Posting::ListedName> still;
    const qint64 now = clock_.elapsed();
    for (auto it = settling_.begin(); it != settling_.end();) {
        const FileState state = stateOf(it.key());
        if (state.size < 0) {
            it = settling_.erase(it);
            continue;
        }
        if (state != it->state) {
            *it = {state, now};
        } else if (now - it->stillSinceMs >= settleMs_) {
            still.push_back({it.key()});
            handled_.insert(it.key(), state);
            it = settling_.erase(it);
            continue;
        }
        ++it;
    }
    if (settling_.isEmpty()) {
        settleTick_.stop();
    }
    if (!still.isEmpty()) {
        emit settled(Posting::NoticeList::Of(still));
    }
}

}  // namespace Cli
