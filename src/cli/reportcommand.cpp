// postsw-cli report: the customers, copies and amounts of each program (or country), then all
// of them together.
#include <QStringList>

#include <algorithm>
#include <vector>

#include "cli/commands_p.h"
#include "customer/customerquery.h"
#include "customer/rowformats.h"
#include "textutil/controlchars.h"
#include "textutil/jsontext.h"

namespace Cli {
namespace {

using namespace Customer;

// The order is shared with TotalsCells(), which supplies the cells under these names, and with
// JsonLines(), which pairs the two by index. A new column has to go into both lists at the same
// place.
const QStringList kTotalsColumns = {QStringLiteral("Customers"), QStringLiteral("Copies"),
                                    QStringLiteral("Fee"), QStringLiteral("Handling"),
                                    QStringLiteral("Fee_plus_handling")};

// The numbers of one row as text, in the order of kTotalsColumns. The last cell is computed from
// the totals here, so the three formats show the same sum.
QStringList TotalsCells(const CustomerTotals& totals) {
    return {QString::number(totals.customers), QString::number(totals.copies),
            QLatin1String(DecimalText(totals.fee)), QLatin1String(DecimalText(totals.handling)),
            QLatin1String(DecimalText(FeeAndHandling(totals)))};
}

// A line of the report: a program or country with its totals, or the closing Total.
struct ReportRow {
    QString group;
    CustomerTotals totals;
};

// Left-aligned group names, right-aligned numbers, two blanks between the columns.
QString TextTable(const QString& groupColumn, const std::vector<ReportRow>& rows) {
    // The header is the first of the lines, so its names count towards the column widths like the
    // cells below them.
    std::vector<QStringList> cells{QStringList{groupColumn} + kTotalsColumns};
    for (const ReportRow& row : rows) {
        // Escaped before the widths are measured, because escaping can lengthen a name; a line end
        // in a name would also break its row in two.
        cells.push_back(QStringList{TextUtil::EscapeControlChars(row.group)} +
                        TotalsCells(row.totals));
    }
    std::vector<qsizetype> widths(cells.front().size(), 0);
    for (const QStringList& line : cells) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            widths[size_t(i)] = std::max(widths[size_t(i)], line[i].size());
        }
    }
    QString text;
    for (const QStringList& line : cells) {
        // The widest cell sets the column. Under "Copies", six wide, the count 42 is written as
        // the two separating blanks, four blanks of padding and then 42.
        QString written = line[0].leftJustified(widths[0]);
        for (qsizetype i = 1; i < line.size(); ++i) {
            written += QLatin1String("  ") + line[i].rightJustified(widths[size_t(i)]);
        }
        // An empty last cell would otherwise leave its padding at the end of the line.
        while (written.endsWith(u' ')) {
            written.chop(1);
        }
        text += written + u'\n';
    }
    return text;
}

// Rows end in CR LF, the header's included. Only the group name goes through AppendCsvText();
// column names and numbers are joined as they are, so none of them may come to hold a comma, a
// quote or a line end.
QString CsvTable(const QString& groupColumn, const std::vector<ReportRow>& rows) {
    QString csv = (QStringList{groupColumn} + kTotalsColumns).join(u',') + QLatin1String("\r\n");
    for (const ReportRow& row : rows) {
        AppendCsvText(csv, row.group);
        csv += u',' + TotalsCells(row.totals).join(u',') + QLatin1String("\r\n");
    }
    return csv;
}

// Counts as numbers, amounts as exact decimal strings, as export writes them.
QString JsonLines(const QString& groupColumn, const std::vector<ReportRow>& rows) {
    QString json;
    for (const ReportRow& row : rows) {
        json += u'{';
        TextUtil::AppendJsonMember(json, groupColumn, row.group);
        const QStringList cells = TotalsCells(row.totals);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            json += u',';
            TextUtil::AppendJsonString(json, kTotalsColumns[i]);
            json += u':';
            // Cells 0 and 1 are Customers and Copies and go in bare; cells 2 to 4 are amounts and
            // are quoted. The limit is tied to the order of kTotalsColumns and must move if a
            // count is added.
            if (i < 2) {
                json += cells[i];
            } else {
                TextUtil::AppendJsonString(json, cells[i]);
            }
        }
        json += QLatin1String("}\n");
    }
    return json;
}

}  // namespace

// Both options are checked before the database is opened, so a mistyped one is refused without
// touching it. Nothing is printed until all groups have been read: a read that fails gives a
// message and kExitSomeFailed, not half a table. A database that cannot be opened gives
// kExitNothingDone.
int RunReport(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Writes the customers, copies, fee, handling and fee plus "
                                        "handling of each program or country, sorted by its "
                                        "name, then a row Total."),
                         CommandParser::Database::Used);
    const QCommandLineOption byOption(QStringLiteral("by"),
                                      QStringLiteral("program (the default) or country."),
                                      QStringLiteral("FIELD"), QStringLiteral("program"));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("text (the default): an aligned table; csv: with a header row; json: "
                       "JSON Lines."),
        QStringLiteral("FORMAT"), QStringLiteral("text"));
    parser.addOption(byOption);
    parser.addOption(formatOption);
    // A value from parse() is the exit status to end with at once; without one the command goes
    // on.
    if (const auto done = parser.parse()) {
        return *done;
    }
    const QString by = parser.value(byOption);
    // The comparison is exact, so "Program" with a capital is refused.
    if (by != QLatin1String("program") && by != QLatin1String("country")) {
        return parser.usageError(QStringLiteral("unknown field %1; program or country").arg(by));
    }
    const QString format = parser.value(formatOption);
    if (!QStringList{QStringLiteral("text"), QStringLiteral("csv"), QStringLiteral("json")}
             .contains(format)) {
        return parser.usageError(
            QStringLiteral("unknown format %1; text, csv or json").arg(format));
    }
    const Console& console = invocation.console;
    const auto query = parser.openCustomerQuery();
    if (query == nullptr) {
        return kExitNothingDone;
    }
    // This index serves twice: it tells the query what to group by, and it picks the name that
    // heads the first column.
    const int field =
        by == QLatin1String("program") ? int(FieldAt("Program")) : int(FieldAt("Country"));
    std::vector<GroupTotals> groups;
    const StoreStatus read = query->groups(QString(), field, &groups);
    if (!read.ok()) {
        console.report(QStringLiteral("the report stopped: ") + read.describe());
        return kExitSomeFailed;
    }
    std::vector<ReportRow> rows;
    for (const GroupTotals& group : groups) {
        rows.push_back({group.group, group.totals});
    }
    // Added after the groups, so it stays last whatever their names are, and with no groups it is
    // the only row. It is in the csv and JSON output as well, where a reader adding up the rows
    // has to leave it out.
    rows.push_back({QStringLiteral("Total"), TotalOf(groups)});
    const QString groupColumn = QLatin1String(Customer::kCustomerFields[size_t(field)].name);
    // The format was checked above, so the last branch can only mean text.
    console.out << (format == QLatin1String("csv")    ? CsvTable(groupColumn, rows)
                    : format == QLatin1String("json") ? JsonLines(groupColumn, rows)
                                                      : TextTable(groupColumn, rows))
                << Qt::flush;
    return kExitOk;
}

}  // namespace Cli
