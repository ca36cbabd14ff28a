/*
 * Turns the program's arguments into one call of a subcommand. The options before the subcommand's
 * name are parsed here; help, the version and usage errors end the run at once. Otherwise the name
 * is looked up in a table, and the row's function gets the name, the words after it, the program's
 * folder, the outer --database and the console. What that function returns becomes the exit
 * status.
 */
#include "cli/cliapp.h"

#include <QCommandLineParser>

#include <algorithm>
#include <iterator>

#include "cli/commands_p.h"

namespace Cli {
namespace {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Invocation&);
};

// The lookup in RunCommandLine and the list in Usage both read this table, so a new row is at once
// runnable and listed, in the order given here.
constexpr Command kCommands[] = {
    {"post", "post every notice of a folder or a mailbox into the customer database", RunPost},
    {"watch", "post a folder's notices, then each one that arrives, until stopped", RunWatch},
    {"export", "write every customer as CSV or JSON Lines", RunExport},
    {"find", "write the customers whose texts hold a search text", RunFind},
    {"report", "write the customers, copies and amounts of each program or country", RunReport},
    {"makedb", "make an empty customer database", RunMakeDatabase},
    {"copy", "copy every customer from one database into another", RunCopy},
    {"login", "keep a mailbox's password in the desktop's keyring", RunLogin},
    {"where", "tell which database is used and why, and where the work file goes", RunWhere},
};

QString Usage(const QCommandLineParser& parser) {
    QString text = HelpText(parser, QStringLiteral("postsw-cli"));
    text += QStringLiteral("\nCommands:\n");
    for (const Command& command : kCommands) {
        // The width -8 pads the name on the right: "post" gets four spaces, "makedb" two. A name
        // longer than eight characters is not cut but pushes its summary out of line.
        text += QStringLiteral("  %1  %2\n")
                    .arg(QLatin1String(command.name), -8)
                    .arg(QLatin1String(command.summary));
    }
    text += QStringLiteral("\n`postsw-cli COMMAND --help` tells more about each.\n");
    return text;
}

}  // namespace

int RunCommandLine(const QStringList& arguments, const QString& programFolder,
                   const Console& console) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Posts shareware registration notices into the customer database."));
    // Everything from the subcommand's name on is the subcommand's to read.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and exits."));
    const QCommandLineOption database = DatabaseOption();
    parser.addOptions({help, version, database});
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("What to do."),
                                 QStringLiteral("COMMAND [ARGUMENTS]"));

    const auto usageError = [&](const QString& reason) {
        console.report(reason);
        console.err << Usage(parser) << Qt::flush;
        return kExitNothingDone;
    };
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    // Tested before a command is required, so `postsw-cli --help` works alone. In `postsw-cli post
    // --help` the option follows a positional argument and is left for the subcommand.
    if (parser.isSet(help)) {
        console.out << Usage(parser) << Qt::flush;
        return kExitOk;
    }
    if (parser.isSet(version)) {
        console.out << "postsw-cli " POSTSW_VERSION "\n"
                    << DatabaseLines(programFolder, parser.value(database)) << Qt::flush;
        return kExitOk;
    }
    // An empty value must be refused here, because the subcommand gets just the string and takes
    // an empty one to mean that no --database was given.
    if (parser.isSet(database) && parser.value(database).isEmpty()) {
        return usageError(QStringLiteral("--database needs a location"));
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty()) {
        return usageError(QStringLiteral("no command given"));
    }
    const auto command =
        std::find_if(std::begin(kCommands), std::end(kCommands),
                     [&](const Command& c) { return rest.first() == QLatin1StringView(c.name); });
    if (command == std::end(kCommands)) {
        return usageError(QStringLiteral("unknown command %1").arg(rest.first()));
    }
    // `rest` keeps the subcommand's name at index 0, where CommandParser expects it. The
    // Invocation is a temporary that lives until `run` returns, so a command must not keep a
    // reference to it.
    return command->run({rest, programFolder, parser.value(database), console});
}

}  // namespace Cli
