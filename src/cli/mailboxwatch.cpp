#include "cli/mailboxwatch_p.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include <sys/stat.h>

#include "cli/postingsource_p.h"
#include "mail/imapsession.h"
#include "mail/imapsource.h"
#include "mail/localmailsources.h"
#include "mail/maildir.h"
#include "mail/mailpassword.h"

namespace Cli {
namespace {

// A signal handler can only leave a mark, and the IDLE thread another; the watch looks for
// both this often.
constexpr int kCheckMs = 100;
// A server ends an IDLE after 30 minutes; it is renewed before.
constexpr int kIdleRenewSeconds = 25 * 60;
// A connection that dropped is made again after a pause that doubles up to a minute.
constexpr int kFirstPauseMs = 1000;
constexpr int kLongestPauseMs = 60 * 1000;

// The secret of a watch's connections, shared by its looks and its IDLE. A bearer token
// expires (within an hour, often) while the watch goes on, so once the server refuses the line
// of mail_password_command the command is run again, as a token's helper expects; a password
// kept elsewhere stays as it is.
class WatchSecret {
public:
    WatchSecret(Mail::MailSecret secret, QString command)
        : secret_(std::move(secret)), command_(std::move(command)) {}

    Mail::MailSecret current() const {
        const std::lock_guard lock(mutex_);
        return secret_;
    }
    /// After the server refused `used`: whether there is another secret to try now.
    bool renew(const Mail::MailSecret& used) {
        const std::lock_guard lock(mutex_);
        if (secret_.text != used.text) {
            return true;  // the other connection has renewed it already
        }
        if (!used.mayBeBearerToken || command_.isEmpty()) {
            return false;
        }
        const Mail::FoundPassword found = Mail::CommandPassword(command_);
        if (!found.error.isEmpty() || found.secret.text == used.text) {
            return false;
        }
        secret_ = found.secret;
        return true;
    }

private:
    mutable std::mutex mutex_;
    Mail::MailSecret secret_;
    const QString command_;
};

// One look at the mailbox: a source of what arrived since the last look, or none when nothing
// did. After the batch, `posted` tells whether it reached the database; if not, the next look
// takes the same messages again. done() tells what could not be done to the messages (a
// keyword, a move) while the source still lives.
class Looks {
public:
    virtual ~Looks() = default;
    virtual std::unique_ptr<Posting::NoticeSource> next() = 0;
    virtual Mail::MarkFailures done(bool posted) = 0;
};

class MaildirLooks final : public Looks {
public:
    MaildirLooks(QString folder, Mail::MaildirMarks marks)
        : folder_(std::move(folder)), marks_(std::move(marks)) {}

    std::unique_ptr<Posting::NoticeSource> next() override {
        arrived_.clear();
        for (const QString& path : Mail::MaildirMessages(folder_)) {
            if (!seen_.contains(path)) {
                arrived_.append(path);
            }
        }
        if (arrived_.isEmpty()) {
            return nullptr;
        }
        auto source = std::make_unique<Mail::MaildirSource>(arrived_, marks_);
        source_ = source.get();
        return source;
    }
    Mail::MarkFailures done(bool posted) override {
        if (posted) {
            seen_.unite(QSet<QString>(arrived_.cbegin(), arrived_.cend()));
        }
        return std::exchange(source_, nullptr)->markFailures();
    }

private:
    QString folder_;
    Mail::MaildirMarks marks_;
    QSet<QString> seen_;
    QStringList arrived_;
    Mail::MaildirSource* source_ = nullptr;  // of the look under way
};

// The messages appended since the last look; a file that was replaced, or is shorter than what
// was read, is read again whole.
class MboxLooks final : public Looks {
public:
    explicit MboxLooks(QString path, const Console& console)
        : path_(std::move(path)), console_(console) {}

    std::unique_ptr<Posting::NoticeSource> next() override {
        struct stat file {};
        if (::stat(QFile::encodeName(path_).constData(), &file) != 0) {
            return nullptr;
        }
        const auto inode = qint64(file.st_ino);
        const auto size = qint64(file.st_size);
        if (size == end_ && inode == inode_) {
            return nullptr;
        }
        const bool appended = inode == inode_ && size > end_;
        auto source =
            std::make_unique<Mail::MboxSource>(path_, appended ? end_ : 0, appended ? count_ : 0);
        if (!source->failure().isEmpty()) {
            console_.report(source->failure());
            return nullptr;
        }
        pending_ = {inode, source->end(), (appended ? count_ : 0) + source->size()};
        return source;
    }
    Mail::MarkFailures done(bool posted) override {
        if (posted) {
            std::tie(inode_, end_, count_) = pending_;
        }
        return {};  // an mbox is never changed
    }

private:
    QString path_;
    const Console& console_;
    qint64 inode_ = -1;
    qint64 end_ = -1;
    qint64 count_ = 0;
    std::tuple<qint64, qint64, qint64> pending_;
};

class ImapLooks final : public Looks {
public:
    ImapLooks(Mail::ImapChoices choices, WatchSecret& secret, const Console& console)
        : choices_(std::move(choices)), secret_(secret), console_(console) {}

    std::unique_ptr<Posting::NoticeSource> next() override {
        choices_.secret = secret_.current();
        auto source = std::make_unique<Mail::ImapSource>(choices_);
        if (source->secretRefused() && secret_.renew(choices_.secret)) {
            choices_.secret = secret_.current();
            source = std::make_unique<Mail::ImapSource>(choices_);
        }
        const QString failure = source->failure();
        if (failure != lastFailure_) {
            console_.report(failure.isEmpty()
                                ? QStringLiteral("%1 answers again").arg(choices_.address.shown())
                                : failure);
            lastFailure_ = failure;
        }
        if (!failure.isEmpty() || source->size() == 0) {
            return nullptr;
        }
        source_ = source.get();
        return source;
    }
    Mail::MarkFailures done(bool) override {
        // A connection lost while the messages were fetched needs no word here: the next
        // look that cannot connect says so.
        return std::exchange(source_, nullptr)->finish().marks;
    }

private:
    Mail::ImapChoices choices_;
    WatchSecret& secret_;
    const Console& console_;
    QString lastFailure_;
    Mail::ImapSource* source_ = nullptr;  // of the look under way
};

// Holds an IDLE open on a connection of its own, on a thread of its own, and raises a flag when
// the server tells of a change; a connection that drops is made again after a growing pause.
class IdleWatch {
public:
    IdleWatch(Mail::ImapChoices choices, WatchSecret& secret)
        : choices_(std::move(choices)), secret_(secret), thread_([this] { run(); }) {}
    ~IdleWatch() {
        stopping_ = true;
        thread_.join();
    }

    /// Whether the server told of a change since the last call.
    bool takeChange() { return changed_.exchange(false); }
    /// Whether the server has no IDLE, so that only the rescans look.
    bool unsupported() const { return unsupported_; }

private:
    void run() {
        int pauseMs = kFirstPauseMs;
        while (!stopping_) {
            Mail::ImapSession session;
            Mail::ImapSession::Mailbox mailbox;
            QString error;
            const Mail::MailSecret secret = secret_.current();
            if (session.connect(choices_.address, choices_.caFile, &error) &&
                session.login(choices_.address.user, secret, &error) &&
                session.open(choices_.address.mailbox, true, &mailbox, &error)) {
                if (!session.canIdle()) {
                    unsupported_ = true;
                    return;
                }
                // IDLE tells only of what comes after this mailbox was opened: a message that
                // arrived since the last look and before is found by one more look.
                changed_ = true;
                pauseMs = kFirstPauseMs;
                bool changed = false;
                while (!stopping_ && session.idle(
                                         kIdleRenewSeconds, [this] { return stopping_.load(); },
                                         &changed, &error)) {
                    if (changed) {
                        changed_ = true;
                    }
                }
                session.logout();
            } else if (session.loginRefused()) {
                secret_.renew(secret);
            }
            // Made again, and the mailbox looked at again, once the pause is over.
            for (int waited = 0; waited < pauseMs && !stopping_; waited += kCheckMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kCheckMs));
            }
            pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
            changed_ = true;
        }
    }

    const Mail::ImapChoices choices_;
    WatchSecret& secret_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> changed_{false};
    std::atomic<bool> unsupported_{false};
    std::thread thread_;
};

}  // namespace

bool WatchMailbox(const Invocation& invocation, const PostingChoices& choices,
                  const QString& databaseLocation, int rescanSeconds, WatchedStore& store,
                  const std::function<bool()>& ended) {
    std::unique_ptr<WatchSecret> secret;  // outlives the looks and the IDLE that share it
    std::unique_ptr<Looks> looks;
    std::unique_ptr<IdleWatch> idle;
    QFileSystemWatcher notifications;
    const Mail::MaildirMarks marks{choices.mailbox.markRead, choices.mailbox.moveTo};
    switch (choices.kind) {
        case SourceKind::Maildir:
            looks = std::make_unique<MaildirLooks>(choices.source, marks);
            notifications.addPaths(
                {choices.source + QStringLiteral("/new"), choices.source + QStringLiteral("/cur")});
            break;
        case SourceKind::Mbox:
            looks = std::make_unique<MboxLooks>(choices.source, invocation.console);
            notifications.addPath(choices.source);
            notifications.addPath(QFileInfo(choices.source).absolutePath());
            break;
        case SourceKind::Imap: {
            std::optional<Mail::ImapChoices> imap =
                ImapChoicesOf(choices, false, invocation, databaseLocation);
            if (!imap) {
                return false;
            }
            secret = std::make_unique<WatchSecret>(
                imap->secret,
                IniValue(invocation.programFolder, QStringLiteral("mail_password_command")));
            idle = std::make_unique<IdleWatch>(*imap, *secret);
            looks = std::make_unique<ImapLooks>(std::move(*imap), *secret, invocation.console);
            break;
        }
        case SourceKind::Folder:
            return false;
    }
    // What could not be done to the messages is said once a reason, not once a look: a
    // target that refuses them would otherwise fill the log.
    QSet<QString> told;
    const auto look = [&] {
        if (ended() || !store.answers()) {
            return;
        }
        const std::unique_ptr<Posting::NoticeSource> source = looks->next();
        if (!source) {
            return;
        }
        // Messages that waited for the database are taken again by the next look.
        const Mail::MarkFailures undone = looks->done(store.post(*source).isEmpty());
        for (const Mail::MarkFailure& failure : undone.failures()) {
            if (!told.contains(failure.reason())) {
                told.insert(failure.reason());
                invocation.console.report(failure.line());
            }
        }
    };
    look();

    QEventLoop loop;
    QTimer rescan;
    QObject::connect(&rescan, &QTimer::timeout, &loop, look);
    rescan.start(rescanSeconds * 1000);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (ended()) {
            loop.quit();
        } else if (idle && idle->takeChange()) {
            look();
        }
    });
    check.start(kCheckMs);
    // A delivery may come as several changes at once; one look after them takes them all.
    QTimer settle;
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, &loop, look);
    const auto changed = [&] {
        // An mbox rewritten by rename is a new file: it is watched again.
        if (choices.kind == SourceKind::Mbox && !notifications.files().contains(choices.source)) {
            notifications.addPath(choices.source);
        }
        settle.start(kCheckMs);
    };
    QObject::connect(&notifications, &QFileSystemWatcher::directoryChanged, &loop, changed);
    QObject::connect(&notifications, &QFileSystemWatcher::fileChanged, &loop, changed);
    if (!ended()) {
        loop.exec();
    }
    return true;
}

}  // namespace Cli
