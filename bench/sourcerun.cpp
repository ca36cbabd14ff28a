/*
 * Times one posting run from a source chosen by its kind. The store is opened before the clock
 * starts; building the source, posting, finishing a mailbox and destroying the source all fall
 * within the measured time. A failure text set before posting ends the run early, with `done`
 * false and the time left at 0.
 */
#include "sourcerun.h"

#include <chrono>
#include <memory>

#include "mail/imapsource.h"
#include "mail/localmailsources.h"
#include "posting/foldersource.h"
#include "posting/postingrun.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace Bench {
namespace {

// The command line writes each line out and keeps none; so does this.
class NoLog final : public Posting::RunLogSink {
public:
    void append(const Posting::RunLogEntry&) override {}
};

}  // namespace

SourceRunResult TimeSourceRun(const SourceToRun& source, const QString& programFolder) {
    SourceRunResult result;
    const auto store = Store::OpenCustomerStore(Store::DefaultDatabasePath(programFolder));
    if (!store->openStatus().ok()) {
        result.failure = store->openStatus().describe();
        return result;
    }
    NoLog quiet;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Posting::NoticeSource> notices;
    // A second, non-owning pointer to the source, since finish() is called on the IMAP type; it is
    // valid only until notices.reset().
    Mail::ImapSource* mailbox = nullptr;
    if (source.kind == QLatin1String("folder")) {
        notices = std::make_unique<Posting::FolderSource>(source.location);
    } else if (source.kind == QLatin1String("maildir")) {
        notices = std::make_unique<Mail::MaildirSource>(source.location);
    } else if (source.kind == QLatin1String("mbox")) {
        auto mbox = std::make_unique<Mail::MboxSource>(source.location);
        // Read before the move, which leaves `mbox` null.
        result.failure = mbox->failure();
        notices = std::move(mbox);
    } else if (source.kind == QLatin1String("imap")) {
        Mail::ImapChoices choices;
        const std::optional<Mail::ImapAddress> address =
            Mail::ImapAddress::Parse(source.location, &result.failure);
        if (address) {
            choices.address = *address;
            choices.secret.text = source.password;
            choices.caFile = source.caFile;
            // The record file lies in the program folder, beside whatever else the runs on that
            // folder keep there.
            choices.recordPath = programFolder + QStringLiteral("/postsw-mailboxes.ini");
            auto imap = std::make_unique<Mail::ImapSource>(std::move(choices));
            result.failure = imap->failure();
            mailbox = imap.get();
            notices = std::move(imap);
        }
    } else {
        result.failure = QStringLiteral("no source of the kind %1").arg(source.kind);
    }
    // This must come before the run: an unknown kind leaves `notices` null, and PostNotices is
    // given a reference to it.
    if (!result.failure.isEmpty()) {
        return result;
    }
    const Posting::RunSummary summary =
        Posting::PostNotices(*notices, *store, programFolder, quiet);
    // finish() needs the mailbox source alive, so it comes before the reset; the other kinds have
    // no lines to report.
    const QStringList unmarked = mailbox ? mailbox->finish().lines() : QStringList();
    // Destroyed here and not at the return, so that closing the source is still on the clock.
    notices.reset();
    result.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    result.saved = summary.saved;
    result.failures = summary.failures;
    result.failure = unmarked.join(u'\n');
    // Notices that failed do not clear `done`; they are counted in `failures`, and a caller has to
    // look at both.
    result.done = result.failure.isEmpty();
    return result;
}

}  // namespace Bench
