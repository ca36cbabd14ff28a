// The look the old forms runtime gave every window: a light grey surface with black text and a
// small sans-serif face. Both windows and the frame drawing take it from here.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

/// The grey of a window's surface, and of the inside of a sunken frame.
inline constexpr QRgb kFormGrey = 0xC0C0C0;

/// "MS Sans Serif" at 8.25 points, bold or not.
QFont FormFont(bool bold);

/// The form's own colours in every group, whatever the desktop's colour scheme: grey surfaces
/// (window, base, button) with black text, dark grey when disabled. Only the selection highlight
/// is the desktop's; disabled, it is the desktop's of a window out of focus.
QPalette FormPalette();
