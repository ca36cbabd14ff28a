#include "mail/imapsource.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "mail/handledrecord.h"
#include "mail/imapsession.h"
#include "mail/messagenotice.h"

namespace Mail {
namespace {

// Messages per UID FETCH: one round trip per batch instead of per message, and few enough that
// a batch of notices with attachments stays a few megabytes. Each command waits a round trip
// for its answer, which on a server 1 ms away cost more than the messages took to come: 250
// spend less than half of what 100 did there.
constexpr qsizetype kMessagesPerFetch = 250;
// Several readers, so that batches are taken apart side by side while the connection fetches
// the next; the connection's thread still sends one command at a time.
constexpr int kReaders = 4;

using Posting::RunLogEntry;

}  // namespace

// What the batches that settled leave to be set on the server, each list in rising UIDs.
struct ImapSource::Marks {
    std::vector<quint32> posted, noNotice, failed;

    void append(const Marks& later) {
        posted.insert(posted.end(), later.posted.begin(), later.posted.end());
        noNotice.insert(noNotice.end(), later.noNotice.begin(), later.noNotice.end());
        failed.insert(failed.end(), later.failed.begin(), later.failed.end());
    }
};

// The connection lives on a thread of its own, which runs the source's requests in the order
// they come: the fetches of the run's readers and the marks once commits are made.
struct ImapSource::Worker {
    using Job = std::function<void(ImapSession&)>;

    Worker() : thread([this] { loop(); }) {}
    ~Worker() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void post(Job job) {
        {
            const std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }

    void runAndWait(Job job) {
        std::promise<void> done;
        post([&](ImapSession& session) {
            job(session);
            done.set_value();
        });
        done.get_future().wait();
    }

    void loop() {
        ImapSession session;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty()) {
                    break;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job(session);
        }
        session.logout();
    }

    /// Adds the marks of a batch that settled; they are set with those of every batch that
    /// settles before the connection comes to them, so that a batch that settles while the
    /// connection fetches costs no command of its own.
    void addMarks(const Marks& marks, ImapSource& source) {
        {
            const std::lock_guard lock(mutex);
            unsetMarks.append(marks);
            if (marksAsked) {
                return;
            }
            marksAsked = true;
        }
        post([this, &source](ImapSession& session) {
            Marks marks;
            {
                const std::lock_guard lock(mutex);
                std::swap(marks, unsetMarks);
                marksAsked = false;
            }
            source.setMarks(session, std::move(marks));
        });
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    Marks unsetMarks;         // of the batches that settled since the last marks were set
    bool marksAsked = false;  // whether a job to set them waits
    // Set by the jobs alone, on the worker's thread.
    bool connected = false;
    std::optional<HandledRecord> record;  // for a server that keeps no keywords
    // Messages asked for and not sent: what became of them says nothing of their notices.
    std::unordered_set<quint32> unfetched;
    MarkFailures markFailures;
    QString lost;  // why the connection was lost while the messages were fetched
    std::thread thread;
};

ImapSource::ImapSource(ImapChoices choices)
    : choices_(std::move(choices)), worker_(std::make_unique<Worker>()) {
    worker_->runAndWait([this](ImapSession& session) {
        ImapSession::Mailbox mailbox;
        if (!session.connect(choices_.address, choices_.caFile, &failure_)) {
            return;
        }
        if (!session.login(choices_.address.user, choices_.secret, &failure_)) {
            secretRefused_ = session.loginRefused();
            return;
        }
        if (!session.open(choices_.address.mailbox, choices_.readOnly, &mailbox, &failure_)) {
            return;
        }
        if (!choices_.moveTo.isEmpty() && !session.canMove()) {
            failure_ = QStringLiteral(
                           "%1 offers neither MOVE nor UIDPLUS, so --move-to could only take "
                           "the messages out of %2 by expunging every deleted message there, "
                           "the user's own too; post without --move-to")
                           .arg(choices_.address.host, choices_.address.mailbox);
            return;
        }
        worker_->connected = true;
        uidValidity_ = mailbox.uidValidity;
        QStringList handled{kPostedKeyword, kNoNoticeKeyword};
        if (!choices_.retryFailed) {
            handled.append(kFailedKeyword);
        }
        if (mailbox.keepsKeywords) {
            session.searchWithout(handled, &uids_, &failure_);
            return;
        }
        worker_->record.emplace(choices_.recordPath, choices_.address.shown(), uidValidity_);
        std::vector<quint32> all;
        if (session.searchWithout({}, &all, &failure_)) {
            for (const quint32 uid : all) {
                if (!worker_->record->handled(uid, choices_.retryFailed)) {
                    uids_.push_back(uid);
                }
            }
        }
    });
    if (!failure_.isEmpty()) {
        uids_.clear();
    }
}

ImapSource::~ImapSource() {
    finish();
}

QStringList ImapSource::Unfinished::lines() const {
    QStringList lines = marks.lines();
    if (!lost.isEmpty()) {
        lines.prepend(lost);
    }
    return lines;
}

ImapSource::Unfinished ImapSource::finish() {
    Unfinished unfinished;
    worker_->runAndWait([&](ImapSession&) {
        unfinished.lost = std::exchange(worker_->lost, QString());
        unfinished.marks = std::exchange(worker_->markFailures, {});
    });
    return unfinished;
}

int ImapSource::readers() const {
    return kReaders;
}

qsizetype ImapSource::noticesPerRead() const {
    return kMessagesPerFetch;
}

void ImapSource::read(qsizetype first, std::span<Posting::NoticeRead* const> into) {
    const std::vector<quint32> batch(uids_.begin() + first,
                                     uids_.begin() + first + qsizetype(into.size()));
    std::unordered_map<quint32, QByteArray> bodies;
    QString failure;
    bool lost = false;
    worker_->runAndWait([&](ImapSession& session) {
        if (!worker_->connected) {
            failure = QStringLiteral("the connection to %1 is lost").arg(choices_.address.host);
            if (worker_->lost.isEmpty()) {
                worker_->lost =
                    failure + QStringLiteral("; the next run reads the messages not posted");
            }
            lost = true;
            return;
        }
        if (session.fetch(
                batch,
                [&](quint32 uid, std::string_view body) {
                    bodies[uid] = QByteArray(body.data(), qsizetype(body.size()));
                },
                &failure)) {
            return;
        }
        worker_->unfetched.insert(batch.begin(), batch.end());
        if (!session.isConnected()) {
            worker_->connected = false;
            worker_->lost = QStringLiteral(
                                "the connection to %1 was lost while the messages were fetched "
                                "(%2); the next run reads the messages not posted")
                                .arg(choices_.address.host, failure);
            lost = true;
        }
    });
    for (size_t i = 0; i < batch.size(); ++i) {
        Posting::NoticeRead& notice = *into[i];
        notice.name = choices_.address.messageName(uidValidity_, batch[i]);
        notice.sourceLost = lost;
        const auto body = bodies.find(batch[i]);
        if (body != bodies.end()) {
            ReadMessageNotice(
                std::string_view(body->second.constData(), size_t(body->second.size())), &notice);
        } else {
            // Gone meanwhile (another program expunged it) reads as a notice file gone would.
            notice.bytes.clear();
            notice.failure = failure.isEmpty()
                                 ? QString()
                                 : QStringLiteral("cannot fetch the message: ") + failure;
        }
    }
}

void ImapSource::settled(qsizetype first, std::span<const RunLogEntry> entries) {
    Marks marks;
    for (size_t i = 0; i < entries.size(); ++i) {
        const quint32 uid = uids_[size_t(first) + i];
        auto& [posted, noNotice, failed] = marks;
        switch (entries[i].outcome) {
            case RunLogEntry::Outcome::Saved:
            case RunLogEntry::Outcome::Duplicate:
                posted.push_back(uid);
                break;
            case RunLogEntry::Outcome::NotANotice:
                noNotice.push_back(uid);
                break;
            case RunLogEntry::Outcome::Failed:
                // One that failed for the database's sake is read again by the next run.
                if (entries[i].databaseFault == Customer::StoreError::None) {
                    failed.push_back(uid);
                }
                break;
        }
    }
    worker_->addMarks(marks, *this);
}

void ImapSource::setMarks(ImapSession& session, Marks marks) {
    for (std::vector<quint32>* uids : {&marks.posted, &marks.noNotice, &marks.failed}) {
        std::erase_if(*uids, [this](quint32 uid) { return worker_->unfetched.count(uid) > 0; });
    }
    // Plain references, not a structured binding: the lambdas below use them, which clang 14
    // cannot compile for a binding.
    const std::vector<quint32>& posted = marks.posted;
    const std::vector<quint32>& noNotice = marks.noNotice;
    const std::vector<quint32>& failed = marks.failed;
    // Without the keywords the messages are read again, and found duplicates, by the next run.
    const QString notMarked = QStringLiteral("not marked");
    const QString readAgain = QStringLiteral("; the next run reads these messages again");
    const QString lost = QStringLiteral("the connection to %1 is lost").arg(choices_.address.host);
    // Each step that fails leaves its messages as they are; once the connection is lost, so are
    // those of every step after it.
    const auto step = [&](qsizetype messages, const QString& what, const QString& after,
                          const std::function<bool(QString*)>& set) {
        if (messages == 0) {
            return;
        }
        QString error;
        if (worker_->connected && set(&error)) {
            return;
        }
        // A connection that went down is one reason, however many commands it broke.
        worker_->connected = worker_->connected && session.isConnected();
        if (!worker_->connected) {
            error = lost;
        }
        worker_->markFailures.add(what, error + after, messages);
    };
    if (worker_->record) {
        std::vector<quint32> done = posted;
        done.insert(done.end(), noNotice.begin(), noNotice.end());
        // The record is a file beside the database: it needs no connection.
        QString error;
        if (!worker_->record->add(done, failed, &error)) {
            worker_->markFailures.add(notMarked, error + readAgain,
                                      qsizetype(done.size() + failed.size()));
        }
    } else {
        for (const auto& mark :
             {std::pair{&posted, kPostedKeyword}, std::pair{&noNotice, kNoNoticeKeyword},
              std::pair{&failed, kFailedKeyword}}) {
            step(qsizetype(mark.first->size()), notMarked, readAgain,
                 [&](QString* error) { return session.addFlag(*mark.first, mark.second, error); });
        }
    }
    if (choices_.markRead) {
        step(qsizetype(posted.size()), QStringLiteral("not marked read"), QString(),
             [&](QString* error) {
                 return session.addFlag(posted, QStringLiteral("\\Seen"), error);
             });
    }
    if (!choices_.moveTo.isEmpty()) {
        step(qsizetype(posted.size()), QStringLiteral("not moved to %1").arg(choices_.moveTo),
             QString(),
             [&](QString* error) { return session.move(posted, choices_.moveTo, error); });
    }
}

}  // namespace Mail
