// Catches the next modal message box: notes what it shows, then closes it with a click, so that a
// test can drive code that waits in QMessageBox::exec.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace TestSupport {

struct SeenMessageBox {
    QString title;
    QString text;
    QString informativeText;  // under the text, seen without a click
    QString detailedText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool overrideCursorActive = false;  // whether an application-wide pointer was still set
};

class MessageBoxCatcher : public QObject {
public:
    /// Starts watching for the application's modal message box at once, so arm it before the
    /// action that shows the box.
    MessageBoxCatcher();

    /// Spins the event loop until a box has been caught and closed, or the deadline has passed.
    /// Gives false when no box showed up in time.
    bool waitClosed(int deadlineMs = 10000);

    /// What the caught box showed; only valid after waitClosed gave true.
    const SeenMessageBox& seen() const { return *seen_; }

private:
    void poll();

    QTimer timer_;
    std::optional<SeenMessageBox> seen_;
};

}  // namespace TestSupport
