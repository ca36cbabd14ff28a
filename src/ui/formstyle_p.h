// The look the old forms runtime gave every window: a light grey surface and a small
// sans-serif face. Both windows and the frame drawing take it from here.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

/// The grey of a window's surface, and of the inside of a sunken frame.
inline constexpr QRgb kFormGrey = 0xC0C0C0;

/// "MS Sans Serif" at 8.25 points, bold or not.
QFont FormFont(bool bold);

/// Gives `widget`'s `role` the form grey.
void SetFormGrey(QWidget* widget, QPalette::ColorRole role);
