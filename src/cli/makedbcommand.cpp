// postsw-cli makedb: an empty customer database, in a new file or as a table on a server.
#include "cli/commands_p.h"
#include "store/storefactory.h"

namespace Cli {

int RunMakeDatabase(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Makes an empty customer database at LOCATION; never "
                                        "overwrites a file or a table that is there."),
                         CommandParser::Database::NotUsed);
    parser.addArgument(QStringLiteral("LOCATION"),
                       QStringLiteral("A file path or a postgresql:// URI."));
    if (const auto done = parser.parse()) {
        return *done;
    }
    QString error;
    if (!Store::CreateCustomerDatabase(parser.arguments().constFirst(), &error)) {
        invocation.console.report(error);
        return kExitNothingDone;
    }
    return kExitOk;
}

}  // namespace Cli
