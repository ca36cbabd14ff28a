// The frame drawing: every sum in twips, every mark in whole pixels.
#include "ui/draw3dframes_p.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include "ui/drivelist_p.h"
#include "ui/folderlist_p.h"
#include "ui/formstyle_p.h"
#include "ui/twips_p.h"

namespace {

constexpr int kPenWidthPixels = 1;  // the window's default pen
constexpr int kShadowOffset = 60;
constexpr QRgb kShadowColour = 0x808080;
constexpr QRgb kDarkEdgeColour = 0x808080;

// Drawing in twips on a pixel surface, with the raster rules of the old forms runtime.
class TwipsSurface {
public:
    explicit TwipsSurface(QWidget* widget) : painter_(widget) {}

    /// A filled box that covers both corners.
    void box(int x1, int y1, int x2, int y2, QColor colour) {
        painter_.fillRect(QRect(QPoint(TwipsToPixels(x1), TwipsToPixels(y1)),
                                QPoint(TwipsToPixels(x2), TwipsToPixels(y2)))
                              .normalized(),
                          colour);
    }

    /// A horizontal or vertical line that covers its first pixel but not its last; the frames
    /// need no other.
    void line(int x1, int y1, int x2, int y2, QColor colour) {
        const QPoint from(TwipsToPixels(x1), TwipsToPixels(y1));
        const QPoint to(TwipsToPixels(x2), TwipsToPixels(y2));
        Q_ASSERT(from.x() == to.x() || from.y() == to.y());
        if (from == to) {
            return;
        }
        const QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                          (to.y() > from.y()) - (to.y() < from.y()));
        const QPoint last = to - step;
        painter_.fillRect(QRect(from, last).normalized(), colour);
    }

private:
    QPainter painter_;
};

}  // namespace

bool IsFramedControl(const QWidget* control) {
    // The drive list is a combo box and the folder list a tree, so they are told apart first.
    if (qobject_cast<const DriveList*>(control) || qobject_cast<const FolderList*>(control)) {
        return true;
    }
    return qobject_cast<const QLineEdit*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control) ||
           qobject_cast<const QTextEdit*>(control) || qobject_cast<const QPushButton*>(control);
}

void Draw3DFrames(QWidget* frm, bool drawShadow, bool drawInset) {
    // System colour 5, the background of windows: white in the default scheme.
    const QColor lightEdge = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
    const int p = PixelsToTwips(kPenWidthPixels);

    TwipsSurface surface(frm);
    const auto controls = frm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* control : controls) {
        if (control->isWindow() || !IsFramedControl(control)) {
            continue;
        }
        // Wider than the old 16-bit sums: on a large screen a control can lie beyond 32767 twips.
        const QRect g = control->geometry();
        const int l = PixelsToTwips(g.x());
        const int t = PixelsToTwips(g.y());
        const int w = PixelsToTwips(g.width());
        const int h = PixelsToTwips(g.height());
        const int x = l - kFrameMargin;
        const int y = t - kFrameMargin;
        const int r = l + w + kFrameMargin;
        const int b = t + h + kFrameMargin;

        if (drawShadow) {
            surface.box(l + kShadowOffset, t + kShadowOffset, r + kShadowOffset, b + kShadowOffset,
                        QColor(kShadowColour));
        }
        if (drawInset) {
            surface.box(x, y, r, b, QColor(kFormGrey));
            surface.line(r, y, r, b + p, lightEdge);
            surface.line(x, b, r, b, lightEdge);
            surface.line(x, y, r, y, QColor(kDarkEdgeColour));
            surface.line(x, y, x, b, QColor(kDarkEdgeColour));
        }
    }
}
