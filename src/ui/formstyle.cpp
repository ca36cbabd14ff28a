#include "ui/formstyle_p.h"

#include <QWidget>

QFont FormFont(bool bold) {
    // "MS Sans Serif" is rarely installed today; the style hint lets Qt fall back to the host's
    // sans-serif face at the same size.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

void SetFormGrey(QWidget* widget, QPalette::ColorRole role) {
    QPalette palette = widget->palette();
    palette.setColor(role, QColor(kFormGrey));
    widget->setPalette(palette);
}
