// The subcommands of postsw-cli, each in a file of its own. Each reads its own command line from
// the invocation and returns the exit status.
#pragma once

#include "cli/commandparser_p.h"

namespace Cli {

int RunPost(const Invocation& invocation);
int RunMakeDatabase(const Invocation& invocation);
int RunCopy(const Invocation& invocation);
int RunExport(const Invocation& invocation);
int RunWatch(const Invocation& invocation);
int RunFind(const Invocation& invocation);
int RunReport(const Invocation& invocation);
int RunWhere(const Invocation& invocation);
int RunLogin(const Invocation& invocation);

/// The database in use, its password masked, and where that came from, as `where` and
/// --version print them.
QString DatabaseLines(const QString& programFolder, const QString& option);

}  // namespace Cli
