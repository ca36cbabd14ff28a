// Sunken frames and drop shadows painted on a window's own surface around its framed controls,
// so that the controls look set into the surface.
#pragma once

class QWidget;

/// Between a control's edge and the lines of its sunken frame, in twips.
inline constexpr int kFrameMargin = 40;

/// Whether Draw3DFrames frames `control`: text boxes, drive lists, folder lists and command
/// buttons. Every other kind (labels, frames, pictures, check boxes, option buttons, combo boxes,
/// plain list boxes, scroll bars, ...) is skipped.
bool IsFramedControl(const QWidget* control);

/// Paints around each framed control of `frm`, in frm's control order, a drop shadow when
/// `drawShadow` and a sunken frame when `drawInset`. Works in twips at 15 twips per pixel; lines
/// leave out their last pixel. Controls are the widgets that sit directly on frm, hidden ones
/// included. Paints on frm itself, so call it only from frm's paintEvent.
void Draw3DFrames(QWidget* frm, bool drawShadow, bool drawInset);
