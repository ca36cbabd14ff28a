// postsw-cli where: the customer database in use and where that came from, the work file and
// the ini files that are read.
#include "cli/commands_p.h"
#include "posting/postingrun.h"
#include "store/databaselocation.h"

namespace Cli {

// Both lines come from a single lookup, so the place shown and the reason given for it always
// belong together.
QString DatabaseLines(const QString& programFolder, const QString& option) {
    const Store::DatabaseSetting setting = Store::FindDatabaseLocation(programFolder, option);
    // Both values go into one arg call, which fills the places in one pass: a location that itself
    // holds %2 is printed as it stands.
    return QStringLiteral("database: %1\nfrom: %2\n")
        .arg(Store::LocationForDisplay(setting.location), setting.describeSource());
}

int RunWhere(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Tells which customer database the other commands use "
                                        "and why, where the work file goes and which ini files "
                                        "are read (a later one wins)."),
                         CommandParser::Database::Used);
    // A value here means that parse has settled the command already, so its exit status goes back
    // and no lines are printed.
    if (const auto done = parser.parse()) {
        return *done;
    }
    const QString programFolder = invocation.programFolder;
    // The option is passed on as given, and no store is opened here.
    invocation.console.out << DatabaseLines(programFolder, parser.databaseOption())
                           << QStringLiteral("work file: %1\nini files: %2\n")
                                  .arg(Posting::WorkFilePath(Store::WorkFolder(programFolder)),
                                       Store::IniFiles(programFolder).join(QStringLiteral(", ")))
                           << Qt::flush;
    return kExitOk;
}

}  // namespace Cli
