/*
 * Drives the real main window and its Customers window with simulated keys and takes times and
 * resident memory on the way. MeasureCustomersView first opens the windows over an empty table for
 * the memory baseline, then over the full one, where the steps build on each other: open, jump to
 * the end, search. ChildViewFigures starts a separate program and reads six numbers from its
 * output, so that a measurement can have a process to itself.
 */
#include "customersview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "customerfill.h"
#include "store/storefactory.h"
#include "ui/frmcustomers_p.h"
#include "ui/frmpostsw.h"

namespace Bench {
namespace {

using Clock = std::chrono::steady_clock;

// How long a window may take to come or go on a busy machine before the figure is given up.
constexpr int kPatienceMs = 30000;

qint64 Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// The resident set now: what the window holds, not the high water mark of the whole process.
qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The second field of statm is the resident set in pages, so 25,000 pages of 4096 bytes make
    // 102,400,000 bytes. A file that cannot be read gives -1.
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The lambdas copy `location`, as the window may call them after this function has returned. Null
// means that the window did not become active in time.
std::unique_ptr<frmPostSW> MainWindow(const QString& workFolder, const QString& location) {
    auto window = std::make_unique<frmPostSW>(
        workFolder, [location] { return Store::OpenCustomerStore(location); },
        [location] { return Store::OpenCustomerQuery(location); });
    window->show();
    if (!QTest::qWaitForWindowActive(window.get(), kPatienceMs)) {
        qWarning("the main window over %s did not come up", qPrintable(location));
        return nullptr;
    }
    return window;
}

// Alt+C and the Customers window's table painted; null when it did not come.
QTableView* OpenCustomers(frmPostSW& window) {
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    if (!QTest::qWaitFor([] { return frmCustomers::shown() != nullptr; }, kPatienceMs) ||
        !QTest::qWaitForWindowExposed(frmCustomers::shown(), kPatienceMs)) {
        qWarning("Alt+C showed no Customers window");
        return nullptr;
    }
    // The window opens its database off the window's thread; the rows come once it is open.
    auto* table = frmCustomers::shown()->findChild<QTableView*>(QStringLiteral("Customers"));
    if (table == nullptr ||
        !QTest::qWaitFor([table] { return table->model() != nullptr && table->isVisible(); },
                         kPatienceMs)) {
        qWarning("the Customers window showed no table");
        return nullptr;
    }
    // Paints at once instead of queueing an update, so the caller's clock stops after the rows are
    // drawn.
    table->viewport()->repaint();
    return table;
}

// Waits until the window is really gone: OpenCustomers looks at frmCustomers::shown() and would
// otherwise take the old window for the new one.
void CloseCustomers() {
    if (frmCustomers* customers = frmCustomers::shown()) {
        customers->close();
        if (!QTest::qWaitFor([] { return frmCustomers::shown() == nullptr; }, kPatienceMs)) {
            qWarning("the Customers window did not go");
        }
    }
}

}  // namespace

ViewFigures MeasureCustomersView(const QString& emptyLocation, const QString& fullLocation) {
    ViewFigures figures;
    QTemporaryDir work;
    qint64 base = -1;
    // The empty window lives inside this statement alone and is destroyed before the full one is
    // made. If it fails, `base` stays -1 and no figure is taken.
    if (auto empty = MainWindow(work.path(), emptyLocation); empty && OpenCustomers(*empty)) {
        base = ResidentBytes();
        CloseCustomers();
    }
    const auto window = MainWindow(work.path(), fullLocation);
    if (window == nullptr || base < 0) {
        return figures;
    }
    // The resident set is read after each step and the highest reading kept, so growth that is
    // given back later still counts.
    qint64 highest = ResidentBytes();
    const auto sample = [&] { highest = std::max(highest, ResidentBytes()); };

    Clock::time_point start = Clock::now();
    QTableView* table = OpenCustomers(*window);
    // Read before the checks below, which would otherwise add to the time.
    figures.firstRowsNs = Since(start);
    if (table == nullptr || table->model()->rowCount() == 0 ||
        table->model()->index(0, 0).data().toString().isEmpty()) {
        qWarning("the Customers window over %s showed no rows", qPrintable(fullLocation));
        return {};
    }
    figures.customers = table->model()->rowCount();
    sample();

    table->setFocus();
    start = Clock::now();
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    table->viewport()->repaint();
    figures.lastRowNs = Since(start);
    // A jump that missed the last row voids this one figure; the search is measured all the same.
    if (table->currentIndex().row() != table->model()->rowCount() - 1 ||
        table->currentIndex().data().toString().isEmpty()) {
        qWarning("Ctrl+End reached row %d of %d", table->currentIndex().row() + 1,
                 table->model()->rowCount());
        figures.lastRowNs = -1;
    }
    sample();

    auto* search = frmCustomers::shown()->findChild<QLineEdit*>(QStringLiteral("search"));
    auto* status = frmCustomers::shown()->findChild<QLabel*>(QStringLiteral("status"));
    search->setFocus();
    std::vector<qint64> keys;
    // The view ends before the array's closing zero, which a loop over the plain array would type
    // as a sixth key.
    for (const char key : QByteArrayView(kSearchedName)) {
        start = Clock::now();
        QTest::keyClick(search, key);
        table->viewport()->repaint();
        status->repaint();
        keys.push_back(Since(start));
        sample();
    }
    // A lost or changed key means that other searches were timed than intended, so all figures are
    // dropped.
    if (search->text() != QLatin1String(kSearchedName)) {
        qWarning("the search field took \"%s\"", qPrintable(search->text()));
        return {};
    }
    // Sorting puts the slowest key last and the median in the middle: index 2 of the five keys of
    // "jones".
    std::sort(keys.begin(), keys.end());
    figures.slowestKeyNs = keys.back();
    figures.medianKeyNs = keys[keys.size() / 2];
    figures.memoryGrowthBytes = highest - base;
    CloseCustomers();
    return figures;
}

ViewFigures ChildViewFigures(const QString& emptyLocation, const QString& fullLocation) {
    QProcess child;
    // Warnings of the child go straight to this program's error output and stay out of the numbers
    // read below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/postsw-bench-view"),
                {emptyLocation, fullLocation});
    ViewFigures figures;
    // Waits without a time limit. A crash or a nonzero exit code leaves every figure at its
    // default of -1.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        return figures;
    }
    // Reads just the last line, so anything printed before it does no harm. The six numbers have
    // no names: their order here must match the order in which the child writes them.
    const QList<QByteArray> numbers =
        child.readAllStandardOutput().trimmed().split('\n').back().split(' ');
    if (numbers.size() != 6) {
        return figures;
    }
    figures.firstRowsNs = numbers[0].toLongLong();
    figures.lastRowNs = numbers[1].toLongLong();
    figures.slowestKeyNs = numbers[2].toLongLong();
    figures.medianKeyNs = numbers[3].toLongLong();
    figures.memoryGrowthBytes = numbers[4].toLongLong();
    figures.customers = numbers[5].toLongLong();
    return figures;
}

}  // namespace Bench
