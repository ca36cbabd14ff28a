// What `post` and `watch` share on their command lines: SOURCE, --json, --quiet, --progress and
// the options of a mailbox.
#pragma once

#include <QCommandLineOption>
#include <QString>

#include <optional>

#include "cli/commandparser_p.h"
#include "cli/progressline_p.h"

namespace Cli {

// What SOURCE names.
enum class SourceKind { Folder, Maildir, Mbox, Imap };

// What a run does with a mailbox beyond reading it.
struct MailboxChoices {
    QString caFile;  // --ca-file; empty: the key mail_ca_file of postsw.ini, if set
    bool retryFailed = false;
    bool markRead = false;
    QString moveTo;
};

struct PostingChoices {
    QString source;  // a folder of notices, a Maildir, an mbox file or an IMAP mailbox's URI
    SourceKind kind = SourceKind::Folder;
    bool json = false;
    ProgressLine::Show show = ProgressLine::Show::OnTerminal;
    MailboxChoices mailbox;
};

class PostingArguments {
public:
    /// What SOURCE may be: a folder of notice files only (watch), or a mailbox too (post).
    enum class Sources { Folders, FoldersAndMailboxes };

    explicit PostingArguments(Sources sources);
    void addTo(CommandParser& parser) const;
    /// What the command line chose; nothing, once the reason is reported, on a usage error or
    /// a source that cannot be read.
    std::optional<PostingChoices> read(const CommandParser& parser, const Console& console) const;

private:
    Sources sources_;
    QCommandLineOption json_;
    QCommandLineOption quiet_;
    QCommandLineOption progress_;
    QCommandLineOption caFile_;
    QCommandLineOption retryFailed_;
    QCommandLineOption markRead_;
    QCommandLineOption moveTo_;
};

}  // namespace Cli
