#include "cli/folderwatch_p.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace Cli {
namespace {

// Long enough to take in a burst of notifications, short beside any settle time.
constexpr int kScanDelayMs = 50;
// How soon a notice that met a database that did not answer is tried again.
constexpr int kRetryMs = 2000;
// How often a folder that went away is looked for.
constexpr int kLookForFolderMs = 1000;

// What NoticeList lists: "*.plx" in any case, no hidden file.
bool IsNoticeName(const QString& name) {
    return !name.startsWith(u'.') && name.endsWith(QLatin1String(".plx"), Qt::CaseInsensitive);
}

}  // namespace

FolderWatch::FolderWatch(QString folder, int settleMs, int rescanSeconds)
    : folder_(std::move(folder)),
      settleMs_(settleMs),
      rescanSeconds_(rescanSeconds),
      events_(folder_) {
    scanSoon_.setSingleShot(true);
    scanSoon_.setInterval(kScanDelayMs);
    connect(&scanSoon_, &QTimer::timeout, this, &FolderWatch::scan);
    settleTick_.setInterval(std::clamp(settleMs / 4, 10, 250));
    connect(&settleTick_, &QTimer::timeout, this, &FolderWatch::checkSettling);
    rescan_.setInterval(rescanSeconds * 1000);
    connect(&rescan_, &QTimer::timeout, this, [this] {
        if (!gone_) {
            listen();  // the limit of watches may have been raised
            scan();
        }
    });
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { touch(std::exchange(retrying_, {})); });
    lookForFolder_.setInterval(kLookForFolderMs);
    connect(&lookForFolder_, &QTimer::timeout, this, &FolderWatch::lookForFolder);
    connect(&events_, &FolderEvents::touched, this, &FolderWatch::touch);
    connect(&events_, &FolderEvents::lost, &scanSoon_, qOverload<>(&QTimer::start));
    connect(&events_, &FolderEvents::folderGone, this, &FolderWatch::folderGone);
}

Posting::NoticeList FolderWatch::start() {
    clock_.start();
    listen();
    rescan_.start();
    Posting::NoticeList names = Posting::NoticeList::Of(folder_);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names.name(i);
        handled_.insert(name, stateOf(name));
    }
    return names;
}

void FolderWatch::watchForChange(const QStringList& names) {
    events_.watchFiles(names);
}

void FolderWatch::retryLater(const QStringList& names) {
    for (const QString& name : names) {
        handled_.remove(name);
    }
    retrying_ << names;
    if (!retry_.isActive()) {
        retry_.start();
    }
}

FolderWatch::FileState FolderWatch::stateOf(const QString& name) const {
    const QFileInfo info(QDir(folder_).filePath(name));
    if (!info.isFile()) {
        return {};
    }
    return {info.size(), info.lastModified().toMSecsSinceEpoch(),
            info.metadataChangeTime().toMSecsSinceEpoch()};
}

void FolderWatch::consider(const QString& name, const FileState& state) {
    const auto handled = handled_.constFind(name);
    if (handled != handled_.cend() && *handled == state) {
        return;
    }
    const auto settling = settling_.find(name);
    if (settling == settling_.end()) {
        settling_.insert(name, {state, clock_.elapsed()});
    } else if (settling->state != state) {
        *settling = {state, clock_.elapsed()};
    }
    if (!settleTick_.isActive()) {
        settleTick_.start();
    }
}

// An arrival is looked at by its own name: a folder of a hundred thousand posted notices is
// never listed for it.
void FolderWatch::touch(const QStringList& names) {
    if (gone_) {
        return;
    }
    for (const QString& name : names) {
        if (!IsNoticeName(name)) {
            continue;
        }
        const FileState state = stateOf(name);
        if (state.size < 0) {
            // A file that went away is new when it comes back.
            handled_.remove(name);
            settling_.remove(name);
        } else {
            consider(name, state);
        }
    }
}

void FolderWatch::scan() {
    if (gone_) {
        return;
    }
    const Posting::NoticeList names = Posting::NoticeList::Of(folder_);
    if (names.isEmpty()) {
        if (!QFileInfo(folder_).isDir()) {
            folderGone();
            return;
        }
        // A folder that cannot be listed for now (no permission, no file descriptor left)
        // keeps what is known of its files until it can be.
        const QString failure = Posting::ListingFailure(folder_);
        if (!failure.isEmpty()) {
            if (failure != unlisted_) {
                unlisted_ = failure;
                emit said(QStringLiteral("cannot list the folder %1: %2").arg(folder_, failure));
            }
            return;
        }
    }
    unlisted_.clear();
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
        consider(name, state);
    }
    // A file that went away is new when it comes back.
    const auto gone = [&](const QString& name) { return !listed.contains(name); };
    handled_.removeIf([&](const auto& entry) { return gone(entry.key()); });
    settling_.removeIf([&](const auto& entry) { return gone(entry.key()); });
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
    if (still.isEmpty()) {
        return;
    }
    // The notices that wait for the database go along: if it answers for one, it does for all.
    for (const QString& name : std::exchange(retrying_, {})) {
        const FileState state = stateOf(name);
        if (state.size >= 0 && !settling_.contains(name) && !handled_.contains(name)) {
            still.push_back({name});
            handled_.insert(name, state);
        }
    }
    retry_.stop();
    emit settled(Posting::NoticeList::Of(still));
}

void FolderWatch::listen() {
    if (events_.listen()) {
        unheard_.clear();
        return;
    }
    if (events_.problem() != unheard_) {
        unheard_ = events_.problem();
        emit said(QStringLiteral("%1; arrivals in %2 are found by the rescan every %3 seconds")
                      .arg(unheard_, folder_)
                      .arg(rescanSeconds_));
    }
}

void FolderWatch::folderGone() {
    if (gone_) {
        return;
    }
    gone_ = true;
    settling_.clear();
    settleTick_.stop();
    emit said(
        QStringLiteral("the folder %1 is gone; the watch waits for it to come back").arg(folder_));
    lookForFolder_.start();
}

// The files of a folder that is back are looked at as they are: those it held before, as they
// were, are not posted again.
void FolderWatch::lookForFolder() {
    if (!Posting::ListingFailure(folder_).isEmpty()) {
        return;
    }
    lookForFolder_.stop();
    gone_ = false;
    emit said(QStringLiteral("the folder %1 is back").arg(folder_));
    listen();
    scan();
}

}  // namespace Cli
