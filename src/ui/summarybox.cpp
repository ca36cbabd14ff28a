/*
 * Turns the outcome of a finished run into one modal message box. The run's counts are the main
 * text, advice about the store and a stop goes beneath it, and the failures go into the details.
 * The icon warns when the store did not open or a detail line exists; a stop alone leaves it
 * informative.
 */
#include "ui/summarybox_p.h"

#include <QMessageBox>

namespace {

// The store's own reason names the location that was tried and, for a database that is not
// there, how to make one.
QString StoreAdvice(const Customer::StoreStatus& store) {
    QString reason = store.message;
    if (!reason.endsWith(u'.') && !reason.endsWith(u'?') && !reason.endsWith(u'!')) {
        reason += u'.';
    }
    return QStringLiteral(
               "The customer database cannot be opened: %1\n"
               "To use another, set its location in postsw.ini or POSTSW_DATABASE.")
        .arg(reason);
}

QString StopNote(const RunOutcome& outcome) {
    // An outcome without a store means that the run stopped before its store was ready, so there
    // are no counts worth giving.
    if (!outcome.store) {
        return QStringLiteral(
            "The run was stopped while it waited for the customer database; no notice was "
            "posted. Posting the folder again posts them.");
    }
    const Posting::RunSummary& s = outcome.summary;
    // What was listed but never dealt with: 10 listed with 4 saved, 2 duplicates, 1 failure and 1
    // that is no notice leaves 2.
    const qint64 left = s.listed - (s.saved + s.duplicates + s.failures + s.notNotices);
    return QStringLiteral(
               "The run was stopped with %1 notices left; posting the folder again posts them.")
        .arg(left);
}

}  // namespace

void ShowSummaryBox(QWidget* window, const RunOutcome& outcome) {
    const bool storeNotOpen = outcome.store && !outcome.store->ok();
    QStringList details = outcome.failures;
    // A failure to count joins the details, and so also turns the icon into a warning.
    if (const QString uncounted = outcome.summary.countFailure(); !uncounted.isEmpty()) {
        details << uncounted;
    }
    const bool failed = storeNotOpen || !details.isEmpty();
    QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("PROCESSING COMPLETE"), outcome.summary.text(), QMessageBox::Ok,
                    window);
    // Paths and reasons are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    QStringList under;
    if (storeNotOpen) {
        under << StoreAdvice(*outcome.store);
    }
    if (outcome.summary.stopped) {
        under << StopNote(outcome);
    }
    // With no paragraphs or no details the text is empty, and the box leaves that part out.
    box.setInformativeText(under.join(QStringLiteral("\n\n")));
    box.setDetailedText(details.join(u'\n'));
    box.exec();
}
