// The notices a run of `post` takes, from what SOURCE names: a folder of notice files, a
// Maildir, an mbox file or an IMAP mailbox, with the password and the settings a mailbox needs.
#pragma once

#include <QString>

#include <memory>

#include "cli/commandparser_p.h"
#include "cli/postingarguments_p.h"
#include "cli/runconsole_p.h"
#include "mail/imapsource.h"
#include "posting/noticesource.h"

namespace Cli {

class PostingSource {
public:
    /// Opens the source of `choices`; `dryRun` opens a mailbox read-only. isOpen() tells whether
    /// it could be opened, having reported why not.
    PostingSource(const PostingChoices& choices, bool dryRun, const Invocation& invocation,
                  const QString& databaseLocation);
    ~PostingSource();

    bool isOpen() const { return source_ != nullptr; }
    Posting::NoticeSource& notices() { return *source_; }
    /// How the lines name the notices: files of a folder, messages of a mailbox.
    const SourceNouns& nouns() const { return nouns_; }
    /// Waits for what is still to be done to the mailbox and reports what could not be; false
    /// when something could not.
    bool finish();

private:
    struct Mailbox;

    const Console& console_;
    std::unique_ptr<Posting::NoticeSource> source_;
    std::unique_ptr<Mailbox> mailbox_;
    SourceNouns nouns_;
};

/// How the lines name what a source of `kind` holds.
SourceNouns NounsOf(SourceKind kind);

/// What an IMAP run of `choices` connects with: the address, the password from where it is kept
/// (a warning said if it stood in the URI), the CA file, the options and the record beside the
/// database; nothing, once the reason is reported, when there is no password.
std::optional<Mail::ImapChoices> ImapChoicesOf(const PostingChoices& choices, bool dryRun,
                                               const Invocation& invocation,
                                               const QString& databaseLocation);

/// The value of `key` in the last of the postsw.ini files of `programFolder` that sets it; a
/// relative path there is taken from that file's folder.
QString IniPath(const QString& programFolder, const QString& key);
/// The same for a value that is not a path.
QString IniValue(const QString& programFolder, const QString& key);

}  // namespace Cli
