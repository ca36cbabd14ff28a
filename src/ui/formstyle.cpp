#include "ui/formstyle_p.h"

#include <QGuiApplication>

QFont FormFont(bool bold) {
    // "MS Sans Serif" is rarely installed today; the style hint lets Qt fall back to the host's
    // sans-serif face at the same size.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

QPalette FormPalette() {
    const QColor grey(kFormGrey);
    // The bevels' light and dark shades as worked out from the grey.
    const QPalette shades(grey, grey);
    // Only the roles set here are the form's; the rest, the selection highlight among them,
    // follow the desktop's palette. A disabled list, as during a run, keeps its selection in the
    // desktop's colours of a window out of focus, which are made to be read: the folder being
    // posted stays legible.
    const QPalette desktop = QGuiApplication::palette();
    QPalette form;
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        form.setColor(QPalette::Disabled, role, desktop.color(QPalette::Inactive, role));
    }
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::Button}) {
            form.setColor(group, role, grey);
        }
        for (const QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Mid,
                                               QPalette::Dark, QPalette::Shadow}) {
            form.setColor(group, role, shades.color(group, role));
        }
        const QColor text =
            group == QPalette::Disabled ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            form.setColor(group, role, text);
        }
    }
    return form;
}
