// A double-click as the window system delivers it: press, release, press, release, with the
// toolkit making the double-click out of the second press.
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace TestSupport {

/// Double-clicks `widget` at `pos`, in its own coordinates; its window must be shown.
inline void DoubleClick(QWidget* widget, QPoint pos) {
    QWidget* window = widget->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, pos));
}

}  // namespace TestSupport
