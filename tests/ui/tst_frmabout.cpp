// Tests of the About window: its frame, layout, fonts and pixels, the label each value it is given
// goes to, its single instance, and OK.
#include "sysinfo/aboutinfo.h"
#include "ui/frmabout_p.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Counts visible windows only, so one that is closed but still waiting for deletion is not taken
// as open.
QList<frmAbout*> OpenAboutWindows() {
    QList<frmAbout*> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<frmAbout*>(widget); about != nullptr && about->isVisible()) {
            open.append(about);
        }
    }
    return open;
}

// Searches all levels below the window. A missing name gives null and a warning that names it, so
// a failure can be traced to the control.
template <typename T = QWidget>
T* Control(QWidget* window, const QString& name) {
    T* control = window->findChild<T*>(name);
    if (control == nullptr) {
        qWarning("no control %s", qPrintable(name));
    }
    return control;
}

// A missing label gives an empty string, which fails against the non-empty texts the tests expect.
QString Text(QWidget* window, const QString& name) {
    QLabel* label = Control<QLabel>(window, name);
    return label != nullptr ? label->text() : QString();
}

// Where the window's outer frame lies when it is centred on its screen.
QPoint CentredFramePosition(const QWidget* window) {
    // This is the whole screen, including parts taken by panels. frameGeometry adds the window's
    // frame to its size, which is known only once the window is shown. The halves are whole
    // numbers: an outer width of 441 on a 1024 screen gives 583 / 2 = 291.
    const QRect screen = window->screen()->geometry();
    const QSize outer = window->frameGeometry().size();
    return {screen.x() + (screen.width() - outer.width()) / 2,
            screen.y() + (screen.height() - outer.height()) / 2};
}

// Facts unlike any host's, each told apart from the others.
SysInfo::AboutInfo KnownInfo(const QString& tag = QStringLiteral("A")) {
    SysInfo::AboutInfo info;
    info.moduleId = "C:\\POSTSW\\POSTSW-" + tag + ".EXE";
    info.moduleSize = "     12,345 bytes " + tag;
    info.moduleDate = "06/03/1996 10:15:00 " + tag;
    info.dosVersion = "6.22 " + tag;
    info.windowsVersion = "3.11 in 386-enhanced mode. " + tag;
    info.windowsDir = "C:\\WINDOWS-" + tag;
    info.systemDir = "C:\\WINDOWS\\SYSTEM-" + tag;
    info.currentDir = "C:\\CSERVE\\FCABINET-" + tag;
    info.freeMemory = "  8,123,456 bytes. " + tag;
    info.systemResources = " 71% " + tag;
    info.userResources = " 62% " + tag;
    info.gdiResources = " 53% " + tag;
    return info;
}

// The limits leave out blended pixels at the edges of letters. The window's grey has 192 in each
// channel, so it counts as neither blue nor dark.
bool IsBlue(QRgb pixel) {
    return qBlue(pixel) > 192 && qRed(pixel) < 64 && qGreen(pixel) < 64;
}

bool IsDark(QRgb pixel) {
    return qBlue(pixel) < 64 && qRed(pixel) < 64 && qGreen(pixel) < 64;
}

}  // namespace

// The tests open the window through Open, which feeds it made-up facts in place of the host's, and
// look controls up by object name. Geometry, fonts and texts are read from the widgets, colours
// from a grabbed image. Because showAbout hands back a window that is already open, cleanup has to
// remove it after each test, or the next one would see old contents.
class TestFrmAbout : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void frameIsFixedWithoutTitleBar();
    void centredOnTheScreenByOuterSize();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void rowsMeetTheValueColumn_data();
    void rowsMeetTheValueColumn();
    void labelsAreOneLineAndFitTheirText();
    void fontsAndWeights_data();
    void fontsAndWeights();
    void onlyOkTakesTheFocus();
    void pixelsOfBackgroundIconAndLines();
    void eachValueHasItsLabel_data();
    void eachValueHasItsLabel();
    void secondPressOnlyRaisesTheOpenWindow();
    void okThenOpenLoadsAnew();
    void longPathRunsUnderTheFrameEdge();
    void okCloses_data();
    void okCloses();
    void staysOpenWhenItsOwnerCloses();
    void hasAnAccessibleName();

private:
    frmAbout* Open(QWidget* owner = nullptr, const SysInfo::AboutInfo& info = KnownInfo());
};

// The reader passed to showAbout holds info by reference and returns a copy of it. The default
// info is a temporary that ends with the calling statement, so the reader must not be run after
// that.
frmAbout* TestFrmAbout::Open(QWidget* owner, const SysInfo::AboutInfo& info) {
    frmAbout* about = frmAbout::showAbout(owner, [&] { return info; });
    // This only warns, because QVERIFY leaves its function with a plain return and so cannot be
    // used in one that returns a value.
    if (!QTest::qWaitForWindowExposed(about)) {
        qWarning("About window not exposed");
    }
    return about;
}

// Runs after every test and data row, also after a failed one, so a window left open by an early
// return does not reach the next test.
void TestFrmAbout::cleanup() {
    for (frmAbout* about : OpenAboutWindows()) {
        about->close();
    }
    // close() only schedules the deletion of a window that deletes itself. Sending the deferred
    // deletes here completes it before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestFrmAbout::frameIsFixedWithoutTitleBar() {
    frmAbout* about = Open();
    const Qt::WindowFlags flags = about->windowFlags();
    // The type is compared through the mask because Qt::Dialog consists of several bits, and
    // testing single flags would also accept other window types.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    // CustomizeWindowHint turns off the default title bar hints, so the window keeps its border
    // while the hints below stay unset.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
    for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint}) {
        QVERIFY2(!flags.testFlag(hint), qPrintable(QString::number(hint, 16)));
    }
    QVERIFY(about->windowTitle().isEmpty());
    QCOMPARE(about->size(), QSize(433, 393));
    // Equal minimum and maximum sizes are what keep the user from resizing it.
    QCOMPARE(about->minimumSize(), about->maximumSize());
}

void TestFrmAbout::centredOnTheScreenByOuterSize() {
    frmAbout* about = Open();
    QCOMPARE(about->frameGeometry().topLeft(), CentredFramePosition(about));
    // The check above tells outer from inner only where the window has a frame.
    QVERIFY(about->frameGeometry().size() != about->size());
}

void TestFrmAbout::controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");

    QTest::newRow("Image1") << "Image1" << QRect(25, 48, 32, 32);
    QTest::newRow("cmdOkay") << "cmdOkay" << QRect(336, 40, 73, 25);
    // The three frames are stacked: Frame3 ends at 121 + 71 = 192, where Frame2 begins. Frame2
    // ends at 192 + 105 = 297, one pixel past the top of Frame1 at 296.
    QTest::newRow("Frame3 Module") << "Frame3" << QRect(25, 121, 386, 71);
    QTest::newRow("Frame2 Environment") << "Frame2" << QRect(25, 192, 386, 105);
    QTest::newRow("Frame1 Free Resources") << "Frame1" << QRect(25, 296, 386, 86);
}

void TestFrmAbout::controlsAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    frmAbout* about = Open();
    QWidget* control = Control(about, name);
    QVERIFY(control != nullptr);
    // geometry() is relative to the parent, so the expected numbers hold only for direct children
    // of the window.
    QCOMPARE(control->parentWidget(), about);
    QCOMPARE(control->geometry(), pixels);
}

void TestFrmAbout::rowsMeetTheValueColumn_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("captionName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<int>("top");

    const auto row = [](const char* frame, const char* captionName, const char* caption,
                        const char* valueName, int top) {
        QTest::newRow(captionName) << frame << captionName << caption << valueName << top;
    };
    // The numbers in the names do not follow the order on screen, so each caption is paired here
    // with its value by hand. Within a frame the rows are 15 pixels apart, and top is measured
    // from the frame.
    row("Frame3", "Label1_0", "Module Id:", "lblModId", 20);
    row("Frame3", "Label1_1", "Size:", "lblModSize", 35);
    row("Frame3", "Label1_2", "Date/Time:", "lblModDate", 50);
    row("Frame2", "Label1_9", "DOS version:", "lblStatus_6", 19);
    row("Frame2", "Label1_6", "Windows version:", "lblStatus_4", 34);
    row("Frame2", "Label1_10", "Windows directory:", "lblStatus_7", 49);
    row("Frame2", "Label1_11", "System directory:", "lblStatus_8", 64);
    row("Frame2", "Label1_12", "Current directory:", "lblStatus_9", 79);
    row("Frame1", "Label1_3", "Memory:", "lblStatus_0", 20);
    row("Frame1", "Label1_4", "System:", "lblStatus_1", 35);
    row("Frame1", "Label1_5", "User:", "lblStatus_2", 50);
    row("Frame1", "Label1_7", "GDI:", "lblStatus_3", 65);
}

void TestFrmAbout::rowsMeetTheValueColumn() {
    QFETCH(QString, frame);
    QFETCH(QString, captionName);
    QFETCH(QString, caption);
    QFETCH(QString, valueName);
    QFETCH(int, top);
    frmAbout* about = Open();
    auto* label = Control<QLabel>(about, captionName);
    auto* value = Control<QLabel>(about, valueName);
    QVERIFY(label != nullptr && value != nullptr);
    QCOMPARE(label->text(), caption);
    // The parents are checked as well because positions inside a frame say nothing about which
    // frame it is.
    QCOMPARE(label->parentWidget()->objectName(), frame);
    QCOMPARE(value->parentWidget()->objectName(), frame);
    // Captions end 60 twips (4 pixels) short of the value column at 1725 twips (115 pixels).
    QCOMPARE(label->x() + label->width(), 111);
    QCOMPARE(label->y(), top);
    QCOMPARE(value->pos(), QPoint(115, top));
}

void TestFrmAbout::labelsAreOneLineAndFitTheirText() {
    frmAbout* about = Open();
    const QList<QLabel*> labels = about->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 2 + 3 + 9 + 12 + 1);
    for (QLabel* label : labels) {
        // The icon's label holds a picture, so the text and height rules do not apply to it.
        if (label->objectName() == "Image1") {
            continue;
        }
        const QString name = label->objectName();
        QVERIFY2(!label->text().isEmpty(), qPrintable(name));
        QVERIFY2(!label->wordWrap(), qPrintable(name));
        QCOMPARE(label->height(), 13);
        // A label narrower than its text would cut it off, since wrapping is disabled.
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(name));
    }
}

void TestFrmAbout::fontsAndWeights_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bold");

    for (const char* name :
         {"lblCopyright", "lblCredits", "cmdOkay", "Frame1", "Frame2", "Frame3"}) {
        QTest::newRow(name) << name << true;
    }
    // These labels lie inside the bold frames, and Qt hands a parent's font down to its children.
    // The rows check that the bold weight does not reach them.
    for (const char* name : {"Label1_0", "Label1_7", "lblModId", "lblStatus_0", "lblStatus_9"}) {
        QTest::newRow(name) << name << false;
    }
}

void TestFrmAbout::fontsAndWeights() {
    QFETCH(QString, name);
    QFETCH(bool, bold);
    frmAbout* about = Open();
    QWidget* control = Control(about, name);
    QVERIFY(control != nullptr);
    // family() gives the name that was asked for, not the font the system picked, so this holds on
    // hosts that do not have the font.
    QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(control->font().pointSizeF(), 8.25);
    QCOMPARE(control->font().bold(), bold);
}

void TestFrmAbout::onlyOkTakesTheFocus() {
    frmAbout* about = Open();
    for (QWidget* child : about->findChildren<QWidget*>()) {
        if (child->objectName() != "cmdOkay") {
            QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
        }
    }
    // The focus may arrive a little after the window is exposed, so the comparison is repeated
    // until it holds or times out.
    QTRY_COMPARE(about->focusWidget(), Control(about, "cmdOkay"));
}

void TestFrmAbout::pixelsOfBackgroundIconAndLines() {
    frmAbout* about = Open();
    const QImage shot = about->grab().toImage();
    const QColor grey(192, 192, 192);
    // Both points lie outside the controls: the first in the top-left corner, the second right of
    // and below Frame1, which ends at x 411 and y 382.
    QCOMPARE(shot.pixelColor(5, 5), grey);
    QCOMPARE(shot.pixelColor(420, 385), grey);

    // The 16-colour icon, drawn over the grey where it is transparent.
    const QImage stored(":/icons/postsw.png");
    QCOMPARE(stored.size(), QSize(32, 32));
    // colorCount() is 0 for an image without a colour table, so the first half requires an indexed
    // image and the second limits its table.
    QVERIFY(stored.colorCount() > 0 && stored.colorCount() <= 16);
    // Converted so that each pixel can be read with its alpha value, whatever format the file is
    // stored in.
    const QImage icon = stored.convertToFormat(QImage::Format_ARGB32);
    // The icon is a direct child of the window, so its position can be used as it is in the
    // window's image.
    const QPoint origin = Control(about, "Image1")->pos();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor expected = qAlpha(icon.pixel(x, y)) == 0 ? grey : icon.pixelColor(x, y);
            QCOMPARE(shot.pixelColor(origin + QPoint(x, y)), expected);
        }
    }

    // Text is checked by counting pixels, since the exact shapes depend on the font in use. More
    // than 20 of the right colour show that something was drawn in it.
    int blue = 0;
    int dark = 0;
    const QRect copyright = Control(about, "lblCopyright")->geometry();
    const QRect credits = Control(about, "lblCredits")->geometry();
    for (int y = copyright.top(); y <= copyright.bottom(); ++y) {
        for (int x = copyright.left(); x <= copyright.right(); ++x) {
            blue += IsBlue(shot.pixel(x, y));
        }
    }
    for (int y = credits.top(); y <= credits.bottom(); ++y) {
        for (int x = credits.left(); x <= credits.right(); ++x) {
            dark += IsDark(shot.pixel(x, y));
            QVERIFY(!IsBlue(shot.pixel(x, y)));
        }
    }
    QVERIFY2(blue > 20, qPrintable(QString::number(blue)));
    QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
}

void TestFrmAbout::eachValueHasItsLabel_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // The same default tag as in Open, so these expected texts match the facts the window is
    // given.
    const SysInfo::AboutInfo info = KnownInfo();
    QTest::newRow("module id") << "lblModId" << info.moduleId;
    QTest::newRow("module size") << "lblModSize" << info.moduleSize;
    QTest::newRow("module date") << "lblModDate" << info.moduleDate;
    QTest::newRow("DOS version") << "lblStatus_6" << info.dosVersion;
    QTest::newRow("Windows version") << "lblStatus_4" << info.windowsVersion;
    QTest::newRow("Windows directory") << "lblStatus_7" << info.windowsDir;
    QTest::newRow("system directory") << "lblStatus_8" << info.systemDir;
    QTest::newRow("current directory") << "lblStatus_9" << info.currentDir;
    QTest::newRow("memory") << "lblStatus_0" << info.freeMemory;
    QTest::newRow("system resources") << "lblStatus_1" << info.systemResources;
    QTest::newRow("user resources") << "lblStatus_2" << info.userResources;
    QTest::newRow("GDI resources") << "lblStatus_3" << info.gdiResources;
    // The last two rows are fixed texts of the window and do not come from the facts.
    QTest::newRow("copyright") << "lblCopyright"
                               << QStringLiteral("Copyright \u00A9 The PostSW developers");
    QTest::newRow("credits") << "lblCredits"
                             << "Written in C++ with the Qt toolkit";
}

void TestFrmAbout::eachValueHasItsLabel() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    frmAbout* about = Open();
    QCOMPARE(Text(about, name), text);
}

void TestFrmAbout::secondPressOnlyRaisesTheOpenWindow() {
    frmAbout* first = Open();
    int reads = 0;
    // The second call offers other facts and counts how often they are asked for. The open window
    // comes back unread and still shows the first set, so a refresh needs the window to be closed
    // first.
    frmAbout* second = frmAbout::showAbout(nullptr, [&] {
        ++reads;
        return KnownInfo(QStringLiteral("B"));
    });
    QCOMPARE(second, first);
    QCOMPARE(reads, 0);
    QCOMPARE(OpenAboutWindows().size(), 1);
    QCOMPARE(Text(second, "lblStatus_9"), KnownInfo().currentDir);
}

void TestFrmAbout::okThenOpenLoadsAnew() {
    // The pointer becomes null if the window is deleted, so the comparison below cannot be misled
    // by a new window at the same address.
    QPointer<frmAbout> first = Open();
    // Moved off centre first, so the last check shows that a new window is centred again and does
    // not take over the old position.
    first->move(first->pos() + QPoint(40, 30));
    QTest::mouseClick(Control(first, "cmdOkay"), Qt::LeftButton);

    frmAbout* second = Open(nullptr, KnownInfo(QStringLiteral("B")));
    QVERIFY(second != first);
    QCOMPARE(OpenAboutWindows().size(), 1);
    QCOMPARE(Text(second, "lblStatus_9"), KnownInfo(QStringLiteral("B")).currentDir);
    QCOMPARE(second->frameGeometry().topLeft(), CentredFramePosition(second));
}

void TestFrmAbout::longPathRunsUnderTheFrameEdge() {
    SysInfo::AboutInfo info = KnownInfo();
    // 131 characters, too many for the frame, so the label grows past its parent's width instead
    // of wrapping or shortening the text.
    info.currentDir = "/home/anna/" + QString(120, u'd');
    frmAbout* about = Open(nullptr, info);
    auto* value = Control<QLabel>(about, "lblStatus_9");
    QCOMPARE(value->text(), info.currentDir);
    QCOMPARE(value->height(), 13);
    QVERIFY(value->x() + value->width() > value->parentWidget()->width());

    // Nothing of the text shows right of the frame.
    const QImage shot = about->grab().toImage();
    // Qt clips a child to its parent's area, so the text has to end at the frame. The label's y is
    // relative to the frame and is added to the frame's top: 192 + 79 = 271.
    const QRect frame = Control(about, "Frame2")->geometry();
    const int top = frame.top() + value->y();
    for (int y = top; y < top + value->height(); ++y) {
        // right() is the last column inside the frame, 25 + 386 - 1 = 410, so the check covers
        // columns 411 to 432.
        for (int x = frame.right() + 1; x < shot.width(); ++x) {
            QCOMPARE(shot.pixelColor(x, y), QColor(192, 192, 192));
        }
    }
}

void TestFrmAbout::okCloses_data() {
    QTest::addColumn<int>("key");  // 0: a mouse click

    QTest::newRow("click") << 0;
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void TestFrmAbout::okCloses() {
    QFETCH(int, key);
    QPointer<frmAbout> about = Open();
    auto* ok = Control<QPushButton>(about, "cmdOkay");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    if (key == 0) {
        QTest::mouseClick(ok, Qt::LeftButton);
    } else {
        // The key goes to the button itself, so Escape also has to work while OK has the focus.
        QTest::keyClick(ok, Qt::Key(key));
    }
    QVERIFY(OpenAboutWindows().isEmpty());
    // The window disappears at once but is deleted later by the event loop, so this waits for the
    // guarded pointer to become null.
    QTRY_VERIFY(about.isNull());
}

// It has no caption, so a screen reader is given its name.
void TestFrmAbout::hasAnAccessibleName() {
    frmAbout* about = Open();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(about);
    QVERIFY(accessible);
    // The title is empty, so the name has to be set on the window separately.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("About PostSW"));
}

void TestFrmAbout::staysOpenWhenItsOwnerCloses() {
    // Created on the heap because it deletes itself when closed.
    auto* owner = new QWidget;
    owner->setAttribute(Qt::WA_DeleteOnClose);
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner));
    QPointer<frmAbout> about = Open(owner);
    // Qt deletes a widget's children with it, so the window must not have the owner as its parent
    // if it is to outlive it.
    QVERIFY(about->parentWidget() == nullptr);

    QPointer<QWidget> ownerGuard = owner;
    owner->close();
    // Waits until the owner is really deleted, not just closed; checking the window earlier would
    // prove nothing about its survival.
    QTRY_VERIFY(ownerGuard.isNull());
    QVERIFY(!about.isNull());
    QVERIFY(about->isVisible());
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
