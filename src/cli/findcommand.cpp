// postsw-cli find: the customers whose texts hold a search text, as the Customers window's
// search finds them, newest first.
#include "cli/commands_p.h"
#include "customer/customerquery.h"
#include "customer/rowformats.h"
#include "textutil/controlchars.h"

namespace Cli {
namespace {

using namespace Customer;

// As grep tells it: the search found nothing.
constexpr int kExitNoMatch = 1;

// One line per customer: who it is, in a few fields, as the view shows them.
void TextRow(QString& text, const CustomerRow& row) {
    bool first = true;
    for (const size_t field : {FieldAt("Registration_ID"), FieldAt("Program"), FieldAt("Name"),
                               FieldAt("Company_name"), FieldAt("Country")}) {
        // exchange hands back the old value, so only the first field goes without the two spaces.
        // An empty field still gets its separator: an ID of 7, an empty program and the name Ann
        // leave four spaces between 7 and Ann.
        if (!std::exchange(first, false)) {
            text += QLatin1String("  ");
        }
        // Escaping keeps a line break inside a field from splitting the customer over two lines.
        // Each field listed above must hold a QString, or std::get throws.
        text += TextUtil::EscapeControlChars(
            WithoutLeadingBlanks(std::get<QString>(row[field])).toString());
    }
    text += u'\n';
}

// RunFind calls header without a null check, so the text format needs one that adds nothing.
void NoHeader(QString&) {}

constexpr ExportFormat kTextFormat{"text", NoHeader, TextRow, false};

}  // namespace

int RunFind(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Writes the customers whose name, company, IDs, program, "
                                        "address, country, region or phone holds TEXT, ignoring "
                                        "case, newest first. Exit status 0 with a match, 1 with "
                                        "none."),
                         CommandParser::Database::Used);
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("text (the default): one line per customer; csv and json: as export "
                       "writes rows."),
        QStringLiteral("FORMAT"), QStringLiteral("text"));
    parser.addOption(formatOption);
    parser.addArgument(QStringLiteral("TEXT"), QStringLiteral("What to look for."));
    if (const auto done = parser.parse()) {
        return *done;
    }
    const QString formatName = parser.value(formatOption);
    // The text format exists in this command alone and is matched first; other names go to the
    // lookup that export uses, which gives null for an unknown one.
    const ExportFormat* format =
        formatName == QLatin1String(kTextFormat.name) ? &kTextFormat : FindExportFormat(formatName);
    if (format == nullptr) {
        return parser.usageError(
            QStringLiteral("unknown format %1; text, csv or json").arg(formatName));
    }
    const Console& console = invocation.console;
    const auto query = parser.openCustomerQuery();
    if (query == nullptr) {
        return kExitNothingDone;
    }
    QString text;
    // Goes out before the search, so csv without a match still prints its header, and the exit
    // status tells that nothing was found.
    format->header(text);
    console.out << text;
    bool found = false;
    const StoreStatus read = ReadView(*query, {.search = parser.arguments().constFirst()},
                                      [&](const ListedCustomer& row) {
                                          found = true;
                                          text.clear();
                                          format->row(text, row.row);
                                          console.out << text;
                                          // False once stdout has failed, which asks the search to
                                          // end early.
                                          return console.out.status() == QTextStream::Ok;
                                      });
    // Pushes out the rows found so far before a message can go to stderr.
    console.out.flush();
    // Asked before `found`: a search that broke off does not end with kExitOk, even if it had
    // matches.
    if (!read.ok()) {
        console.report(QStringLiteral("the search stopped: ") + read.describe());
        return kExitSomeFailed;
    }
    return found ? kExitOk : kExitNoMatch;
}

}  // namespace Cli
