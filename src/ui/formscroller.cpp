/*
 * Watches a form's resize and window state events and, while the maximised form is smaller than
 * its extent, gives it two scroll bars. Bar movements, whether from the user or from a focus
 * change, arrive through valueChanged at one place that shifts the form's contents and remembers
 * the offset. Once the bars are no longer needed, the contents go back to their places and the
 * bars are deleted, so a null across_ means that scrolling is off.
 */
#include "ui/formscroller_p.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// An arrow's click, as a scroll area moves.
constexpr int kStepPixels = 20;

}  // namespace

FormScroller::FormScroller(QWidget* form, QSize extent)
    : QObject(form), form_(form), extent_(extent) {
    form->installEventFilter(this);
    // The signal covers the whole application; bringIntoView drops whatever is not a direct child
    // of this form.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { bringIntoView(now); });
}

bool FormScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
        fit();
    }
    return false;
}

void FormScroller::fit() {
    const bool needed = form_->isVisible() && form_->isMaximized() &&
                        (form_->width() < extent_.width() || form_->height() < extent_.height());
    if (!needed) {
        if (across_ != nullptr) {
            // Must come before the bars go: nothing would later move the controls back from their
            // scrolled positions.
            scrollTo({0, 0});
            delete across_;
            delete down_;
            across_ = nullptr;
            down_ = nullptr;
        }
        return;
    }
    if (across_ == nullptr) {
        across_ = new QScrollBar(Qt::Horizontal, form_);
        down_ = new QScrollBar(Qt::Vertical, form_);
        for (QScrollBar* bar : {across_, down_}) {
            bar->setFocusPolicy(Qt::NoFocus);
            bar->setSingleStep(kStepPixels);
            connect(bar, &QScrollBar::valueChanged, this, [this] {
                scrollTo({across_->value(), down_->value()});
            });
        }
    }
    // Each bar takes room from the other's side.
    const int thickness = form_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, form_);
    // Across is tested twice because the down bar narrows the view. With 16-pixel bars, an 800x600
    // form and a 790x610 extent, across is first not needed, down is, and then 784 < 790 calls for
    // across too.
    bool acrossShown = form_->width() < extent_.width();
    const bool downShown = form_->height() - (acrossShown ? thickness : 0) < extent_.height();
    acrossShown = form_->width() - (downShown ? thickness : 0) < extent_.width();
    const QSize shown(form_->width() - (downShown ? thickness : 0),
                      form_->height() - (acrossShown ? thickness : 0));
    across_->setRange(0, std::max(0, extent_.width() - shown.width()));
    across_->setPageStep(shown.width());
    down_->setRange(0, std::max(0, extent_.height() - shown.height()));
    down_->setPageStep(shown.height());
    // Set before placeBars, which reads the bars' visibility to share out the corner.
    across_->setVisible(acrossShown);
    down_->setVisible(downShown);
    placeBars();
    scrollTo({across_->value(), down_->value()});
}

void FormScroller::placeBars() {
    const int thickness = form_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, form_);
    const int right = form_->width() - (down_->isVisible() ? thickness : 0);
    const int bottom = form_->height() - (across_->isVisible() ? thickness : 0);
    across_->setGeometry(0, bottom, right, thickness);
    down_->setGeometry(right, 0, thickness, bottom);
    across_->raise();
    down_->raise();
}

void FormScroller::scrollTo(QPoint offset) {
    // Contents move against the offset: going from 0 to 20 down gives -20, so the controls move up
    // 20 pixels.
    const QPoint by = offset_ - offset;
    if (by.isNull()) {
        return;
    }
    offset_ = offset;
    // Moves every child, the scroll bars too, and the surface with its frames.
    form_->scroll(by.x(), by.y());
    if (across_ != nullptr) {
        placeBars();
    }
}

void FormScroller::bringIntoView(QWidget* focused) {
    if (across_ == nullptr || focused == nullptr || focused->parentWidget() != form_) {
        return;
    }
    // The control with the room of its frame around it.
    const QRect wanted = focused->geometry().adjusted(-4, -4, 4, 4);
    const QRect shown(0, 0, down_->isVisible() ? down_->x() : form_->width(),
                      across_->isVisible() ? across_->y() : form_->height());
    // Geometry is already scrolled, so the overshoot is added to the present offset. If the last
    // visible column is 783 and the control ends at 900, the offset grows by 117. A control too
    // large for the view is aligned by its left or top edge.
    QPoint to = offset_;
    if (wanted.left() < shown.left() || wanted.width() > shown.width()) {
        to.rx() += wanted.left() - shown.left();
    } else if (wanted.right() > shown.right()) {
        to.rx() += wanted.right() - shown.right();
    }
    if (wanted.top() < shown.top() || wanted.height() > shown.height()) {
        to.ry() += wanted.top() - shown.top();
    } else if (wanted.bottom() > shown.bottom()) {
        to.ry() += wanted.bottom() - shown.bottom();
    }
    // The bars clamp the target to their ranges, and a changed value scrolls the form through
    // valueChanged.
    across_->setValue(to.x());
    down_->setValue(to.y());
}
