// The main window: its controls, its handlers and the run log box that a posting run writes to.
#include "ui/frmpostsw.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

#include "posting/customerstore.h"
#include "posting/postingrun.h"
#include "posting/runlog.h"
#include "sysinfo/aboutinfo.h"
#include "textutil/controlchars.h"
#include "ui/draw3dframes.h"
#include "ui/drivelist.h"
#include "ui/folderlist.h"
#include "ui/formstyle.h"
#include "ui/frmabout.h"
#include "ui/programicon.h"
#include "ui/twips.h"

namespace {

const char* const kDefaultDrive = "c:\\";
const char* const kDefaultFolder = "c:\\cserve\\fcabinet\\cabinet";

// Appends each entry as a new paragraph at the end of the box, after whatever it holds. The run
// holds one edit block on the box, so the box lays its text out once, when the run ends, instead
// of once per line, and the run is one step to undo. Control characters of a notice's name show
// as pictures, so that a name cannot break its line.
class LogBoxSink : public Posting::RunLogSink {
public:
    explicit LogBoxSink(QPlainTextEdit* box) : end_(box->document()) {
        end_.movePosition(QTextCursor::End);
        end_.beginEditBlock();
    }
    ~LogBoxSink() override { end_.endEditBlock(); }

    void append(const Posting::RunLogEntry& entry) override {
        if (!end_.atStart()) {
            end_.insertBlock();
        }
        end_.insertText(TextUtil::PictureControlChars(entry.line()));
        if (entry.outcome == Posting::RunLogEntry::Outcome::Failed) {
            failures_ << TextUtil::PictureControlChars(entry.path + QStringLiteral(": ") +
                                                       entry.reason);
        }
    }

    /// One line per failed notice: its path and its reason.
    const QStringList& failures() const { return failures_; }

private:
    QTextCursor end_;
    QStringList failures_;
};

}  // namespace

frmPostSW::frmPostSW(const QString& programFolder, StoreOpener openStore, QWidget* parent)
    : QWidget(parent), programFolder_(programFolder), openStore_(std::move(openStore)) {
    setWindowTitle(QStringLiteral("Post Shareware Registration Information to Database"));
    setWindowIcon(QIcon(ProgramIcon()));
    SetFormGrey(this, QPalette::Window);
    setAutoFillBackground(true);

    setFont(FormFont(true));

    // Created in the window's control order, the order in which the frames are drawn.
    cmdAbout = new QPushButton(QStringLiteral("&About"), this);
    cmdAbout->setObjectName(QStringLiteral("cmdAbout"));
    cmdAbout->setGeometry(TwipsRect(9840, 360, 1530, 375));

    Dir1 = new FolderList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(TwipsRect(480, 1080, 3435, 7005));
    SetFormGrey(Dir1, QPalette::Base);

    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(TwipsRect(480, 360, 3435, 315));
    SetFormGrey(Drive1, QPalette::Base);
    SetFormGrey(Drive1, QPalette::Button);

    cmdParse = new QPushButton(QStringLiteral("&Post to Database"), this);
    cmdParse->setObjectName(QStringLiteral("cmdParse"));
    cmdParse->setGeometry(TwipsRect(8040, 360, 1575, 375));

    lblErrors = new QPlainTextEdit(this);
    lblErrors->setObjectName(QStringLiteral("lblErrors"));
    lblErrors->setGeometry(TwipsRect(4320, 1080, 7095, 7005));
    lblErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblErrors->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Like every text box of the old runtime, Tab leaves the box instead of typing a tab.
    lblErrors->setTabChangesFocus(true);
    SetFormGrey(lblErrors, QPalette::Base);

    setTabOrder(cmdParse, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, cmdAbout);
    setTabOrder(cmdAbout, lblErrors);
    cmdParse->setFocus();

    connect(Drive1, &DriveList::driveChanged, this, &frmPostSW::Drive1_Change);
    connect(cmdParse, &QPushButton::clicked, this, &frmPostSW::cmdParse_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &frmPostSW::cmdAbout_Click);

    // The restored rectangle; its size is taken as the client area's, since the frame that the
    // window manager adds is not known before the window is shown.
    const QRect restored = TwipsRect(1935, 2130, 8220, 7530);
    move(restored.topLeft());
    resize(restored.size());
    setWindowState(Qt::WindowMaximized);

    Form_Load();
}

frmPostSW::~frmPostSW() = default;

void frmPostSW::paintEvent(QPaintEvent*) {
    Form_Paint();
}

void frmPostSW::Form_Load() {
    // Nothing here may stop the window from opening, so every failure is passed over silently.
    store_ = openStore_();

    {
        // The change handler would tell the user about a drive that cannot be read; the load
        // stays silent.
        const QSignalBlocker blocker(Drive1);
        const QString before = Drive1->drive();
        if (Drive1->setDrive(QString::fromLatin1(kDefaultDrive)) && Drive1->drive() != before) {
            FollowDrive();
        }
    }
    Dir1->setPath(QString::fromLatin1(kDefaultFolder));
}

void frmPostSW::Form_Paint() {
    Draw3DFrames(this, false, true);
}

void frmPostSW::Drive1_Change() {
    const QString picked = Drive1->drive();
    if (!FollowDrive()) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("The drive %1 cannot be read. The folder list stays on %2.")
                .arg(QDir::toNativeSeparators(picked), QDir::toNativeSeparators(Dir1->path())));
    }
}

bool frmPostSW::FollowDrive() {
    if (Dir1->setPath(Drive1->drive())) {
        return true;
    }
    const QSignalBlocker blocker(Drive1);
    Drive1->setDriveOf(Dir1->path());
    return false;
}

void frmPostSW::cmdParse_Click() {
    const QString folder = Dir1->path();
    if (!QFileInfo(folder).isDir()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The folder %1 cannot be listed; nothing was posted.")
                                 .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A database that was made or mended since the last try is taken up now.
    if (!store_->openStatus().ok()) {
        store_ = openStore_();
    }
    lblErrors->clear();
    Posting::RunSummary summary;
    QStringList failures;
    {
        LogBoxSink log(lblErrors);
        summary = Posting::PostFolder(folder, *store_, programFolder_, log);
        failures = log.failures();
    }
    QApplication::restoreOverrideCursor();
    QMessageBox box(QMessageBox::Information, QStringLiteral("PROCESSING COMPLETE"), summary.text(),
                    QMessageBox::Ok, this);
    if (!failures.isEmpty()) {
        const Posting::StoreStatus opened = store_->openStatus();
        if (!opened.ok()) {
            failures.prepend(opened.describe());
        }
        box.setDetailedText(failures.join(u'\n'));
    }
    box.exec();
}

void frmPostSW::cmdAbout_Click() {
    frmAbout::showAbout(this, [] { return SysInfo::ReadAboutInfo(); });
}
