// The catcher polls for the modal box, because the box runs its own event loop inside the code
// under test and only a timer gets a turn there.
#include "support/messageboxcatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace TestSupport {

MessageBoxCatcher::MessageBoxCatcher() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &MessageBoxCatcher::poll);
    timer_.start();
}

bool MessageBoxCatcher::waitClosed(int deadlineMs) {
    const bool caught = QTest::qWaitFor([this] { return seen_.has_value(); }, deadlineMs);
    timer_.stop();
    return caught;
}

void MessageBoxCatcher::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        return;
    }
    timer_.stop();
    seen_ = SeenMessageBox{box->windowTitle(),
                           box->text(),
                           box->informativeText(),
                           box->detailedText(),
                           box->icon(),
                           box->standardButtons(),
                           QApplication::overrideCursor() != nullptr};
    // Press the box's own button where it has one, as a user would.
    QAbstractButton* button = box->button(QMessageBox::Ok);
    if (!button && !box->buttons().isEmpty()) {
        button = box->buttons().first();
    }
    if (button) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    if (box->isVisible()) {
        box->reject();
    }
}

}  // namespace TestSupport
