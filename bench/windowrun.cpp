#include "windowrun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "ui/folderlist_p.h"
#include "ui/frmpostsw.h"

namespace Bench {

WindowRunResult TimeWindowRun(const QString& dataFolder, const QString& programFolder) {
    WindowRunResult result;
    const QString path = Store::DefaultDatabasePath(programFolder);
    frmPostSW window(
        programFolder, [path] { return Store::OpenCustomerStore(path); },
        [path] { return Store::OpenCustomerQuery(path); });
    auto* post = window.findChild<QPushButton*>(QStringLiteral("cmdParse"));
    auto* folders = window.findChild<FolderList*>(QStringLiteral("Dir1"));
    auto* logBox = window.findChild<QPlainTextEdit*>(QStringLiteral("lblErrors"));
    if (post == nullptr || folders == nullptr || logBox == nullptr ||
        !folders->setPath(dataFolder)) {
        return result;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return result;
    }

    // The window's event loop goes on during the run; the timer looks every millisecond for the
    // progress dialog and for the summary box, which ends the measurement. A timer of 0 ms
    // would keep the window's thread busy and take a core from the run.
    std::chrono::steady_clock::time_point start;
    QEventLoop untilClosed;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = window.findChild<QProgressDialog*>(); dialog && dialog->isVisible()) {
            result.dialogShown = true;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        result.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        closer.stop();
        result.summary = box->text();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        if (box->isVisible()) {
            box->reject();
        }
        untilClosed.quit();
    });
    closer.start();
    start = std::chrono::steady_clock::now();
    // The click starts the run and returns; the run ends with the summary box.
    QTest::mouseClick(post, Qt::LeftButton);
    untilClosed.exec();
    const QString log = logBox->toPlainText();
    result.logLines = log.isEmpty() ? 0 : log.count(u'\n') + 1;
    return result;
}

}  // namespace Bench
