// Lets the user reach every control of a form whose maximised window cannot show it whole, as on
// a small screen at a large scale: scroll bars along the window's right and bottom edges move the
// controls, and the frames drawn under them, keeping their layout, and the control that takes
// the focus is brought into view. A restored window that shows less keeps the old look, its
// controls cut off at its edges.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QScrollBar;
class QWidget;

class FormScroller final : public QObject {
public:
    /// `extent`: the size that the form's controls and their frames take from its top left.
    FormScroller(QWidget* form, QSize extent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    void placeBars();
    void scrollTo(QPoint offset);
    void bringIntoView(QWidget* focused);

    QWidget* const form_;
    const QSize extent_;
    // Only while needed, so that a form that fits has no more children than its own.
    QScrollBar* across_ = nullptr;
    QScrollBar* down_ = nullptr;
    QPoint offset_;  // how far the controls are scrolled from their places
};
