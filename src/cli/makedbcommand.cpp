// postsw-cli makedb: an empty customer database, in a new file or as a table on a server.
#include <QFileInfo>

#include "cli/commands_p.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace Cli {

int RunMakeDatabase(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Makes an empty customer database at LOCATION; never "
                                        "overwrites a file or a table that is there. Without "
                                        "LOCATION it says where it made it."),
                         CommandParser::Database::NotUsed);
    parser.addOptionalArgument(
        QStringLiteral("LOCATION"),
        QStringLiteral("A file path or a postgresql:// URI; without it, the database that the "
                       "other commands use (postsw-cli where tells which)."));
    if (const auto done = parser.parse()) {
        return *done;
    }
    const bool named = !parser.arguments().isEmpty();
    const QString location =
        named ? parser.arguments().constFirst() : Store::DatabaseLocation(invocation.programFolder);
    // The user's data folder is the program's own to make; any other folder is the user's.
    if (location == Store::DefaultDatabasePath(invocation.programFolder)) {
        Store::MakeOwnFolder(QFileInfo(location).path());
    }
    QString error;
    if (!Store::CreateCustomerDatabase(location, &error)) {
        invocation.console.report(error);
        return kExitNothingDone;
    }
    if (!named) {
        invocation.console.out << "Made " << Store::LocationForDisplay(location) << Qt::endl;
    }
    return kExitOk;
}

}  // namespace Cli
