/*
 * Opens the kind of source that the command line chose and keeps it until the run has ended. The
 * constructor reports a failure and leaves source_ null, so isOpen() must be checked before
 * notices() is used. source_ owns the source, while Mailbox keeps a second, typed pointer to a
 * Maildir or an IMAP mailbox, through which finish() asks what went wrong there. An IMAP source
 * needs more than its name: ImapChoicesOf() first gathers the address, password, settings and
 * record path.
 */
#include "cli/postingsource_p.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "mail/imapsource.h"
#include "mail/keyring.h"
#include "mail/localmailsources.h"
#include "mail/mailpassword.h"
#include "posting/foldersource.h"
#include "store/databaselocation.h"

namespace Cli {
namespace {

// The record of handled messages for a server that keeps no keywords: beside a database file,
// else in the work folder.
QString RecordPath(const QString& databaseLocation, const QString& programFolder) {
    // A server location names no local folder to put the record in. For a database file
    // /data/a/notices.db the record is /data/a/postsw-mailboxes.ini.
    const QString folder = Store::IsServerLocation(databaseLocation)
                               ? Store::MakeWorkFolder(programFolder)
                               : QFileInfo(databaseLocation).absolutePath();
    return QDir(folder).filePath(QStringLiteral("postsw-mailboxes.ini"));
}

QString NetrcPath() {
    // A NETRC that is set but empty counts as unset.
    const QString named = qEnvironmentVariable("NETRC");
    return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".netrc")) : named;
}

}  // namespace

// What a mail source reports after the run.
struct PostingSource::Mailbox {
    // Neither pointer owns anything: each points at the object in source_. At most one is set, and
    // both stay null for a folder, an mbox or a source that failed to open.
    Mail::ImapSource* imap = nullptr;
    Mail::MaildirSource* maildir = nullptr;
};

PostingSource::PostingSource(const PostingChoices& choices, bool dryRun,
                             const Invocation& invocation, const QString& databaseLocation)
    : console_(invocation.console),
      mailbox_(std::make_unique<Mailbox>()),
      nouns_(NounsOf(choices.kind)) {
    const MailboxChoices& mailbox = choices.mailbox;
    switch (choices.kind) {
        case SourceKind::Folder:
            source_ = std::make_unique<Posting::FolderSource>(choices.source);
            return;
        case SourceKind::Maildir: {
            auto maildir = std::make_unique<Mail::MaildirSource>(
                choices.source, Mail::MaildirMarks{mailbox.markRead, mailbox.moveTo});
            // The plain pointer has to be taken before the move, which leaves the local unique_ptr
            // null.
            mailbox_->maildir = maildir.get();
            source_ = std::move(maildir);
            return;
        }
        case SourceKind::Mbox: {
            auto mbox = std::make_unique<Mail::MboxSource>(choices.source);
            // The constructed object tells of its own failure; returning before the move destroys
            // it and leaves isOpen() false.
            if (!mbox->failure().isEmpty()) {
                console_.report(mbox->failure());
                return;
            }
            source_ = std::move(mbox);
            return;
        }
        // IMAP leaves the switch instead of returning, because its steps follow below.
        case SourceKind::Imap:
            break;
    }
    std::optional<Mail::ImapChoices> imap =
        ImapChoicesOf(choices, dryRun, invocation, databaseLocation);
    if (!imap) {
        return;
    }
    auto source = std::make_unique<Mail::ImapSource>(std::move(*imap));
    if (!source->failure().isEmpty()) {
        console_.report(source->failure());
        return;
    }
    // Set only after the failure check: on the early return the source is destroyed, and the
    // pointer would be left dangling.
    mailbox_->imap = source.get();
    source_ = std::move(source);
}

// Defined here, where Mailbox is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
PostingSource::~PostingSource() = default;

// A folder and an mbox have nothing left to do, so the list stays empty and the result is true.
// Otherwise each line of the mailbox's answer is reported on its own.
bool PostingSource::finish() {
    QStringList failures;
    if (mailbox_->imap) {
        failures = mailbox_->imap->finish().lines();
    } else if (mailbox_->maildir) {
        failures = mailbox_->maildir->markFailures().lines();
    }
    for (const QString& failure : failures) {
        console_.report(failure);
    }
    return failures.isEmpty();
}

SourceNouns NounsOf(SourceKind kind) {
    switch (kind) {
        case SourceKind::Folder:
            // A folder takes the defaults of SourceNouns, "files" and "the folder".
            break;
        case SourceKind::Maildir:
            return {QStringLiteral("messages"), QStringLiteral("the Maildir")};
        case SourceKind::Mbox:
            return {QStringLiteral("messages"), QStringLiteral("the mbox")};
        case SourceKind::Imap:
            return {QStringLiteral("messages"), QStringLiteral("the mailbox")};
    }
    return {};
}

std::optional<Mail::ImapChoices> ImapChoicesOf(const PostingChoices& choices, bool dryRun,
                                               const Invocation& invocation,
                                               const QString& databaseLocation) {
    const Console& console = invocation.console;
    const MailboxChoices& mailbox = choices.mailbox;
    QString error;
    Mail::ImapChoices imap;
    // Dereferenced without a test, so choices.source must be a URI that Parse() accepts, as
    // PostingArguments::read() has established for the kind Imap.
    imap.address = *Mail::ImapAddress::Parse(choices.source, &error);
    const Mail::FoundPassword password = Mail::FindMailPassword(
        imap.address,
        {Mail::KeyringPassword, NetrcPath(),
         IniValue(invocation.programFolder, QStringLiteral("mail_password_command"))});
    // A warning is reported and the run goes on; only an error ends it.
    if (!password.warning.isEmpty()) {
        console.report(password.warning);
    }
    if (!password.error.isEmpty()) {
        console.report(password.error);
        return std::nullopt;
    }
    imap.secret = password.secret;
    // The option wins over the setting. Its path is passed on as typed, while IniPath() resolves a
    // relative one against the folder of the ini file.
    imap.caFile = mailbox.caFile.isEmpty()
                      ? IniPath(invocation.programFolder, QStringLiteral("mail_ca_file"))
                      : mailbox.caFile;
    imap.readOnly = dryRun;
    imap.retryFailed = mailbox.retryFailed;
    imap.markRead = mailbox.markRead;
    imap.moveTo = mailbox.moveTo;
    imap.recordPath = RecordPath(databaseLocation, invocation.programFolder);
    return imap;
}

QString IniValue(const QString& programFolder, const QString& key) {
    QString value;
    for (const QString& ini : Store::IniFiles(programFolder)) {
        const QSettings settings(ini, QSettings::IniFormat);
        if (settings.contains(key)) {
            // There is no break, so a later file overrides an earlier one: with "a" in the first
            // and "b" in the second the result is "b". A file without the key leaves the value
            // found so far, and with the key in no file the result is empty.
            value = settings.value(key).toString();
        }
    }
    return value;
}

QString IniPath(const QString& programFolder, const QString& key) {
    QString path;
    for (const QString& ini : Store::IniFiles(programFolder)) {
        const QSettings settings(ini, QSettings::IniFormat);
        if (settings.contains(key)) {
            // For /etc/postsw/postsw.ini the value certs/ca.pem becomes /etc/postsw/certs/ca.pem;
            // an absolute path stays as it is.
            path = QFileInfo(ini).dir().absoluteFilePath(settings.value(key).toString());
        }
    }
    return path;
}

}  // namespace Cli
