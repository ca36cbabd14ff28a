// inotify on the folder itself: its events name the file, for every change to a file in it, so
// no file needs a watch of its own.
#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/folderevents_p.h"

namespace Cli {
namespace {

constexpr uint32_t kFileEvents =
    IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
constexpr uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;

QString LimitReached(const char* limit) {
    return QStringLiteral("the limit of %1 is reached").arg(QLatin1String(limit));
}

}  // namespace

struct FolderEvents::Host {
    int fd = -1;
    int watch = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Host() {
        // Goes before the close: Qt wants a notifier disabled before its descriptor is closed, and
        // the member's own destruction would come only after this body.
        notifier.reset();
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

FolderEvents::FolderEvents(QString folder)
    : folder_(std::move(folder)), host_(std::make_unique<Host>()) {}

FolderEvents::~FolderEvents() = default;

// Can be called again after a failure: the descriptor and notifier are made once and kept, so a
// retry after a refused or lost watch only adds the watch.
bool FolderEvents::listen() {
    Host& host = *host_;
    if (host.fd < 0) {
        // Non-blocking, so that the read loop below ends once the queue is empty instead of
        // hanging the event loop.
        host.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (host.fd < 0) {
            problem_ = errno == EMFILE ? LimitReached(
                                             "inotify instances "
                                             "(fs.inotify.max_user_instances) or of "
                                             "open files")
                                       : QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        host.notifier = std::make_unique<QSocketNotifier>(host.fd, QSocketNotifier::Read);
        connect(host.notifier.get(), &QSocketNotifier::activated, this, [this] {
            Host& host = *host_;
            QStringList names;
            bool unknown = false;
            bool gone = false;
            alignas(inotify_event) char buffer[64 * 1024];
            for (ssize_t got = 0; (got = ::read(host.fd, buffer, sizeof buffer)) > 0;) {
                for (const char* at = buffer; at < buffer + got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    // len counts the padding after the name: for a.plx the kernel stores 16 bytes,
                    // so the step is 16 + 16 = 32, while strlen below finds the 5 real ones.
                    at += sizeof(inotify_event) + event->len;
                    // Tested first because an overflow event has wd -1 and would otherwise be
                    // dropped as one from another watch.
                    if ((event->mask & IN_Q_OVERFLOW) != 0) {
                        unknown = true;
                    } else if (event->wd != host.watch) {
                        continue;  // from a watch given up already
                    } else if ((event->mask & (kFolderEvents | IN_IGNORED)) != 0) {
                        gone = true;
                    } else if (event->len > 0) {
                        QStringDecoder utf8(QStringDecoder::Utf8);
                        const QString name = utf8.decode(
                            QByteArrayView(event->name, qsizetype(std::strlen(event->name))));
                        // A name that is not UTF-8 is known to the full look alone.
                        unknown = unknown || utf8.hasError();
                        if (!utf8.hasError()) {
                            names << name;
                        }
                    }
                }
            }
            // The signals wait until the queue is drained, so a burst gives one list, which can
            // hold a name more than once.
            if (!names.isEmpty()) {
                emit touched(names);
            }
            if (unknown) {
                emit lost();
            }
            if (gone && host.watch >= 0) {
                // A folder moved away keeps its watch; the path is what the user named.
                ::inotify_rm_watch(host.fd, host.watch);
                // Cleared before the signal, so that a slot calling listen() adds a new watch
                // instead of getting true for the old one.
                host.watch = -1;
                emit folderGone();
            }
        });
    }
    if (host.watch >= 0) {
        return true;
    }
    // IN_ONLYDIR makes a path that is a plain file fail here.
    host.watch = ::inotify_add_watch(host.fd, QFile::encodeName(folder_).constData(),
                                     kFileEvents | kFolderEvents | IN_ONLYDIR);
    if (host.watch < 0) {
        // From inotify_add_watch this errno means the watch limit, while its standard text would
        // speak of disk space.
        problem_ = errno == ENOSPC
                       ? LimitReached("the system's inotify watches (fs.inotify.max_user_watches)")
                       : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    problem_.clear();
    return true;
}

// Nothing to do: the folder's own watch already reports writes to its files.
void FolderEvents::watchFiles(const QStringList&) {}

}  // namespace Cli
