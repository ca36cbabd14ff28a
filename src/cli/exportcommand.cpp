// postsw-cli export: every customer row, in posting order, as CSV or JSON Lines, to stdout or
// to a file that is written whole or not at all.
#include <QSaveFile>

#include "cli/commands_p.h"
#include "cli/exportformats_p.h"
#include "customer/customerstore.h"
#include "store/storefactory.h"

namespace Cli {
namespace {

// The rows go out as the store hands them over, a few at a time, so that memory stays flat
// however many customers there are.
Customer::StoreStatus WriteRows(Customer::CustomerStore& store, const ExportFormat& format,
                                QTextStream& out) {
    QString text;
    format.header(text);
    out << text;
    return store.readRows([&](const Customer::CustomerRow& row) {
        text.clear();
        format.row(text, row);
        out << text;
        return out.status() == QTextStream::Ok;
    });
}

}  // namespace

int RunExport(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Writes every customer of the database, in posting "
                                        "order, to stdout or to a file."),
                         CommandParser::Database::Used);
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("csv (the default): RFC 4180 with a header row; json: JSON Lines."),
        QStringLiteral("FORMAT"), QStringLiteral("csv"));
    const QCommandLineOption outputOption(
        QStringLiteral("output"),
        QStringLiteral("Writes to FILE, replacing it once the export is whole, instead of to "
                       "stdout."),
        QStringLiteral("FILE"));
    parser.addOption(formatOption);
    parser.addOption(outputOption);
    if (const auto done = parser.parse()) {
        return *done;
    }
    const ExportFormat* format = FindExportFormat(parser.value(formatOption));
    if (format == nullptr) {
        return parser.usageError(
            QStringLiteral("unknown format %1; csv or json").arg(parser.value(formatOption)));
    }
    const Console& console = invocation.console;
    const auto store = Store::OpenCustomerStore(parser.databaseLocation());
    const Customer::StoreStatus opened = store->openStatus();
    if (!opened.ok()) {
        console.report(opened.describe());
        return kExitNothingDone;
    }
    if (!parser.isSet(outputOption)) {
        const Customer::StoreStatus read = WriteRows(*store, *format, console.out);
        console.out.flush();
        if (!read.ok()) {
            console.report(QStringLiteral("the export stopped: ") + read.describe());
            return kExitSomeFailed;
        }
        return kExitOk;
    }
    const QString path = parser.value(outputOption);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        console.report(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return kExitNothingDone;
    }
    QTextStream out(&file);
    const Customer::StoreStatus read = WriteRows(*store, *format, out);
    out.flush();
    if (!read.ok()) {
        file.cancelWriting();
        console.report(QStringLiteral("the export stopped, %1 is left as it was: %2")
                           .arg(path, read.describe()));
        return kExitSomeFailed;
    }
    if (!file.commit()) {
        console.report(QStringLiteral("cannot write %1, it is left as it was: %2")
                           .arg(path, file.errorString()));
        return kExitSomeFailed;
    }
    return kExitOk;
}

}  // namespace Cli
