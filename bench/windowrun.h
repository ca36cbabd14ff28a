// The posting run as a user starts it: the real main window, offscreen, from the click on
// "&Post to Database" to its summary box, with the run log filling the window's log box and,
// in a run of more than a second, the progress dialog.
#pragma once

#include <QString>

namespace Bench {

struct WindowRunResult {
    qint64 nanoseconds = -1;   // -1 when the window or its box could not be driven
    QString summary;           // the text of the summary box
    qint64 logLines = 0;       // lines in the log box after the run
    bool dialogShown = false;  // whether the run's progress dialog came up
};

/// Opens the main window over `programFolder`, points its folder list at `dataFolder`, clicks
/// the post button and closes the summary box as soon as it shows. Needs a QApplication.
WindowRunResult TimeWindowRun(const QString& dataFolder, const QString& programFolder);

}  // namespace Bench
