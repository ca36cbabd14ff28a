// The Customers window over a large table, driven offscreen as a user would: Alt+C to its first
// rows, Ctrl+End to the last, a surname typed into the search field a key at a time, and what
// all that adds to the resident memory of the window over an empty table.
#pragma once

#include <QString>

namespace Bench {

struct ViewFigures {
    qint64 firstRowsNs = -1;   // Alt+C to the first rows painted
    qint64 lastRowNs = -1;     // Ctrl+End to the last row painted
    qint64 slowestKeyNs = -1;  // a key in the search field to its rows and sums painted
    qint64 medianKeyNs = -1;
    qint64 memoryGrowthBytes = -1;  // over the window with an empty table
    qint64 customers = 0;           // the count the window showed
};

/// Opens the main window and its Customers window over `emptyLocation`, then over
/// `fullLocation`, and measures the second. A figure that could not be taken stays -1.
ViewFigures MeasureCustomersView(const QString& emptyLocation, const QString& fullLocation);

/// Runs postsw-bench-view, from this program's folder, and reads its figures.
ViewFigures ChildViewFigures(const QString& emptyLocation, const QString& fullLocation);

}  // namespace Bench
