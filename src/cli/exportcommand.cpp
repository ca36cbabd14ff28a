// postsw-cli export: every customer row, in posting order, as CSV or JSON Lines, to stdout or
// to a file that is written whole or not at all.
#include <functional>

#include "cli/commands_p.h"
#include "cli/outputfile_p.h"
#include "customer/customerstore.h"
#include "customer/rowformats.h"
#include "store/storefactory.h"

namespace Cli {
namespace {

// What writing the rows came to: a read that failed, or a write that failed and ended it.
struct Exported {
    // Keeps its default when the header cannot be written, since no row is read then.
    Customer::StoreStatus read;
    bool written = true;
};

// The rows go out as the store hands them over, a few at a time, so that memory stays flat
// however many customers there are.
Exported WriteRows(Customer::CustomerStore& store, const Customer::ExportFormat& format,
                   bool byteOrderMark, const std::function<bool(const QString&)>& write) {
    Exported exported;
    QString text;
    // Goes ahead of the header because the mark only counts at the very start of the text.
    if (byteOrderMark) {
        text += QChar(QChar::ByteOrderMark);
    }
    format.header(text);
    // Written before the store is read, so a database without customers still gives the format's
    // header.
    exported.written = write(text);
    if (!exported.written) {
        return exported;
    }
    exported.read = store.readRows([&](const Customer::CustomerRow& row) {
        // One buffer serves all rows, so it must be emptied first or each write would repeat the
        // earlier rows.
        text.clear();
        format.row(text, row);
        exported.written = write(text);
        // False asks the store to stop reading; `written` then tells the caller that the output,
        // not the database, ended the export.
        return exported.written;
    });
    return exported;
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
                       "stdout. A device or a FIFO is written directly."),
        QStringLiteral("FILE"));
    const QCommandLineOption bomOption(
        QStringLiteral("bom"),
        QStringLiteral("Starts the CSV with a byte-order mark, for spreadsheets that need one "
                       "to read it as UTF-8."));
    parser.addOption(formatOption);
    parser.addOption(outputOption);
    parser.addOption(bomOption);
    if (const auto done = parser.parse()) {
        return *done;
    }
    const Customer::ExportFormat* format = Customer::FindExportFormat(parser.value(formatOption));
    if (format == nullptr) {
        return parser.usageError(
            QStringLiteral("unknown format %1; csv or json").arg(parser.value(formatOption)));
    }
    const bool byteOrderMark = parser.isSet(bomOption);
    // Refused before the database is opened, as is an unknown format, so neither usage error
    // touches the store or the output file.
    if (byteOrderMark && !format->takesByteOrderMark) {
        return parser.usageError(QStringLiteral("--bom is for --format csv"));
    }
    const Console& console = invocation.console;
    const auto store = Store::OpenCustomerStore(parser.databaseLocation(), Store::Access::Read);
    const Customer::StoreStatus opened = store->openStatus();
    if (!opened.ok()) {
        console.report(opened.describe());
        return kExitNothingDone;
    }
    if (!parser.isSet(outputOption)) {
        QTextStream& out = console.out;
        const Exported exported =
            WriteRows(*store, *format, byteOrderMark, [&out](const QString& text) {
                out << text;
                return out.status() == QTextStream::Ok;
            });
        // The stream buffers, so a full disk may show only now; its status has to be looked at
        // after this.
        out.flush();
        // Asked before the read status, because a failed write also cuts the reading short and is
        // then the cause to report.
        if (console.outputFailed()) {
            return kExitNothingDone;
        }
        if (!exported.read.ok()) {
            // The rows before the failure have already gone to stdout and stay there, hence
            // kExitSomeFailed rather than kExitNothingDone.
            console.report(QStringLiteral("the export stopped: ") + exported.read.describe());
            return kExitSomeFailed;
        }
        return kExitOk;
    }
    const QString path = parser.value(outputOption);
    OutputFile file(path);
    // Comes after the store check, so a database that cannot be opened leaves the output path
    // alone.
    if (!file.open()) {
        console.report(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return kExitNothingDone;
    }
    const Exported exported = WriteRows(*store, *format, byteOrderMark,
                                        [&file](const QString& text) { return file.write(text); });
    // Only a failed read with all writes good lands here. It returns without commit(), and the
    // message that the file is left as it was rests on that.
    if (exported.written && !exported.read.ok()) {
        console.report((file.replacesWhole()
                            ? QStringLiteral("the export stopped, %1 is left as it was: %2")
                            : QStringLiteral("the export stopped part way into %1: %2"))
                           .arg(path, exported.read.describe()));
        return kExitSomeFailed;
    }
    // commit() runs only if all writes succeeded, since || stops at the first true operand, so a
    // half-written export is never committed. Both failures share one message, with errorString()
    // giving the reason.
    if (!exported.written || !file.commit()) {
        console.report((file.replacesWhole()
                            ? QStringLiteral("cannot write %1, it is left as it was: %2")
                            : QStringLiteral("cannot write %1: %2"))
                           .arg(path, file.errorString()));
        return kExitSomeFailed;
    }
    return kExitOk;
}

}  // namespace Cli
