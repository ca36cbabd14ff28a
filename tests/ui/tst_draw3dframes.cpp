// Tests of the frame drawing: which controls are framed, and the pixels that frames and shadows
// leave on a window's surface.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>

#include <optional>

#include "ui/draw3dframes_p.h"
#include "ui/drivelist_p.h"
#include "ui/folderlist_p.h"

namespace {

// Controls and frames leave this blue showing only where nothing was painted, so a row expecting
// it proves that a line, band or shadow stops where it should.
const QColor kBackground(0, 0, 255);  // unlike every colour of a frame or a shadow
const QColor kLight(Qt::white);
const QColor kDark(0x80, 0x80, 0x80);
const QColor kFill(0xC0, 0xC0, 0xC0);
// The same grey as kDark, so colour alone cannot tell a shadow from a dark frame line. Where the
// two overlap, the rows with both flags therefore sample a light line.
const QColor kShadow(0x80, 0x80, 0x80);

// The parent owns the control and deletes it. An unknown kind ends the program through qFatal,
// which does not return, so a mistyped row name cannot pass as an unframed control.
QWidget* MakeControl(const QString& kind, QWidget* parent) {
    if (kind == "line edit")
        return new QLineEdit(parent);
    if (kind == "plain text edit")
        return new QPlainTextEdit(parent);
    if (kind == "text edit")
        return new QTextEdit(parent);
    if (kind == "drive list")
        return new DriveList(parent);
    if (kind == "folder list")
        return new FolderList(parent);
    if (kind == "push button")
        return new QPushButton(QStringLiteral("OK"), parent);
    if (kind == "label")
        return new QLabel(QStringLiteral("Name"), parent);
    if (kind == "frame")
        return new QFrame(parent);
    if (kind == "group box")
        return new QGroupBox(parent);
    if (kind == "check box")
        return new QCheckBox(parent);
    if (kind == "radio button")
        return new QRadioButton(parent);
    if (kind == "combo box")
        return new QComboBox(parent);
    if (kind == "list box")
        return new QListWidget(parent);
    if (kind == "scroll bar")
        return new QScrollBar(parent);
    qFatal("unknown control kind %s", qPrintable(kind));
}

// A bare window on a blue surface whose paint handler frames its controls, or draws nothing when
// no flags are given.
class Surface : public QWidget {
public:
    // The automatic fill puts the blue Window colour over the whole surface before paintEvent
    // runs, so every grab starts from a known background.
    explicit Surface(std::optional<std::pair<bool, bool>> flags) : flags_(flags) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, kBackground);
        setPalette(p);
        setFixedSize(200, 120);
    }

    // The geometry is in pixels of the surface. Controls have to be added before the grab, because
    // Draw3DFrames gets just the surface and finds its controls at paint time.
    QWidget* add(const QString& kind, const QRect& geometry) {
        QWidget* control = MakeControl(kind, this);
        control->setGeometry(geometry);
        return control;
    }

protected:
    // grab() triggers this without the window being shown. Qt paints child widgets after their
    // parent, so a control covers whatever was drawn beneath it, and the sampled pixels have to
    // lie outside the controls.
    void paintEvent(QPaintEvent*) override {
        if (flags_) {
            Draw3DFrames(this, flags_->first, flags_->second);
        }
    }

private:
    // First is drawShadow, second is drawInset. An empty optional skips the call altogether, while
    // a pair of two false values still calls Draw3DFrames; drawsNothing compares the two.
    std::optional<std::pair<bool, bool>> flags_;
};

}  // namespace

// Checks the drawing on two levels: framedKinds asks IsFramedControl about single controls, while
// pixels and drawsNothing grab a Surface and look at what its paint handler left. Each test takes
// its cases from the _data slot of the same name.
class TestDraw3DFrames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void framedKinds_data();
    void framedKinds();
    void pixels_data();
    void pixels();
    void drawsNothing_data();
    void drawsNothing();
};

// The style comes first because the palette is read from it. Setting Base to kLight fixes the
// colour that the pixel rows expect of the light frame lines, whatever the desktop's own theme is.
void TestDraw3DFrames::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Base, kLight);
    QApplication::setPalette(palette);
}

void TestDraw3DFrames::framedKinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("framed");
    for (const char* kind : {"line edit", "plain text edit", "text edit", "drive list",
                             "folder list", "push button"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << true;
    }
    // QLabel and QListWidget derive from QFrame just as the two text editors do, so that base
    // class cannot decide what is framed. The plain combo box and list box stay unframed although
    // the drive and folder lists are framed.
    for (const char* kind : {"label", "frame", "group box", "check box", "radio button",
                             "combo box", "list box", "scroll bar"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    }
}

void TestDraw3DFrames::framedKinds() {
    QFETCH(QString, kind);
    QFETCH(bool, framed);
    QWidget parent;
    QCOMPARE(IsFramedControl(MakeControl(kind, &parent)), framed);
}

// A button at pixels (20, 20) of size 40 x 20 is at twips 300, 300, 600, 300: its frame lines lie
// on pixels x 17 and 62, y 17 and 42; its shadow box covers x 24..66, y 24..46. A second button
// at x 2 puts its left frame line at x -1, just off the surface.
void TestDraw3DFrames::pixels_data() {
    QTest::addColumn<bool>("drawShadow");
    QTest::addColumn<bool>("drawInset");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");

    auto inset = [](const char* name, QPoint pixel, QColor colour) {
        QTest::newRow(name) << false << true << pixel << colour;
    };
    // The corners show which line wins where two meet: only the top-left one is dark, and the
    // light right and bottom lines take the ends of the dark top and left lines.
    inset("top-left corner dark", {17, 17}, kDark);
    inset("top-right corner light", {62, 17}, kLight);
    inset("bottom-left corner light", {17, 42}, kLight);
    inset("bottom-right corner light", {62, 42}, kLight);
    inset("top edge dark", {40, 17}, kDark);
    inset("left edge dark", {17, 30}, kDark);
    inset("right edge light", {62, 30}, kLight);
    inset("bottom edge light", {40, 42}, kLight);
    // The band fills the gap between line and control: x 18 and 19 on the left, since the button
    // starts at 20, and x 60 and 61 on the right, before the line at 62.
    inset("band inside top-left", {18, 18}, kFill);
    inset("band inside bottom-right", {61, 41}, kFill);
    // One pixel below the bottom line at y 42, this catches a right edge drawn one pixel too long.
    inset("right edge stops at the bottom line", {62, 43}, kBackground);
    inset("left of the frame", {16, 30}, kBackground);
    inset("above the frame", {40, 16}, kBackground);
    inset("right of the frame", {63, 30}, kBackground);
    inset("below the frame", {40, 43}, kBackground);
    // The second button starts at x 2, so its band covers x 0 and 1 while the line at -1 is cut
    // off. Its top line lies at 80 - 3 = 77.
    inset("frame line off the surface on the left", {0, 85}, kFill);
    inset("top line of that frame", {0, 77}, kDark);

    auto shadow = [](const char* name, QPoint pixel, QColor colour) {
        QTest::newRow(name) << true << false << pixel << colour;
    };
    shadow("shadow right of the control", {62, 30}, kShadow);
    shadow("shadow below the control", {40, 44}, kShadow);
    shadow("shadow bottom-right corner", {66, 46}, kShadow);
    // 60 twips are 4 pixels, so the shadow of a button at 20 starts at 24. This pixel is within
    // the shadow's columns but one row too high; the next is one column too far left.
    shadow("shadow starts 60 twips down", {62, 23}, kBackground);
    shadow("shadow starts 60 twips right", {23, 44}, kBackground);
    shadow("right of the shadow", {67, 40}, kBackground);
    shadow("below the shadow", {40, 47}, kBackground);
    shadow("no frame without inset", {17, 17}, kBackground);

    auto both = [](const char* name, QPoint pixel, QColor colour) {
        QTest::newRow(name) << true << true << pixel << colour;
    };
    // The shadow row for this same pixel expects grey, so light here proves that the frame is
    // drawn after the shadow.
    both("frame over the shadow", {62, 30}, kLight);
    both("shadow beyond the frame", {64, 30}, kShadow);
    both("shadow below the frame", {40, 44}, kShadow);
    both("top-left corner still dark", {17, 17}, kDark);
}

void TestDraw3DFrames::pixels() {
    QFETCH(bool, drawShadow);
    QFETCH(bool, drawInset);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);

    Surface surface(std::make_pair(drawShadow, drawInset));
    surface.add(QStringLiteral("push button"), QRect(20, 20, 40, 20));
    surface.add(QStringLiteral("push button"), QRect(2, 80, 30, 20));
    const QImage image = surface.grab().toImage();
    QCOMPARE(image.pixelColor(pixel), colour);
}

void TestDraw3DFrames::drawsNothing_data() {
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("drawShadow");
    QTest::addColumn<bool>("drawInset");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("unchanged");

    const QStringList unframed = {"label", "combo box", "list box"};
    const QStringList framed = {"push button", "line edit", "drive list", "folder list"};
    // The first two rows expect no difference. The last two expect one, which shows that the
    // comparison can detect a frame at all.
    QTest::newRow("labels and combo boxes") << unframed << true << true << false << true;
    QTest::newRow("both flags false") << framed << false << false << false << true;
    QTest::newRow("framed kinds are drawn") << framed << false << true << false << false;
    // The hidden controls are missing from both images, so the difference can come only from
    // frames drawn around their places.
    QTest::newRow("hidden controls are framed") << framed << false << true << true << false;
}

// A window painted with the frames is compared with the same window painted without them.
void TestDraw3DFrames::drawsNothing() {
    QFETCH(QStringList, kinds);
    QFETCH(bool, drawShadow);
    QFETCH(bool, drawInset);
    QFETCH(bool, hidden);
    QFETCH(bool, unchanged);

    // Each call builds a new window with the same controls at the same places, so the flags alone
    // can make the two images differ.
    auto grab = [&](std::optional<std::pair<bool, bool>> flags) {
        Surface surface(flags);
        int top = 10;
        for (const QString& kind : kinds) {
            surface.add(kind, QRect(20, top, 100, 18))->setHidden(hidden);
            // Controls 18 high at steps of 26 keep their frames apart: the first ends at 10 + 18 +
            // 2 = 30, the next begins at 36 - 3 = 33. Four controls end at y 106, within the
            // surface's 120.
            top += 26;
        }
        return surface.grab().toImage();
    };
    const QImage framed = grab(std::make_pair(drawShadow, drawInset));
    const QImage bare = grab(std::nullopt);
    QCOMPARE(framed == bare, unchanged);
}

QTEST_MAIN(TestDraw3DFrames)
#include "tst_draw3dframes.moc"
