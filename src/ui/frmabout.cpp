// frmAbout: the About window's controls, its loading, and the one instance the About button opens.
#include "ui/formstyle_p.h"
#include "ui/frmabout_p.h"
#include "ui/programicon_p.h"
#include "ui/twips_p.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

// 13 pixels at 15 twips per pixel.
constexpr int kLineHeight = TwipsToPixels(195);
constexpr int kValueColumn = 1725;
constexpr int kCaptionGap = 60;

QString CopyrightLine() {
    return QStringLiteral("Copyright \u00A9 The PostSW developers");
}

QString CreditsLine() {
    return QStringLiteral("Written in C++ with the Qt toolkit");
}

// Changes the text colour in every colour group and keeps the widget's other colours.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// One line high and as wide as the text, so a value never wraps; one longer than its frame runs
// under the frame's edge and is cut off there.
void SetLabel(QLabel* label, const QString& text) {
    label->setText(text);
    // The hint depends on text and font, so the text is set just before and the font must already
    // be in place, as AddLabel leaves it.
    label->resize(label->sizeHint().width(), kLineHeight);
}

}  // namespace

// Null when no About window is loaded: closeEvent clears it, and the QPointer also resets itself
// if the window is destroyed without being closed.
QPointer<frmAbout> frmAbout::loaded_;

// Loads a window only when none is open; otherwise the open one is brought forward with the values
// it already shows, and readInfo is not called. The window deletes itself on closing, so the
// caller must not delete the returned pointer or rely on it afterwards.
frmAbout* frmAbout::showAbout(QWidget* owner, const InfoSource& readInfo) {
    if (loaded_.isNull()) {
        loaded_ = new frmAbout();
        if (owner != nullptr && owner->screen() != nullptr) {
            // Has to precede Form_Load, which centres the window on the screen it is assigned to.
            loaded_->setScreen(owner->screen());
        }
        loaded_->Form_Load(readInfo());
    }
    loaded_->show();
    loaded_->raise();
    loaded_->activateWindow();
    return loaded_;
}

frmAbout::frmAbout()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    // Closing also destroys the window, which has no parent to do so.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPixels(6495), TwipsToPixels(5895));
    setPalette(FormPalette());
    setAutoFillBackground(true);
    // The window has no caption to name it by.
    setAccessibleName(QStringLiteral("About PostSW"));
    setFont(FormFont(true));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ProgramIcon());
    Image1->setGeometry(TwipsRect(375, 720, 480, 480));

    lblCopyright = AddLabel(this, QStringLiteral("lblCopyright"), 1140, 960, true);
    SetTextColour(lblCopyright, QColor(0, 0, 255));
    lblCredits = AddLabel(this, QStringLiteral("lblCredits"), 1140, 1200, true);
    SetTextColour(lblCredits, QColor(0, 0, 0));
    SetLabel(lblCredits, CreditsLine());

    cmdOkay = new QPushButton(QStringLiteral("OK"), this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdOkay->setGeometry(TwipsRect(5040, 600, 1095, 375));
    // Enter presses the focused button, as on the platform this window comes from.
    cmdOkay->setAutoDefault(true);
    connect(cmdOkay, &QPushButton::clicked, this, &frmAbout::cmdOkay_Click);

    Frame3 = AddFrame(QStringLiteral("Frame3"), QStringLiteral("Module"), 375, 1815, 5790, 1065);
    lblModId = AddRow(Frame3, 0, QStringLiteral("Module Id:"), QStringLiteral("lblModId"), 300);
    lblModSize = AddRow(Frame3, 1, QStringLiteral("Size:"), QStringLiteral("lblModSize"), 525);
    lblModDate = AddRow(Frame3, 2, QStringLiteral("Date/Time:"), QStringLiteral("lblModDate"), 750);

    Frame2 =
        AddFrame(QStringLiteral("Frame2"), QStringLiteral("Environment"), 375, 2880, 5790, 1575);
    // Neither index follows the order on screen: lblStatus is matched by number in FillAboutInfo,
    // while the second argument is the caption's place in Label1. No row fills lblStatus[5] or
    // Label1[8], so a loop over either array must allow for the gaps.
    lblStatus[6] =
        AddRow(Frame2, 9, QStringLiteral("DOS version:"), QStringLiteral("lblStatus_6"), 285);
    lblStatus[4] =
        AddRow(Frame2, 6, QStringLiteral("Windows version:"), QStringLiteral("lblStatus_4"), 510);
    lblStatus[7] = AddRow(Frame2, 10, QStringLiteral("Windows directory:"),
                          QStringLiteral("lblStatus_7"), 735);
    lblStatus[8] =
        AddRow(Frame2, 11, QStringLiteral("System directory:"), QStringLiteral("lblStatus_8"), 960);
    lblStatus[9] = AddRow(Frame2, 12, QStringLiteral("Current directory:"),
                          QStringLiteral("lblStatus_9"), 1185);

    Frame1 =
        AddFrame(QStringLiteral("Frame1"), QStringLiteral("Free Resources"), 375, 4440, 5790, 1290);
    lblStatus[0] = AddRow(Frame1, 3, QStringLiteral("Memory:"), QStringLiteral("lblStatus_0"), 300);
    lblStatus[1] = AddRow(Frame1, 4, QStringLiteral("System:"), QStringLiteral("lblStatus_1"), 525);
    lblStatus[2] = AddRow(Frame1, 5, QStringLiteral("User:"), QStringLiteral("lblStatus_2"), 750);
    lblStatus[3] = AddRow(Frame1, 7, QStringLiteral("GDI:"), QStringLiteral("lblStatus_3"), 975);

    // Asked for before the window is shown, this takes effect once it is activated, so Enter
    // closes the window straight away.
    cmdOkay->setFocus();
}

QLabel* frmAbout::AddLabel(QWidget* parent, const QString& name, int leftTwips, int topTwips,
                           bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Paths and "<Unknown>" are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setFont(FormFont(bold));
    // The width stays 0, and the label invisible, until SetLabel gives it a text and fits it.
    label->setGeometry(TwipsToPixels(leftTwips), TwipsToPixels(topTwips), 0, kLineHeight);
    return label;
}

QGroupBox* frmAbout::AddFrame(const QString& name, const QString& caption, int leftTwips,
                              int topTwips, int widthTwips, int heightTwips) {
    auto* frame = new QGroupBox(caption, this);
    frame->setObjectName(name);
    frame->setGeometry(TwipsRect(leftTwips, topTwips, widthTwips, heightTwips));
    return frame;
}

// Builds a caption and an empty value label side by side, keeps the caption in Label1 and returns
// the value label for FillAboutInfo to fill later.
QLabel* frmAbout::AddRow(QGroupBox* frame, int captionIndex, const QString& caption,
                         const QString& valueName, int topTwips) {
    QLabel* label =
        AddLabel(frame, QStringLiteral("Label1_%1").arg(captionIndex), 0, topTwips, false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetLabel(label, caption);
    // The caption must be sized first, since its width decides its left edge. Captions end at
    // (1725 - 60) / 15 = 111 pixels, so one 80 pixels wide starts at 31; values start at 115.
    label->move(TwipsToPixels(kValueColumn - kCaptionGap) - label->width(),
                TwipsToPixels(topTwips));
    Label1[captionIndex] = label;
    return AddLabel(frame, valueName, kValueColumn, topTwips, false);
}

// Centring can come before filling because the window's size is fixed and does not depend on the
// texts.
void frmAbout::Form_Load(const SysInfo::AboutInfo& info) {
    CenterForm(this);
    FillAboutInfo(info);
}

void frmAbout::CenterForm(QWidget* frm) {
    // The frame around the window is known once the platform window exists, and the window is
    // centred by its outer size.
    frm->winId();
    const QSize outer = frm->size().grownBy(frm->windowHandle()->frameMargins());
    const QRect screen = frm->screen()->geometry();
    // Uses the full screen area, and move() places the outer frame. On a screen 1920 wide that
    // starts at x = 1920, an outer width of 439 gives 1920 + 740 = 2660.
    frm->move(screen.x() + (screen.width() - outer.width()) / 2,
              screen.y() + (screen.height() - outer.height()) / 2);
}

// Needs the labels that the constructor made. Each text goes through SetLabel, since setting it
// directly would leave the label at its old width.
void frmAbout::FillAboutInfo(const SysInfo::AboutInfo& info) {
    SetLabel(lblCopyright, CopyrightLine());
    SetLabel(lblModId, info.moduleId);
    SetLabel(lblModSize, info.moduleSize);
    SetLabel(lblModDate, info.moduleDate);
    SetLabel(lblStatus[0], info.freeMemory);
    SetLabel(lblStatus[1], info.systemResources);
    SetLabel(lblStatus[2], info.userResources);
    SetLabel(lblStatus[3], info.gdiResources);
    SetLabel(lblStatus[7], info.windowsDir);
    SetLabel(lblStatus[8], info.systemDir);
    SetLabel(lblStatus[9], info.currentDir);
    SetLabel(lblStatus[6], info.dosVersion);
    SetLabel(lblStatus[4], info.windowsVersion);
}

void frmAbout::cmdOkay_Click() {
    close();
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // The window is a plain QWidget, without QDialog's own handling of Escape. Closing here takes
    // the same path through closeEvent as the OK button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAbout::closeEvent(QCloseEvent* event) {
    // Unloaded from here on: the next showAbout loads a new window even before this one is
    // deleted.
    if (loaded_ == this) {
        // Only the window that loaded_ points to clears it, so a further close event to an older
        // window awaiting deletion cannot make its successor look unloaded.
        loaded_.clear();
    }
    QWidget::closeEvent(event);
}
