// Tests of the main window, driven as a user drives it: its layout and keys, posting runs with the
// real summary box, long runs with their progress dialog, the drive and folder lists, and the
// frames on its surface.
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStorageInfo>
#include <QStyleFactory>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "posting/postingrun.h"
#include "store/databaselocation.h"
#include "store/storefactory.h"
#include "support/doubleclick.h"
#include "support/forwardingstore.h"
#include "support/messageboxcatcher.h"
#include "support/programfolder.h"
#include "support/slowstore.h"
#include "support/storerows.h"
#include "ui/drivelist_p.h"
#include "ui/focusmark_p.h"
#include "ui/folderlist_p.h"
#include "ui/frmabout_p.h"
#include "ui/frmpostsw.h"
#include "ui/windowsettings.h"

using TestSupport::MessageBoxCatcher;
using TestSupport::Notice;
using TestSupport::SeenMessageBox;
using TestSupport::WriteFile;

namespace {

const QString kTitle = QStringLiteral("Post Shareware Registration Information to Database");

enum class Trigger { Click, AltP };

// Long enough for a slowed run of a few thousand notices on a busy machine.
constexpr int kLongRunMs = 60000;

// One window over a temporary program folder, shown and active, with its controls at hand.
struct Window {
    explicit Window(const TestSupport::ProgramFolder& program)
        : Window(program.path(), program.storeOpener()) {}
    Window(const QString& programFolder, frmPostSW::StoreOpener openStore)
        : frm(programFolder, std::move(openStore), [programFolder] {
              return Store::OpenCustomerQuery(Store::DefaultDatabasePath(programFolder));
          }) {
        frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        cmdParse = frm.findChild<QPushButton*>(QStringLiteral("cmdParse"));
        cmdAbout = frm.findChild<QPushButton*>(QStringLiteral("cmdAbout"));
        Drive1 = frm.findChild<DriveList*>(QStringLiteral("Drive1"));
        Dir1 = frm.findChild<FolderList*>(QStringLiteral("Dir1"));
        lblErrors = frm.findChild<QPlainTextEdit*>(QStringLiteral("lblErrors"));
        cmdCustomers = frm.findChild<QPushButton*>(QStringLiteral("cmdCustomers"));
        QVERIFY(cmdParse && cmdAbout && Drive1 && Dir1 && lblErrors && cmdCustomers);
    }

    /// Presses "&Post to Database" and closes the summary box once it shows; gives what it showed.
    SeenMessageBox post(Trigger trigger = Trigger::Click) {
        MessageBoxCatcher catcher;
        press(trigger);
        if (!catcher.waitClosed(kLongRunMs)) {
            qWarning("no message box");
            return {};
        }
        return catcher.seen();
    }

    void press(Trigger trigger = Trigger::Click) {
        if (trigger == Trigger::Click) {
            QTest::mouseClick(cmdParse, Qt::LeftButton);
        } else {
            QTest::keyClick(&frm, Qt::Key_P, Qt::AltModifier);
        }
    }

    /// Opens `folder` in Dir1 and posts it.
    SeenMessageBox post(const QString& folder) {
        if (!Dir1->setPath(folder)) {
            qWarning("cannot open %s", qPrintable(folder));
        }
        return post();
    }

    QStringList log() const {
        const QString text = lblErrors->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    frmPostSW frm;
    QPushButton* cmdParse = nullptr;
    QPushButton* cmdAbout = nullptr;
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    QPlainTextEdit* lblErrors = nullptr;
    QPushButton* cmdCustomers = nullptr;
};

QString Parsed(const QString& path) {
    return "Parsed " + path + " ! ! !";
}
QString Failed(const QString& path) {
    return "< < < ERROR PARSING " + path.toUpper() + " > > >";
}
const QString kUseAnother =
    QStringLiteral("To use another, set its location in postsw.ini or POSTSW_DATABASE.");

QString Summary(int added, int total) {
    return QStringLiteral("Processed %1 new customers : %2 total customers").arg(added).arg(total);
}

// The real database file, whose count fails after the run: a count that the file cannot give on
// demand while its rows go in.
class UncountedStore final : public TestSupport::ForwardingStore {
public:
    explicit UncountedStore(std::unique_ptr<Customer::CustomerStore> real)
        : ForwardingStore(*real), real_(std::move(real)) {}

    Customer::StoreResult<qint64> rowCount() override {
        return Customer::StoreStatus::failure(Customer::StoreError::Busy,
                                              QStringLiteral("database is locked"),
                                              QStringLiteral("SQLite 5"));
    }

private:
    std::unique_ptr<Customer::CustomerStore> real_;
};

// A run whose notices all went in shows the box as it always did; one where some failed, or the
// database could not be opened, shows the warning icon.
void CheckSummaryBox(const SeenMessageBox& box, const QString& text,
                     const QString& details = QString(), const QString& under = QString()) {
    QCOMPARE(box.title, QStringLiteral("PROCESSING COMPLETE"));
    QCOMPARE(box.icon, details.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.text, text);
    QCOMPARE(box.informativeText, under);
    QCOMPARE(box.detailedText, details);
    QVERIFY(!box.overrideCursorActive);
    QVERIFY(!QApplication::activeModalWidget());
}

// Acts while a run goes: `act` is called at every turn the run gives the event loop, until it
// gives true.
class DuringRun : public QObject {
public:
    explicit DuringRun(std::function<bool()> act) : act_(std::move(act)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (act_()) {
                timer_.stop();
            }
        });
        timer_.start();
    }
    bool finished() const { return !timer_.isActive(); }

private:
    std::function<bool()> act_;
    QTimer timer_;
};

// Notes every progress dialog and message box that shows, however briefly.
class ShownDialogs : public QObject {
public:
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }

    int progressDialogs = 0;
    int messageBoxes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            progressDialogs += qobject_cast<QProgressDialog*>(watched) != nullptr;
            messageBoxes += qobject_cast<QMessageBox*>(watched) != nullptr;
        }
        return false;
    }
};

QProgressDialog* ShownProgressDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(window); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The close that the window manager's close button and Alt+F4 send to the window.
void CloseAsTheWindowManagerDoes(QWidget& window) {
    QCloseEvent close;
    QApplication::sendEvent(window.windowHandle(), &close);
}

QString StoppedNote(int left) {
    return QStringLiteral(
               "The run was stopped with %1 notices left; posting the folder again posts them.")
        .arg(left);
}

// The inputs that start a run or change what it posts, and the log box's typing.
struct Inputs {
    bool post, drive, folder, logTyping;
    friend bool operator==(const Inputs&, const Inputs&) = default;
};
Inputs InputsOf(const Window& w) {
    return {w.cmdParse->isEnabled(), w.Drive1->isEnabled(), w.Dir1->isEnabled(),
            !w.lblErrors->isReadOnly()};
}
constexpr Inputs kIdle{true, true, true, true};
constexpr Inputs kRunning{false, false, false, false};

// The log lines and the stored IDs of the notices [from, to) of TestSupport::WriteNotices.
QStringList ParsedLines(const QString& folder, int from, int to) {
    QStringList lines;
    for (int i = from; i < to; ++i) {
        lines << Parsed(folder + QStringLiteral("/n%1.plx").arg(i, 5, 10, QLatin1Char('0')));
    }
    return lines;
}
QStringList Ids(int from, int to) {
    QStringList ids;
    for (int i = from; i < to; ++i) {
        ids << "  " + QString::number(i);
    }
    return ids;
}

}  // namespace

class TestFrmPostSW : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void window();
    void tabOrder();
    void formColoursWhateverTheDesktop_data();
    void formColoursWhateverTheDesktop();
    void accessibleNames_data();
    void accessibleNames();
    void focusIsDrawn();
    void run_data();
    void run();
    void typedTextIsClearedByARun();
    void secondRunAddsNothing();
    void aMaildirPostsItsMessages();
    void storeMissing();
    void serverDown();
    void silentServerFreezesNothing();
    void databaseMadeWhileTheWindowIsOpen();
    void failuresAreExplainedInTheDetails();
    void anUncountedTotalIsExplainedInTheDetails();
    void folderRemovedBeforeTheRun();
    void longRunShowsProgressAndStops_data();
    void longRunShowsProgressAndStops();
    void shortRunShowsNoDialog_data();
    void shortRunShowsNoDialog();
    void closingDuringARun_data();
    void closingDuringARun();
    void aNameCannotFakeALine();
    void startsOnTheCurrentDirectory();
    void opensTheFolderPostedLast();
    void takesOverTheSettingsKeptUnderTheOlderName();
    void drivePickMovesFolderList();
    void unreadableDriveKeepsFolder();
    void highlightVersusDoubleClick_data();
    void highlightVersusDoubleClick();
    void aboutKeyOpensAboutWindow();
    void frames_data();
    void frames();

private:
    /// Opens the program folder's database behind a store whose saves each take saveDelay_.
    frmPostSW::StoreOpener slowOpener() {
        return [this] {
            return std::make_unique<TestSupport::SlowStore>(program_->openStore(), saveDelay_);
        };
    }

    QTemporaryDir settings_;
    std::chrono::microseconds saveDelay_{0};
    std::unique_ptr<TestSupport::ProgramFolder> program_;
    std::unique_ptr<QTemporaryDir> notices_;
    QString folder_;
};

void TestFrmPostSW::initTestCase() {
    // The folder the window posted last goes among settings of this run's own, which no other
    // run of the suite on the machine clears.
    QVERIFY(settings_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(palette);
}

void TestFrmPostSW::init() {
    QSettings().clear();
    saveDelay_ = std::chrono::microseconds(0);
    program_ = std::make_unique<TestSupport::ProgramFolder>();
    QVERIFY(program_->makeDatabase());
    notices_ = std::make_unique<QTemporaryDir>();
    QVERIFY(notices_->isValid());
    folder_ = QDir::cleanPath(notices_->path());
}

void TestFrmPostSW::cleanup() {
    notices_.reset();
    program_.reset();
}

void TestFrmPostSW::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("order");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("cmdAbout") << "cmdAbout" << 0 << QRect(656, 24, 102, 25) << "&About";
    QTest::newRow("Dir1") << "Dir1" << 1 << QRect(32, 72, 229, 467) << "";
    QTest::newRow("Drive1") << "Drive1" << 2 << QRect(32, 24, 229, 21) << "";
    QTest::newRow("cmdParse") << "cmdParse" << 3 << QRect(536, 24, 105, 25) << "&Post to Database";
    QTest::newRow("lblErrors") << "lblErrors" << 4 << QRect(288, 72, 473, 467) << "";
    QTest::newRow("cmdCustomers") << "cmdCustomers" << 5 << QRect(419, 24, 102, 25) << "&Customers";
}

void TestFrmPostSW::layout() {
    QFETCH(QString, name);
    QFETCH(int, order);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    Window w(*program_);
    const auto controls = w.frm.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 6);
    QWidget* control = controls[order];
    QCOMPARE(control->objectName(), name);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    }
    QVERIFY(control->font().bold());
    QCOMPARE(control->font().pointSizeF(), 8.25);
    QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
}

void TestFrmPostSW::window() {
    Window w(*program_);
    QCOMPARE(w.frm.windowTitle(), kTitle);
    QCOMPARE(w.frm.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    QVERIFY(w.frm.isMaximized());
    QCOMPARE(w.frm.normalGeometry(), QRect(129, 142, 548, 502));
    QCOMPARE(w.frm.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));

    QCOMPARE(w.lblErrors->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(w.lblErrors->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!w.lblErrors->isReadOnly());
    QVERIFY(w.lblErrors->toPlainText().isEmpty());
    for (QWidget* listOrBox : {static_cast<QWidget*>(w.Dir1), static_cast<QWidget*>(w.Drive1),
                               static_cast<QWidget*>(w.lblErrors)}) {
        QCOMPARE(listOrBox->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    }
}

void TestFrmPostSW::tabOrder() {
    Window w(*program_);
    const QList<QWidget*> order = {w.cmdParse,  w.Drive1,       w.Dir1,    w.cmdAbout,
                                   w.lblErrors, w.cmdCustomers, w.cmdParse};
    QCOMPARE(QApplication::focusWidget(), order.first());
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
}

// A dark desktop scheme, as KDE's: light text on dark surfaces, and its own selection colour.
QPalette DarkDesktop() {
    QPalette dark(QColor(0x31, 0x36, 0x3b), QColor(0x2a, 0x2e, 0x32));
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Base, QColor(0x1b, 0x1e, 0x20));
        dark.setColor(
            group, QPalette::Highlight,
            group == QPalette::Disabled ? QColor(0x40, 0x44, 0x48) : QColor(0x3d, 0xae, 0xe9));
        dark.setColor(group, QPalette::HighlightedText,
                      group == QPalette::Disabled ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white));
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            dark.setColor(group, role, QColor(0xfc, 0xfc, 0xfc));
        }
    }
    return dark;
}

// Restores the application's palette when a test is done with another.
struct DesktopPalette {
    explicit DesktopPalette(const QPalette& palette) { QApplication::setPalette(palette); }
    ~DesktopPalette() { QApplication::setPalette(before); }
    const QPalette before = QApplication::palette();
};

void TestFrmPostSW::formColoursWhateverTheDesktop_data() {
    QTest::addColumn<QString>("control");
    for (const char* name :
         {"cmdAbout", "Dir1", "Drive1", "cmdParse", "lblErrors", "cmdCustomers"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// The form's surfaces are its own, and so is their text, in every group; the selection stays the
// desktop's. Disabled, as the lists are during a run, the names are dark grey on the grey.
void TestFrmPostSW::formColoursWhateverTheDesktop() {
    QFETCH(QString, control);
    const DesktopPalette desktop(DarkDesktop());
    Window w(*program_);
    auto* widget = w.frm.findChild<QWidget*>(control);
    QVERIFY(widget);
    const QColor grey(0xC0, 0xC0, 0xC0);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QPalette palette = widget->palette();
        const QColor text = group == QPalette::Disabled ? QColor(0x80, 0x80, 0x80) : Qt::black;
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::Button}) {
            QCOMPARE(palette.color(group, role), grey);
        }
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            QCOMPARE(palette.color(group, role), text);
        }
        // The folder being posted stays marked in the desktop's colours.
        const QPalette::ColorGroup selection =
            group == QPalette::Disabled ? QPalette::Inactive : group;
        for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
            QCOMPARE(palette.color(group, role), DarkDesktop().color(selection, role));
        }
    }

    // Pixels of the disabled control where it draws its text: darker than the old light grey.
    widget->setEnabled(false);
    QRect text = widget->rect().adjusted(8, 6, -8, -6);
    if (widget == w.Dir1) {
        text = w.Dir1->visualItemRect(w.Dir1->topLevelItem(0))
                   .translated(w.Dir1->viewport()->pos())
                   .intersected(text);
    }
    const QImage image = widget->grab().toImage();
    int darkest = 0xFF;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
    }
    if (widget != w.lblErrors) {  // an empty box has no text to draw
        QVERIFY2(darkest < 0xA0, qPrintable(QString::number(darkest, 16)));
    }
}

void TestFrmPostSW::accessibleNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("window") << "" << kTitle;
    QTest::newRow("Drive1") << "Drive1"
                            << "Drive";
    QTest::newRow("Dir1") << "Dir1"
                          << "Folder";
    QTest::newRow("lblErrors") << "lblErrors"
                               << "Run log";
    QTest::newRow("cmdParse") << "cmdParse"
                              << "Post to Database";
    QTest::newRow("cmdAbout") << "cmdAbout"
                              << "About";
    QTest::newRow("cmdCustomers") << "cmdCustomers"
                                  << "Customers";
}

// What a screen reader reads out for each control and for the window.
void TestFrmPostSW::accessibleNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    Window w(*program_);
    QWidget* widget = control.isEmpty() ? &w.frm : w.frm.findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// Whether a dotted line of the focus rectangle runs along the top inside `control`: black and
// not black by turns, pixel by pixel.
bool FocusDrawn(const QImage& window, const QWidget* control) {
    const int y = control->y() + FocusMark::kInset;
    const int x0 = control->x() + FocusMark::kInset + 1;
    const auto black = [&](int k) { return window.pixelColor(x0 + k, y) == QColor(Qt::black); };
    for (int k = 0; k < 12; ++k) {
        if (black(k) == black(k + 1)) {
            return false;
        }
    }
    return true;
}

// The focus can be seen on whichever control has it, and on that one only.
void TestFrmPostSW::focusIsDrawn() {
    Window w(*program_);
    const QList<QWidget*> order = {w.cmdParse, w.Drive1,    w.Dir1,
                                   w.cmdAbout, w.lblErrors, w.cmdCustomers};
    for (QWidget* focused : order) {
        if (focused != order.first()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), focused);
        const QImage image = w.frm.grab().toImage();
        for (const QWidget* control : order) {
            QVERIFY2(FocusDrawn(image, control) == (control == focused),
                     qPrintable(focused->objectName() + " has the focus; looking at " +
                                control->objectName()));
        }
    }
}

void TestFrmPostSW::run_data() {
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("click") << Trigger::Click;
    QTest::newRow("Alt+P") << Trigger::AltP;
}

// Two notices that save, one that fails, one file without a notice header and a notice that is
// no .plx file: the log lists the saved and the failed ones in name order.
void TestFrmPostSW::run() {
    QFETCH(Trigger, trigger);
    WriteFile(folder_, "b.plx", Notice().withId("R-2").bytes());
    WriteFile(folder_, "a.plx", Notice().withId("R-1").bytes());
    Notice broken;
    broken.copies = "  many";
    WriteFile(folder_, "c.plx", broken.withId("R-3").bytes());
    WriteFile(folder_, "d.plx", "no notice in here\r\n");
    WriteFile(folder_, "e.txt", Notice().withId("R-5").bytes());

    Window w(*program_);
    QVERIFY(w.Dir1->setPath(folder_));
    // Every change of the log during the run: whether the hourglass was on, and whether the log
    // still began with what it held before, as it does when lines are only added at its end.
    QList<std::pair<bool, bool>> edits;
    QString before;
    connect(w.lblErrors->document(), &QTextDocument::contentsChange, &w.frm, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        const QString now = w.lblErrors->toPlainText();
        edits.append({cursor && cursor->shape() == Qt::WaitCursor, now.startsWith(before)});
        before = now;
    });

    CheckSummaryBox(
        w.post(trigger), Summary(2, 2),
        folder_ + "/c.plx: line 17 (Number_copies): \"  many\" is not a number in range");
    QCOMPARE(w.log(), QStringList({Parsed(folder_ + "/a.plx"), Parsed(folder_ + "/b.plx"),
                                   Failed(folder_ + "/c.plx")}));
    QVERIFY(!edits.isEmpty());
    for (const auto& [hourglass, kept] : edits) {
        QVERIFY2(hourglass, "the log changed without the hourglass");
        QVERIFY2(kept, "a line replaced the log instead of adding to it");
    }
}

void TestFrmPostSW::typedTextIsClearedByARun() {
    WriteFile(folder_, "a.plx", Notice().bytes());
    Window w(*program_);
    QTest::mouseClick(w.lblErrors->viewport(), Qt::LeftButton);
    QTest::keyClicks(w.lblErrors, "typed by the user");
    QCOMPARE(w.lblErrors->toPlainText(), QStringLiteral("typed by the user"));

    CheckSummaryBox(w.post(folder_), Summary(1, 1));
    QCOMPARE(w.log(), QStringList({Parsed(folder_ + "/a.plx")}));
}

void TestFrmPostSW::secondRunAddsNothing() {
    WriteFile(folder_, "a.plx", Notice().bytes());
    Window w(*program_);
    CheckSummaryBox(w.post(folder_), Summary(1, 1));
    CheckSummaryBox(w.post(), Summary(0, 1));
    QCOMPARE(w.log(), QStringList());
}

// A notice file is a mail message as it stands, so the same bytes serve as a Maildir's message.
void TestFrmPostSW::aMaildirPostsItsMessages() {
    const QString maildir = folder_ + "/Maildir";
    QVERIFY(QDir().mkpath(maildir + "/cur") && QDir().mkpath(maildir + "/tmp"));
    const QString saved = WriteFile(maildir + "/new", "1700000001.M1.host", Notice().bytes());
    const QString html = WriteFile(maildir + "/cur", "1700000002.M2.host:2,S",
                                   "Content-Type: text/html\r\n\r\n<p>hello</p>\r\n");
    Window w(*program_);
    CheckSummaryBox(w.post(maildir), Summary(1, 1), html + ": the message has no text/plain part");
    QCOMPARE(w.log(), QStringList({Parsed(saved), Failed(html)}));
}

void TestFrmPostSW::storeMissing() {
    TestSupport::ProgramFolder empty;
    WriteFile(folder_, "a.plx", Notice().bytes());
    Window w(empty);
    QVERIFY(!QApplication::activeModalWidget());

    // The reason, with the location tried and what to do, is said once under the counts.
    const QString reason = "no database file " + empty.databasePath() +
                           "; make one with: postsw-cli makedb " + empty.databasePath();
    CheckSummaryBox(w.post(folder_), Summary(0, 0),
                    folder_ + "/a.plx: no customer database is open: " + reason,
                    "The customer database cannot be opened: " + reason + ".\n" + kUseAnother);
    QCOMPARE(w.log(), QStringList({Failed(folder_ + "/a.plx")}));
    QVERIFY(!QFileInfo::exists(empty.databasePath()));
}

// A server that is not there: the window opens without a word, and the run fails every notice
// with the reason, in which the location's password is masked.
void TestFrmPostSW::serverDown() {
    WriteFile(folder_, "a.plx", Notice().bytes());
    const QString password = QStringLiteral("s3cr3t-Pw");
    // A socket folder where no server listens.
    const QString uri =
        QStringLiteral("postgresql://poster:%1@/customers?host=%2").arg(password, folder_);
    Window w(program_->path(), [uri] { return Store::OpenCustomerStore(uri); });
    QVERIFY(!QApplication::activeModalWidget());

    const SeenMessageBox box = w.post(folder_);
    QCOMPARE(box.text, Summary(0, 0));
    QCOMPARE(w.log(), QStringList({Failed(folder_ + "/a.plx")}));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.informativeText.startsWith("The customer database cannot be opened: "),
             qPrintable(box.informativeText));
    QVERIFY2(box.informativeText.contains("cannot connect to postgresql://poster:***@"),
             qPrintable(box.informativeText));
    QVERIFY2(box.informativeText.endsWith(kUseAnother), qPrintable(box.informativeText));
    for (const QString& shown : {box.text, box.informativeText, box.detailedText,
                                 w.lblErrors->toPlainText(), w.frm.windowTitle()}) {
        QVERIFY2(!shown.contains(password), qPrintable(shown));
    }
}

// A server that takes the connection and never answers: the window is up while the connection
// waits; a run waits for it with the dialog up, whose Cancel ends the run at once; and a close
// while the next run waits closes the window. The connection attempt goes on off the window's
// thread until the server's time is up.
void TestFrmPostSW::silentServerFreezesNothing() {
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString uri =
        QStringLiteral("postgresql://127.0.0.1:%1/x?connect_timeout=8").arg(silent.serverPort());
    WriteFile(folder_, "a.plx", Notice().bytes());
    std::atomic<int> opened{0};
    {
        Window w(program_->path(), [uri, &opened] {
            auto store = Store::OpenCustomerStore(uri);
            ++opened;
            return store;
        });
        QCOMPARE(opened.load(), 0);
        QVERIFY(w.Dir1->setPath(folder_));

        QString label;
        DuringRun cancel([&] {
            QProgressDialog* dialog = ShownProgressDialog();
            if (dialog == nullptr) {
                return false;
            }
            label = dialog->labelText();
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            return true;
        });
        const SeenMessageBox stopped = w.post();
        QCOMPARE(opened.load(), 0);
        QCOMPARE(label, "Opening the customer database...\n" + folder_);
        CheckSummaryBox(stopped, Summary(0, 0), {},
                        "The run was stopped while it waited for the customer database; no notice "
                        "was posted. Posting the folder again posts them.");
        QCOMPARE(w.log(), QStringList());
        QVERIFY(!QApplication::overrideCursor());

        const ShownDialogs shown;
        w.press();
        QTRY_VERIFY(ShownProgressDialog());
        QVERIFY(!QApplication::activeModalWidget());
        CloseAsTheWindowManagerDoes(w.frm);
        QTRY_VERIFY(!w.frm.isVisible());
        QCOMPARE(opened.load(), 0);
        QCOMPARE(shown.messageBoxes, 0);
    }
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(opened.load(), 1);
}

// The run opens the database when the window could not: no restart is needed.
void TestFrmPostSW::databaseMadeWhileTheWindowIsOpen() {
    TestSupport::ProgramFolder later;
    WriteFile(folder_, "a.plx", Notice().bytes());
    Window w(later);
    // The window's own try, off its thread, is over before the database is made.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(later.makeDatabase());
    CheckSummaryBox(w.post(folder_), Summary(1, 1));
    QCOMPARE(w.log(), QStringList({Parsed(folder_ + "/a.plx")}));
}

void TestFrmPostSW::failuresAreExplainedInTheDetails() {
    WriteFile(folder_, "a.plx", Notice().withId("A").bytes());
    Notice bad = Notice().withId("B");
    bad.fee = "  free";
    WriteFile(folder_, "b.plx", bad.bytes());
    WriteFile(folder_, "c.plx", "The following shareware has been registered by nobody");
    Window w(*program_);
    CheckSummaryBox(w.post(folder_), Summary(1, 1),
                    folder_ + "/b.plx: line 18 (Fee): \"  free\" is not a number in range\n" +
                        folder_ + "/c.plx: no colon follows the notice header");
}

// The box shows 0 for a total that could not be counted, as ever, but as a failure, with the
// reason in the details.
void TestFrmPostSW::anUncountedTotalIsExplainedInTheDetails() {
    WriteFile(folder_, "a.plx", Notice().withId("A").bytes());
    Window w(program_->path(), [this]() -> std::unique_ptr<Customer::CustomerStore> {
        return std::make_unique<UncountedStore>(program_->openStore());
    });
    CheckSummaryBox(w.post(folder_), Summary(1, 0),
                    "the total customers could not be counted: database busy: database is locked "
                    "(SQLite 5)");
    QCOMPARE(w.log(), QStringList{Parsed(folder_ + "/a.plx")});
    QCOMPARE(program_->openStore()->rowCount(), 1);
}

void TestFrmPostSW::folderRemovedBeforeTheRun() {
    const QString gone = folder_ + "/gone";
    QVERIFY(QDir().mkpath(gone));
    Window w(*program_);
    QVERIFY(w.Dir1->setPath(gone));
    QVERIFY(QDir(gone).removeRecursively());
    MessageBoxCatcher catcher;
    QTest::mouseClick(w.cmdParse, Qt::LeftButton);
    QVERIFY(catcher.waitClosed());
    QCOMPARE(catcher.seen().icon, QMessageBox::Warning);
    QCOMPARE(catcher.seen().text,
             QStringLiteral("The folder %1 cannot be listed; nothing was posted.").arg(gone));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFrmPostSW::longRunShowsProgressAndStops_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

// 3,000 notices at a millisecond a save: the dialog comes up after about a second, the log box
// fills as batches are committed, and the stop keeps exactly the rows of the "Parsed" lines.
void TestFrmPostSW::longRunShowsProgressAndStops() {
    QFETCH(bool, escape);
    constexpr int kNotices = 3000;
    TestSupport::WriteNotices(folder_, kNotices);
    saveDelay_ = std::chrono::milliseconds(1);
    Window w(program_->path(), slowOpener());
    QVERIFY(w.Dir1->setPath(folder_));

    std::optional<Inputs> inputsAtFirstTurn;
    std::optional<Inputs> inputsUnderDialog;
    QString label, cancelText, countText;
    Qt::WindowModality modality = Qt::ApplicationModal;
    QWidget* modalUnderDialog = &w.frm;
    QWidget* dialogParent = nullptr;
    Qt::CursorShape cursorUnderDialog = Qt::ArrowCursor;
    int doneAtStop = 0;
    int linesAtStop = 0;
    DuringRun during([&] {
        if (!inputsAtFirstTurn) {
            inputsAtFirstTurn = InputsOf(w);
            // Neither may start a second run inside this one.
            QTest::mouseClick(w.cmdParse, Qt::LeftButton);
            QTest::keyClick(&w.frm, Qt::Key_P, Qt::AltModifier);
        }
        QProgressDialog* dialog = ShownProgressDialog();
        if (dialog == nullptr) {
            return false;
        }
        if (!inputsUnderDialog) {
            inputsUnderDialog = InputsOf(w);
            label = dialog->labelText();
            modality = dialog->windowModality();
            modalUnderDialog = QApplication::activeModalWidget();
            dialogParent = dialog->parentWidget();
        }
        // Two batches committed and on view before the stop.
        if (dialog->value() < 1200 || w.log().size() < 1000) {
            return false;
        }
        auto* cancel = dialog->findChild<QPushButton*>();
        auto* bar = dialog->findChild<QProgressBar*>();
        if (cancel == nullptr || bar == nullptr) {
            return true;
        }
        cursorUnderDialog = QApplication::overrideCursor()->shape();
        cancelText = cancel->text();
        countText = bar->text();
        doneAtStop = dialog->value();
        linesAtStop = int(w.log().size());
        if (escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        return true;
    });
    const SeenMessageBox stopped = w.post();
    QVERIFY2(during.finished(), "the run ended before it could be stopped");
    QCOMPARE(inputsAtFirstTurn, kRunning);
    QCOMPARE(inputsUnderDialog, kRunning);
    QCOMPARE(label, "Posting notices...\n" + folder_);
    QCOMPARE(cancelText, QStringLiteral("Cancel"));
    QCOMPARE(countText, QStringLiteral("%1 of %2").arg(doneAtStop).arg(kNotices));
    // Nothing blocks the window, so that the window manager's close reaches it.
    QCOMPARE(modality, Qt::NonModal);
    QCOMPARE(modalUnderDialog, nullptr);
    QCOMPARE(dialogParent, &w.frm);
    QCOMPARE(cursorUnderDialog, Qt::BusyCursor);

    const int kept = int(w.log().size());
    QVERIFY2(kept >= linesAtStop && kept >= doneAtStop && kept < kNotices,
             qPrintable(QStringLiteral("%1 rows kept, %2 lines and %3 done at the stop")
                            .arg(kept)
                            .arg(linesAtStop)
                            .arg(doneAtStop)));
    CheckSummaryBox(stopped, Summary(kept, kept), {}, StoppedNote(kNotices - kept));
    QCOMPARE(w.log(), ParsedLines(folder_, 0, kept));
    QCOMPARE(TestSupport::RegistrationIds(*program_->openStore()), Ids(0, kept));
    QVERIFY(!QFileInfo::exists(Posting::WorkFilePath(program_->path())));
    QCOMPARE(InputsOf(w), kIdle);
    QCOMPARE(w.frm.focusWidget(), w.cmdParse);

    saveDelay_ = std::chrono::microseconds(0);
    CheckSummaryBox(w.post(), Summary(kNotices - kept, kNotices));
    QCOMPARE(w.log(), ParsedLines(folder_, kept, kNotices));
    QCOMPARE(TestSupport::RegistrationIds(*program_->openStore()), Ids(0, kNotices));
}

void TestFrmPostSW::shortRunShowsNoDialog_data() {
    QTest::addColumn<int>("notices");
    QTest::addColumn<int>("saveMicroseconds");
    QTest::newRow("a few notices") << 20 << 0;
    // Long enough for the event loop to get its turns, well short of a second.
    QTest::newRow("200 notices in a fifth of a second") << 200 << 1000;
}

void TestFrmPostSW::shortRunShowsNoDialog() {
    QFETCH(int, notices);
    QFETCH(int, saveMicroseconds);
    TestSupport::WriteNotices(folder_, notices);
    saveDelay_ = std::chrono::microseconds(saveMicroseconds);
    Window w(program_->path(), slowOpener());
    QVERIFY(w.Dir1->setPath(folder_));
    const ShownDialogs shown;
    CheckSummaryBox(w.post(), Summary(notices, notices));
    QCOMPARE(shown.progressDialogs, 0);
    QCOMPARE(shown.messageBoxes, 1);
    QCOMPARE(w.log(), ParsedLines(folder_, 0, notices));
}

void TestFrmPostSW::closingDuringARun_data() {
    QTest::addColumn<bool>("underDialog");
    QTest::newRow("before the dialog shows") << false;
    QTest::newRow("with the dialog up") << true;
}

// Closing asks the run to stop; the window closes once the run has committed what it saved, with
// no summary box.
void TestFrmPostSW::closingDuringARun() {
    QFETCH(bool, underDialog);
    TestSupport::WriteNotices(folder_, 3000);
    saveDelay_ = std::chrono::milliseconds(1);
    Window w(program_->path(), slowOpener());
    QVERIFY(w.Dir1->setPath(folder_));
    bool closedAtOnce = true;
    DuringRun during([&] {
        if (underDialog && ShownProgressDialog() == nullptr) {
            return false;
        }
        CloseAsTheWindowManagerDoes(w.frm);
        closedAtOnce = !w.frm.isVisible();
        return true;
    });
    const ShownDialogs shown;
    w.press();
    QTRY_VERIFY_WITH_TIMEOUT(!w.frm.isVisible(), kLongRunMs);
    QVERIFY2(during.finished(), "the run ended before the window could be closed");
    QVERIFY(!closedAtOnce);
    QCOMPARE(shown.messageBoxes, 0);
    QCOMPARE(shown.progressDialogs, underDialog ? 1 : 0);
    QVERIFY(!QApplication::overrideCursor());
    const int kept = int(w.log().size());
    QVERIFY(kept < 3000);
    QCOMPARE(w.log(), ParsedLines(folder_, 0, kept));
    QCOMPARE(TestSupport::RegistrationIds(*program_->openStore()), Ids(0, kept));
    QVERIFY(!QFileInfo::exists(Posting::WorkFilePath(program_->path())));
}

// Control characters in a name show as pictures, so that the box keeps one line per notice.
void TestFrmPostSW::aNameCannotFakeALine() {
    WriteFile(folder_, TestSupport::kLineFakingName, Notice().bytes());
    Notice broken;
    broken.copies = "  many";
    WriteFile(folder_, "x\x1b[2J\r.plx", broken.withId("R-2").bytes());

    Window w(*program_);
    CheckSummaryBox(
        w.post(folder_), Summary(1, 1),
        folder_ +
            "/x\u241B[2J\u240D.plx: line 17 (Number_copies): \"  many\" is not a number in range");
    QCOMPARE(
        w.log(),
        QStringList({Parsed(folder_ +
                            "/evil.plx ! ! !\u240AParsed nl\u2215FAKE.plx ! ! !\u240DProcessed 99 "
                            "new customers : 99 total customers\u241B[2J\u2426\uFFFDz.plx"),
                     Failed(folder_ + "/x\u241B[2J\u240D.plx")}));
    QCOMPARE(w.lblErrors->document()->blockCount(), 2);
}

// Away from drive C and its folder, the lists stay on the directory the program started in.
void TestFrmPostSW::startsOnTheCurrentDirectory() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_));
    WriteFile(folder_, "a.plx", Notice().bytes());
    {
        Window w(*program_);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w.Dir1->path(), folder_);
        QCOMPARE(w.Drive1->drive(), QStorageInfo(folder_).rootPath());
        CheckSummaryBox(w.post(Trigger::AltP), Summary(1, 1));
    }
    QVERIFY(QDir::setCurrent(before));
}

// Started away from any notices, the window opens the folder it posted last; started from a
// folder of notices, it opens that one, as ever.
void TestFrmPostSW::opensTheFolderPostedLast() {
    const QString posted = folder_ + "/posted";
    const QString elsewhere = folder_ + "/elsewhere";
    WriteFile(posted, "a.plx", Notice().bytes());
    QVERIFY(QDir().mkpath(elsewhere));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere));
    {
        Window w(*program_);
        QCOMPARE(w.Dir1->path(), elsewhere);
        CheckSummaryBox(w.post(posted), Summary(1, 1));
    }
    {
        Window w(*program_);
        QCOMPARE(w.Dir1->path(), posted);
        QCOMPARE(w.Drive1->drive(), QStorageInfo(posted).rootPath());
        QCOMPARE(w.Dir1->toolTip(), QDir::toNativeSeparators(posted));
    }
    WriteFile(elsewhere, "b.plx", Notice().withId("R-2").bytes());
    {
        Window w(*program_);
        QCOMPARE(w.Dir1->path(), elsewhere);
    }
    QVERIFY(QDir::setCurrent(before));
}

// The window's settings go into the program's one folder of settings, beside postsw.ini: what a
// version before kept under "PostSW" (a folder that differed from that one in case alone) is
// taken over once, so the window still opens the folder posted last, and the older file goes.
// Settings in the one folder win over an older file that comes back.
void TestFrmPostSW::takesOverTheSettingsKeptUnderTheOlderName() {
    const QString posted = folder_ + "/posted";
    const QString elsewhere = folder_ + "/elsewhere";
    WriteFile(posted, "a.plx", Notice().bytes());
    QVERIFY(QDir().mkpath(elsewhere));
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(elsewhere));
    const QString app = QCoreApplication::applicationName();
    const QString olderFile = settings_.path() + "/PostSW/" + app + ".conf";
    QCoreApplication::setOrganizationName(QStringLiteral("PostSW"));
    QSettings().clear();
    {
        Window w(*program_);
        CheckSummaryBox(w.post(posted), Summary(1, 1));
    }
    QVERIFY(QFileInfo::exists(olderFile));

    UseWindowSettings();
    QCOMPARE(QSettings().fileName(), settings_.path() + "/postsw/" + app + ".conf");
    {
        Window w(*program_);
        QCOMPARE(w.Dir1->path(), posted);
    }
    QVERIFY(!QFileInfo::exists(olderFile));
    QVERIFY(!QFileInfo::exists(settings_.path() + "/PostSW"));

    QSettings older(olderFile, QSettings::IniFormat);
    for (const QString& key : QSettings().allKeys()) {
        older.setValue(key, elsewhere);
    }
    older.sync();
    UseWindowSettings();
    Window w(*program_);
    QCOMPARE(w.Dir1->path(), posted);
}

void TestFrmPostSW::drivePickMovesFolderList() {
    const QString a = folder_ + "/a";
    const QString b = folder_ + "/b";
    WriteFile(a, "one.plx", Notice().withId("R-1").bytes());
    WriteFile(b, "two.plx", Notice().withId("R-2").bytes());
    WriteFile(b, "three.plx", Notice().withId("R-3").bytes());

    Window w(*program_);
    w.Drive1->setDrives({{a, ""}, {b, "B"}});
    w.Drive1->setFocus();
    QTest::keyClick(w.Drive1, Qt::Key_Down);
    QCOMPARE(w.Drive1->drive(), b);
    QCOMPARE(w.Dir1->path(), b);
    CheckSummaryBox(w.post(), Summary(2, 2));

    QTest::keyClick(w.Drive1, Qt::Key_Up);
    QCOMPARE(w.Dir1->path(), a);
    CheckSummaryBox(w.post(), Summary(1, 3));
}

void TestFrmPostSW::unreadableDriveKeepsFolder() {
    const QString a = folder_ + "/a";
    const QString gone = folder_ + "/gone";
    QVERIFY(QDir().mkpath(a + "/inner"));

    Window w(*program_);
    w.Drive1->setDrives({{a, ""}, {gone, ""}});
    QVERIFY(w.Dir1->setPath(a + "/inner"));

    MessageBoxCatcher catcher;
    w.Drive1->setFocus();
    QTest::keyClick(w.Drive1, Qt::Key_Down);
    QVERIFY(catcher.waitClosed());
    QCOMPARE(catcher.seen().title, kTitle);
    QCOMPARE(catcher.seen().icon, QMessageBox::Warning);
    QCOMPARE(catcher.seen().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(catcher.seen().text.contains(QDir::toNativeSeparators(gone)),
             qPrintable(catcher.seen().text));
    QCOMPARE(w.Dir1->path(), a + "/inner");
    QCOMPARE(w.Drive1->drive(), a);
}

void TestFrmPostSW::highlightVersusDoubleClick_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("added");
    QTest::newRow("highlight") << false << "" << 1;
    QTest::newRow("double-click") << true << "/sub" << 2;
}

// The open folder holds one notice, its subfolder two.
void TestFrmPostSW::highlightVersusDoubleClick() {
    QFETCH(bool, doubleClick);
    QFETCH(QString, opened);
    QFETCH(int, added);
    WriteFile(folder_, "one.plx", Notice().withId("R-1").bytes());
    WriteFile(folder_ + "/sub", "two.plx", Notice().withId("R-2").bytes());
    WriteFile(folder_ + "/sub", "three.plx", Notice().withId("R-3").bytes());

    Window w(*program_);
    QVERIFY(w.Dir1->setPath(folder_));
    const auto found = w.Dir1->findItems("sub", Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    const QPoint sub = w.Dir1->visualItemRect(found.first()).center();
    if (doubleClick) {
        TestSupport::DoubleClick(w.Dir1->viewport(), sub);
    } else {
        QTest::mouseClick(w.Dir1->viewport(), Qt::LeftButton, {}, sub);
        QCOMPARE(w.Dir1->currentItem(), found.first());
    }
    QCOMPARE(w.Dir1->path(), folder_ + opened);
    CheckSummaryBox(w.post(), Summary(added, added));
}

void TestFrmPostSW::aboutKeyOpensAboutWindow() {
    Window w(*program_);
    auto shownAbout = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmAbout*>(window) && window->isVisible()) {
                return window;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    QVERIFY(!shownAbout());
    QTest::keyClick(&w.frm, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(shownAbout());
    // The main window fills it with this host's facts.
    const auto shown = [&](const char* name) {
        const auto* label = shownAbout()->findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QStringLiteral("<no label>");
    };
    QCOMPARE(shown("lblModId"), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    QCOMPARE(shown("lblStatus_9"), QDir::toNativeSeparators(QDir::currentPath()));
    shownAbout()->close();
}

// Frame lines of each control in pixels: left, top, right, bottom. The frame lies 40 twips, two
// and two thirds pixels, outside the control.
void TestFrmPostSW::frames_data() {
    QTest::addColumn<QRect>("lines");
    QTest::newRow("cmdAbout") << QRect(QPoint(653, 21), QPoint(760, 51));
    QTest::newRow("Dir1") << QRect(QPoint(29, 69), QPoint(263, 541));
    QTest::newRow("Drive1") << QRect(QPoint(29, 21), QPoint(263, 47));
    QTest::newRow("cmdParse") << QRect(QPoint(533, 21), QPoint(643, 51));
    QTest::newRow("lblErrors") << QRect(QPoint(285, 69), QPoint(763, 541));
    QTest::newRow("cmdCustomers") << QRect(QPoint(416, 21), QPoint(523, 51));
}

void TestFrmPostSW::frames() {
    QFETCH(QRect, lines);
    const QColor dark(0x80, 0x80, 0x80);
    const QColor light(Qt::white);
    const QColor back(0xC0, 0xC0, 0xC0);

    Window w(*program_);
    const QImage image = w.frm.grab().toImage();
    const int midX = lines.center().x();
    const int midY = lines.center().y();
    QCOMPARE(image.pixelColor(lines.topLeft()), dark);
    QCOMPARE(image.pixelColor(lines.topRight()), light);
    QCOMPARE(image.pixelColor(lines.bottomLeft()), light);
    QCOMPARE(image.pixelColor(lines.bottomRight()), light);
    QCOMPARE(image.pixelColor(midX, lines.top()), dark);
    QCOMPARE(image.pixelColor(lines.left(), midY), dark);
    QCOMPARE(image.pixelColor(lines.right(), midY), light);
    QCOMPARE(image.pixelColor(midX, lines.bottom()), light);
    QCOMPARE(image.pixelColor(lines.left() + 1, midY), back);
    QCOMPARE(image.pixelColor(lines.left() - 1, midY), back);
    QCOMPARE(image.pixelColor(lines.right() + 1, midY), back);
    QCOMPARE(image.pixelColor(midX, lines.bottom() + 1), back);
    QCOMPARE(image.pixelColor(lines.right(), lines.bottom() + 1), back);
}

QTEST_MAIN(TestFrmPostSW)
#include "tst_frmpostsw.moc"
