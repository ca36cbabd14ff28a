// postsw-bench-view: the Customers window's figures in a process of its own, so that its
// resident memory is the window's and not the bench's. It prints, on one line, the nanoseconds
// from Alt+C to the first rows, from Ctrl+End to the last row, of the slowest and the median
// key in the search field, the bytes the resident set grew over the window with an empty table,
// and the count of customers shown.
//
//   postsw-bench-view EMPTY_LOCATION FULL_LOCATION
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

#include "customersview.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: postsw-bench-view EMPTY_LOCATION FULL_LOCATION\n", stderr);
        return 2;
    }
    // What the windows remember goes into a folder of the bench's own, not the user's settings.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const Bench::ViewFigures figures = Bench::MeasureCustomersView(args[1], args[2]);
    std::printf("%lld %lld %lld %lld %lld %lld\n", static_cast<long long>(figures.firstRowsNs),
                static_cast<long long>(figures.lastRowNs),
                static_cast<long long>(figures.slowestKeyNs),
                static_cast<long long>(figures.medianKeyNs),
                static_cast<long long>(figures.memoryGrowthBytes),
                static_cast<long long>(figures.customers));
    return figures.memoryGrowthBytes >= 0 && figures.lastRowNs >= 0 ? 0 : 1;
}
