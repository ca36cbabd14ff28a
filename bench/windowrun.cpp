#include "windowrun.h"

#include <QAbstractButton>
#include <QApplication>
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
    frmPostSW window(programFolder, [path = Store::DefaultDatabasePath(programFolder)] {
        return Store::OpenCustomerStore(path);
    });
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
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (qobject_cast<QProgressDialog*>(modal) != nullptr && modal->isVisible()) {
            result.dialogShown = true;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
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
    });
    closer.start();
    start = std::chrono::steady_clock::now();
    QTest::mouseClick(post, Qt::LeftButton);
    closer.stop();
    const QString log = logBox->toPlainText();
    result.logLines = log.isEmpty() ? 0 : log.count(u'\n') + 1;
    return result;
}

}  // namespace Bench
