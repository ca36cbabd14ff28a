#include "cli/postingarguments_p.h"

#include <QFileInfo>

namespace Cli {

PostingArguments::PostingArguments()
    : json_(QStringLiteral("json"),
            QStringLiteral("Prints JSON Lines instead of the text lines: one object per file, "
                           "then the summary.")),
      quiet_(QStringLiteral("quiet"), QStringLiteral("Shows no progress line.")),
      progress_(QStringLiteral("progress"),
                QStringLiteral("Shows the progress line from the first file, even when stderr "
                               "is not a terminal. Without either, it shows on a terminal once "
                               "a run has taken more than a second.")) {}

void PostingArguments::addTo(CommandParser& parser) const {
    parser.addOption(json_);
    parser.addOption(quiet_);
    parser.addOption(progress_);
    parser.addArgument(QStringLiteral("FOLDER"), QStringLiteral("The folder of notices."));
}

std::optional<PostingChoices> PostingArguments::read(const CommandParser& parser,
                                                     const Console& console) const {
    if (parser.isSet(quiet_) && parser.isSet(progress_)) {
        parser.usageError(QStringLiteral("--quiet and --progress exclude each other"));
        return std::nullopt;
    }
    PostingChoices choices;
    choices.folder = parser.arguments().constFirst();
    const QFileInfo folder(choices.folder);
    if (!folder.isDir() || !folder.isReadable()) {
        console.report(QStringLiteral("cannot list the folder ") + choices.folder);
        return std::nullopt;
    }
    choices.json = parser.isSet(json_);
    if (parser.isSet(quiet_)) {
        choices.show = ProgressLine::Show::Never;
    } else if (parser.isSet(progress_)) {
        choices.show = ProgressLine::Show::Always;
    }
    return choices;
}

}  // namespace Cli
