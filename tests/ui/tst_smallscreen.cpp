// Tests of the main window on a screen too small for its form: 1024 x 768 at twice the scale,
// which leaves 512 x 384 for the maximised window.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "support/programfolder.h"
#include "ui/frmpostsw.h"

namespace {

// Clicks the bar's track between its slider and its far arrow, a page at a time, until it is at
// its end.
void ScrollToEnd(QScrollBar* bar) {
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int length = vertical ? bar->height() : bar->width();
    const int thickness = vertical ? bar->width() : bar->height();
    const int along = length - thickness - 4;
    const QPoint end = vertical ? QPoint(thickness / 2, along) : QPoint(along, thickness / 2);
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, end);
    }
}

}  // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void formScrolls();
};

// The maximised window scrolls its controls, all by the same offset and their frames with them,
// so that every control can be reached; the focus brings its control into view. Restored, the
// window has its old look again, the controls cut off at its edges.
void TestSmallScreen::formScrolls() {
    TestSupport::ProgramFolder program;
    QVERIFY(program.makeDatabase());
    frmPostSW frm(program.path(), program.storeOpener(), [&program] {
        return Store::OpenCustomerQuery(Store::DefaultDatabasePath(program.path()));
    });
    const QList<QWidget*> controls = frm.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QPoint> places;
    for (const QWidget* control : controls) {
        places << control->pos();
    }
    frm.show();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QVERIFY(frm.isMaximized());
    QVERIFY(frm.width() <= 512 && frm.height() <= 384);
    auto* about = frm.findChild<QPushButton*>(QStringLiteral("cmdAbout"));
    auto* post = frm.findChild<QPushButton*>(QStringLiteral("cmdParse"));
    QVERIFY(about && post);
    QVERIFY(about->geometry().right() >= frm.width());

    const auto bars = frm.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(bars.size(), 2);
    QScrollBar* across = bars[0]->orientation() == Qt::Horizontal ? bars[0] : bars[1];
    QScrollBar* down = bars[0] == across ? bars[1] : bars[0];
    QVERIFY(across->isVisible() && down->isVisible());
    // What the bars leave of the window.
    const QRect shown(0, 0, down->x(), across->y());

    // Across to the end: the top band's right end, the About button with its frame, is in view.
    ScrollToEnd(across);
    QCOMPARE(across->value(), across->maximum());
    QVERIFY(shown.contains(about->geometry().adjusted(-3, -3, 3, 3)));
    // Down to the end: the log box's bottom with its frame.
    auto* log = frm.findChild<QWidget*>(QStringLiteral("lblErrors"));
    QVERIFY(!shown.contains(log->geometry().bottomRight() + QPoint(3, 3)));
    ScrollToEnd(down);
    QCOMPARE(down->value(), down->maximum());
    QVERIFY(shown.contains(log->geometry().bottomRight() + QPoint(3, 3)));
    QVERIFY(!shown.contains(about->geometry()));
    // Every control has moved by the same offset.
    const QPoint by = log->pos() - places[controls.indexOf(log)];
    QVERIFY(by.x() < 0 && by.y() < 0);
    for (int i = 0; i < controls.size(); ++i) {
        QCOMPARE(controls[i]->pos(), places[i] + by);
    }
    // The log box's frame is drawn where the box now is.
    const QImage image = frm.grab().toImage();
    QCOMPARE(image.pixelColor(log->geometry().bottomRight() + QPoint(3, 3)),
             QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
    QCOMPARE(image.pixelColor(log->geometry().bottomLeft() + QPoint(-3, 0)),
             QColor(0x80, 0x80, 0x80));

    // The keyboard's way there: the focus brings its control into view.
    QCOMPARE(QApplication::focusWidget(), post);
    auto* drives = frm.findChild<QWidget*>(QStringLiteral("Drive1"));
    QVERIFY(!shown.contains(drives->geometry()));
    QTest::keyClick(post, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), drives);
    QVERIFY(shown.contains(drives->geometry()));

    frm.showNormal();
    QTRY_VERIFY(!frm.isMaximized());
    QVERIFY(frm.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly).isEmpty());
    for (int i = 0; i < controls.size(); ++i) {
        QCOMPARE(controls[i]->pos(), places[i]);
    }
}

int main(int argc, char* argv[]) {
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 512,
                       "height": 384, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0) {
        return 2;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
