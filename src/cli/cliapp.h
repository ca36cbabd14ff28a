// postsw-cli from its command line to its exit status.
#pragma once

#include <QString>
#include <QStringList>

#include "cli/console_p.h"

namespace Cli {

/// Runs the command line `arguments` (the program's path first) of a program that lives in
/// `programFolder`, writing to `console`; returns the exit status.
int RunCommandLine(const QStringList& arguments, const QString& programFolder,
                   const Console& console);

}  // namespace Cli
