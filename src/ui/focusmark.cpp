/*
 * Keeps a mouse-transparent child stretched over a control: an event filter on the control fits,
 * raises and shows or hides it as focus and size change, and its paint handler draws the dots.
 */
#include "ui/focusmark_p.h"

#include <QEvent>
#include <QPainter>

void FocusMark::Attach(QWidget* control) {
    new FocusMark(control);
}

FocusMark::FocusMark(QWidget* control) : QWidget(control), control_(control) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setVisible(control->hasFocus());
    control->installEventFilter(this);
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Resize:
                // Above whatever the control shows, a list's view and a box's lines included.
                setGeometry(control_->rect());
                raise();
                setVisible(control_->hasFocus());
                break;
            default:
                break;
        }
    }
    return false;
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Every other pixel, as the old forms drew it.
    QPen pen(palette().color(QPalette::WindowText), 0);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    // A pen makes drawRect reach one pixel further right and down, hence the extra 1: across a
    // 20-pixel control the line runs from 3 to 16, leaving 3 pixels on either side.
    painter.drawRect(rect().adjusted(kInset, kInset, -kInset - 1, -kInset - 1));
}
