// The dotted focus rectangle of the old forms, drawn over a control while it has the keyboard
// focus, whatever the desktop's style shows of the focus (on a grey form, often nothing).
#pragma once

#include <QWidget>

class FocusMark final : public QWidget {
public:
    /// Marks `control` while it has the focus; the mark is the control's child and goes with it.
    static void Attach(QWidget* control);

    /// Between the control's edge and the rectangle, so that it lies inside any bevel.
    static constexpr int kInset = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusMark(QWidget* control);

    QWidget* const control_;
};
