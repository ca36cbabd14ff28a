/*
 * Runs the export command inside this process with the clock around it, then reads the output file
 * back to judge whether it is complete. Counting lines and taking the size wait until the clock
 * has stopped, so the check adds nothing to the figure.
 */
#include "exportbench.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/cliapp.h"

namespace Bench {
namespace {

// Counts line feeds block by block, so a last line without one is not counted. The -1 for a file
// that cannot be opened matches no row count from 0 up.
qint64 LinesIn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    qint64 lines = 0;
    char buffer[1 << 16];
    for (qint64 read = 0; (read = file.read(buffer, sizeof buffer)) > 0;) {
        lines += std::count(buffer, buffer + read, '\n');
    }
    return lines;
}

}  // namespace

ExportResult TimeExport(const QString& programFolder, const QString& format, const QString& output,
                        qint64 rows) {
    QString nothing;
    QTextStream out(&nothing);
    QTextStream err(stderr);
    const QStringList arguments{QStringLiteral("postsw-cli"), QStringLiteral("export"),
                                QStringLiteral("--format"),   format,
                                QStringLiteral("--output"),   output};
    const auto start = std::chrono::steady_clock::now();
    const int status = Cli::RunCommandLine(arguments, programFolder, {out, err});
    ExportResult result;
    result.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    // For 500 rows, "csv" must give 501 line ends and any other format 500.
    const qint64 header = format == QLatin1String("csv") ? 1 : 0;
    result.written = status == 0 && LinesIn(output) == rows + header;
    result.bytes = QFile(output).size();
    return result;
}

}  // namespace Bench
