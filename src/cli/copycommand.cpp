// postsw-cli copy: every customer of one database into another, passing over those it holds.
#include "cli/commands_p.h"
#include "customer/customercopy.h"
#include "store/storefactory.h"

namespace Cli {

int RunCopy(const Invocation& invocation) {
    CommandParser parser(invocation,
                         QStringLiteral("Copies every customer from one database into another, "
                                        "passing over those it holds already."),
                         CommandParser::Database::NotUsed);
    parser.addArgument(QStringLiteral("FROM"),
                       QStringLiteral("The database to copy from: a file path or a URI."));
    parser.addArgument(QStringLiteral("TO"),
                       QStringLiteral("The database to copy into: a file path or a URI."));
    // A value here is the exit status to end with. Returning first matters, as the lines below
    // index both arguments.
    if (const auto done = parser.parse()) {
        return *done;
    }
    const Console& console = invocation.console;
    const auto from = Store::OpenCustomerStore(parser.arguments()[0], Store::Access::Read);
    const auto to = Store::OpenCustomerStore(parser.arguments()[1]);
    bool opened = true;
    // Looks at both stores before giving up, so two bad locations give two messages in one run.
    for (const auto* store : {from.get(), to.get()}) {
        const Customer::StoreStatus status = store->openStatus();
        if (!status.ok()) {
            console.report(status.describe());
            opened = false;
        }
    }
    if (!opened) {
        return kExitNothingDone;
    }
    const Customer::CopySummary summary = Customer::CopyCustomers(*from, *to);
    // This and the two checks after it are independent: one run can give all three messages, and
    // the summary line still follows on stdout.
    if (summary.refused > 0) {
        console.report(QStringLiteral("%1 customers were not copied; the first: %2")
                           .arg(summary.refused)
                           .arg(summary.firstRefusal));
    }
    if (!summary.status.ok()) {
        console.report(QStringLiteral("the copy stopped: ") + summary.status.describe());
    }
    if (!summary.total) {
        console.report(Customer::UncountedTotal(summary.total.error()));
    }
    console.out << summary.text() << Qt::endl;
    // && binds tighter than ?:, so all three conditions must hold. A copy that ran to its end with
    // one customer refused gives kExitSomeFailed, and so does one whose total could not be
    // counted.
    return summary.status.ok() && summary.refused == 0 && summary.total ? kExitOk : kExitSomeFailed;
}

}  // namespace Cli
