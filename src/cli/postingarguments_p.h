// What `post` and `watch` share on their command lines: FOLDER, --json, --quiet and --progress.
#pragma once

#include <QCommandLineOption>
#include <QString>

#include <optional>

#include "cli/commandparser_p.h"
#include "cli/progressline_p.h"

namespace Cli {

struct PostingChoices {
    QString folder;
    bool json = false;
    ProgressLine::Show show = ProgressLine::Show::OnTerminal;
};

class PostingArguments {
public:
    PostingArguments();
    void addTo(CommandParser& parser) const;
    /// What the command line chose; nothing, once the reason is reported, on a usage error or
    /// a folder that cannot be listed.
    std::optional<PostingChoices> read(const CommandParser& parser, const Console& console) const;

private:
    QCommandLineOption json_;
    QCommandLineOption quiet_;
    QCommandLineOption progress_;
};

}  // namespace Cli
