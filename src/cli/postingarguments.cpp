/*
 * Registers the options and the positional argument that posting commands share, then turns the
 * parsed command line into a PostingChoices. addTo() has to run before the parser parses and
 * read() after it, on the same object, because both work with the option members built in the
 * constructor. sources_ steers both halves: it decides which options exist and whether SOURCE may
 * name a mailbox. read() reports a refusal itself, as a usage error or on the console, so its
 * caller only has to test for an empty result.
 */
#include "cli/postingarguments_p.h"

#include <QFileInfo>

#include "mail/imapaddress.h"
#include "mail/maildir.h"
#include "posting/noticelist.h"

namespace Cli {

PostingArguments::PostingArguments(Sources sources)
    : sources_(sources),
      json_(QStringLiteral("json"),
            QStringLiteral("Prints JSON Lines instead of the text lines: one object per file, "
                           "then the summary.")),
      quiet_(QStringLiteral("quiet"), QStringLiteral("Shows no progress line.")),
      progress_(QStringLiteral("progress"),
                QStringLiteral("Shows the progress line from the first file, even when stderr "
                               "is not a terminal. Without either, it shows on a terminal once "
                               "a run has taken more than a second.")),
      caFile_(QStringLiteral("ca-file"),
              QStringLiteral("Trusts the certificates of FILE besides the system's authorities "
                             "for an IMAP server."),
              QStringLiteral("FILE")),
      retryFailed_(QStringLiteral("retry-failed"),
                   QStringLiteral("Reads the messages of an IMAP mailbox whose notice failed "
                                  "before again.")),
      markRead_(QStringLiteral("mark-read"),
                QStringLiteral("Marks the messages whose notice is in the table as read.")),
      moveTo_(QStringLiteral("move-to"),
              QStringLiteral("Moves the messages whose notice is in the table into MAILBOX (in "
                             "a Maildir: another Maildir), made when missing."),
              QStringLiteral("MAILBOX")) {}

void PostingArguments::addTo(CommandParser& parser) const {
    parser.addOption(json_);
    parser.addOption(quiet_);
    parser.addOption(progress_);
    // A command that takes folders only leaves here, so the mailbox options are not registered
    // with its parser.
    if (sources_ == Sources::Folders) {
        parser.addArgument(QStringLiteral("FOLDER"), QStringLiteral("The folder of notices."));
        return;
    }
    parser.addOption(caFile_);
    parser.addOption(retryFailed_);
    parser.addOption(markRead_);
    parser.addOption(moveTo_);
    parser.addArgument(QStringLiteral("SOURCE"),
                       QStringLiteral("A folder of notices, a Maildir, an mbox file, or an IMAP "
                                      "mailbox: imaps://USER@HOST[:PORT]/MAILBOX or imap://..."));
}

std::optional<PostingChoices> PostingArguments::read(const CommandParser& parser,
                                                     const Console& console) const {
    if (parser.isSet(quiet_) && parser.isSet(progress_)) {
        parser.usageError(QStringLiteral("--quiet and --progress exclude each other"));
        return std::nullopt;
    }
    PostingChoices choices;
    // constFirst() needs a non-empty list, so read() may only follow a parse that made sure SOURCE
    // was given.
    choices.source = parser.arguments().constFirst();
    const QFileInfo local(choices.source);
    const bool mailboxes = sources_ == Sources::FoldersAndMailboxes;
    // The order of these tests matters. A URI is no local path and goes first; a file must be
    // taken out before the listing test, which is for folders; and a Maildir is itself a folder,
    // so it is told apart only once the listing has worked. What matches nothing special keeps the
    // default kind, Folder.
    if (mailboxes && Mail::ImapAddress::IsImapUri(choices.source)) {
        QString error;
        // The parsed address is dropped: this call only checks the URI. ImapChoicesOf() parses it
        // again and relies on this check having passed.
        if (!Mail::ImapAddress::Parse(choices.source, &error)) {
            console.report(error);
            return std::nullopt;
        }
        choices.kind = SourceKind::Imap;
    } else if (mailboxes && local.isFile()) {
        choices.kind = SourceKind::Mbox;
    } else if (const QString failure = Posting::ListingFailure(choices.source);
               !failure.isEmpty()) {
        console.report(
            QStringLiteral("cannot list the folder %1: %2").arg(choices.source, failure));
        return std::nullopt;
    } else if (mailboxes && Mail::IsMaildir(choices.source)) {
        choices.kind = SourceKind::Maildir;
    }
    // The values fill MailboxChoices by position, so they must follow the order of its members;
    // swapping the two flags would still compile.
    choices.mailbox = {parser.value(caFile_), parser.isSet(retryFailed_), parser.isSet(markRead_),
                       parser.value(moveTo_)};
    // isSet() is asked rather than the text, so that an empty --move-to given with an mbox or a
    // folder is refused here too.
    const bool changesMailbox = choices.mailbox.markRead || parser.isSet(moveTo_);
    if (changesMailbox && choices.kind != SourceKind::Imap && choices.kind != SourceKind::Maildir) {
        parser.usageError(
            QStringLiteral("--mark-read and --move-to act on an IMAP mailbox or a "
                           "Maildir only; an mbox and a folder stay as they are"));
        return std::nullopt;
    }
    // PostingChoices carries only the text of the option, where an empty name would look the same
    // as no --move-to at all.
    if (parser.isSet(moveTo_) && choices.mailbox.moveTo.isEmpty()) {
        parser.usageError(QStringLiteral("--move-to needs a mailbox"));
        return std::nullopt;
    }
    choices.json = parser.isSet(json_);
    // With neither option, show keeps its default, OnTerminal.
    if (parser.isSet(quiet_)) {
        choices.show = ProgressLine::Show::Never;
    } else if (parser.isSet(progress_)) {
        choices.show = ProgressLine::Show::Always;
    }
    return choices;
}

}  // namespace Cli
