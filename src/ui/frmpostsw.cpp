// The main window: its controls and its handlers.
#include "ui/frmpostsw.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include "customer/customerstore.h"
#include "mail/localmailsources.h"
#include "mail/maildir.h"
#include "posting/postingrun.h"
#include "sysinfo/aboutinfo.h"
#include "ui/draw3dframes_p.h"
#include "ui/drivelist_p.h"
#include "ui/focusmark_p.h"
#include "ui/folderlist_p.h"
#include "ui/formscroller_p.h"
#include "ui/formstyle_p.h"
#include "ui/frmabout_p.h"
#include "ui/frmcustomers_p.h"
#include "ui/programicon_p.h"
#include "ui/runwatcher_p.h"
#include "ui/summarybox_p.h"
#include "ui/twips_p.h"

namespace {

const char* const kDefaultDrive = "c:\\";
const char* const kDefaultFolder = "c:\\cserve\\fcabinet\\cabinet";
// The folder posted last, among the user's settings.
const char* const kLastFolderKey = "window/lastFolder";

}  // namespace

frmPostSW::frmPostSW(const QString& workFolder, StoreOpener openStore, QueryOpener openQuery,
                     QWidget* parent)
    : QWidget(parent),
      workFolder_(workFolder),
      openStore_(std::move(openStore)),
      openQuery_(std::move(openQuery)) {
    setWindowTitle(QStringLiteral("Post Shareware Registration Information to Database"));
    setWindowIcon(QIcon(ProgramIcon()));
    setPalette(FormPalette());
    setAutoFillBackground(true);

    setFont(FormFont(true));

    // Created in the window's control order, the order in which the frames are drawn.
    cmdAbout = new QPushButton(QStringLiteral("&About"), this);
    cmdAbout->setObjectName(QStringLiteral("cmdAbout"));
    cmdAbout->setGeometry(TwipsRect(9840, 360, 1530, 375));

    Dir1 = new FolderList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(TwipsRect(480, 1080, 3435, 7005));
    Dir1->setAccessibleName(QStringLiteral("Folder"));

    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(TwipsRect(480, 360, 3435, 315));
    Drive1->setAccessibleName(QStringLiteral("Drive"));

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
    lblErrors->setAccessibleName(QStringLiteral("Run log"));

    cmdCustomers = new QPushButton(QStringLiteral("&Customers"), this);
    cmdCustomers->setObjectName(QStringLiteral("cmdCustomers"));
    cmdCustomers->setGeometry(TwipsRect(6285, 360, 1530, 375));

    for (QWidget* control :
         {static_cast<QWidget*>(cmdAbout), static_cast<QWidget*>(Dir1),
          static_cast<QWidget*>(Drive1), static_cast<QWidget*>(cmdParse),
          static_cast<QWidget*>(lblErrors), static_cast<QWidget*>(cmdCustomers)}) {
        FocusMark::Attach(control);
    }

    setTabOrder(cmdParse, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, cmdAbout);
    setTabOrder(cmdAbout, lblErrors);
    setTabOrder(lblErrors, cmdCustomers);
    cmdParse->setFocus();

    connect(Drive1, &DriveList::driveChanged, this, &frmPostSW::Drive1_Change);
    connect(cmdParse, &QPushButton::clicked, this, &frmPostSW::cmdParse_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &frmPostSW::cmdAbout_Click);
    connect(cmdCustomers, &QPushButton::clicked, this, &frmPostSW::cmdCustomers_Click);

    // Room for the frames beyond the controls' right and bottom edges.
    const QRect controls = childrenRect();
    const int frame = TwipsToPixels(kFrameMargin) + 1;
    new FormScroller(this, QSize(controls.right() + 1 + frame, controls.bottom() + 1 + frame));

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

void frmPostSW::closeEvent(QCloseEvent* event) {
    if (run_ != nullptr) {
        // The window goes once the run has committed what it saved.
        run_->requestStop();
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmPostSW::Form_Load() {
    // Nothing here may stop the window from opening, so every failure is passed over silently;
    // nor may a server that does not answer, so the store is opened off the window's thread.
    store_ = QtConcurrent::run(openStore_);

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
    OpenLastFolder();
}

void frmPostSW::OpenLastFolder() {
    // Started from a notice folder, or on the default one, the window stays there.
    if (QDirIterator(Dir1->path(), {QStringLiteral("*.plx")}, QDir::Files).hasNext()) {
        return;
    }
    const QString last = QSettings().value(QLatin1String(kLastFolderKey)).toString();
    if (!last.isEmpty() && Dir1->setPath(last)) {
        const QSignalBlocker blocker(Drive1);
        Drive1->setDriveOf(last);
    }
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

// While a run goes, the controls that start a run or change what it posts take no input, and
// the log box takes no typing; the focus comes back to where it was.
class frmPostSW::RunInputs {
public:
    explicit RunInputs(frmPostSW& window) : window_(window), focus_(window.focusWidget()) {
        setEnabled(false);
    }
    ~RunInputs() {
        setEnabled(true);
        if (focus_ != nullptr) {
            focus_->setFocus();
        }
    }

private:
    void setEnabled(bool enabled) {
        window_.cmdParse->setEnabled(enabled);
        window_.Drive1->setEnabled(enabled);
        window_.Dir1->setEnabled(enabled);
        window_.lblErrors->setReadOnly(!enabled);
    }

    frmPostSW& window_;
    QPointer<QWidget> focus_;
};

void frmPostSW::cmdParse_Click() {
    if (run_ != nullptr) {
        return;  // a run never starts inside another
    }
    const QString folder = Dir1->path();
    if (!QFileInfo(folder).isDir()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The folder %1 cannot be listed; nothing was posted.")
                                 .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    QSettings().setValue(QLatin1String(kLastFolderKey), folder);
    inputs_ = std::make_unique<RunInputs>(*this);
    run_ = std::make_unique<RunWatcher>(
        this, lblErrors, folder, std::move(store_), openStore_,
        [folder, workFolder = workFolder_](Customer::CustomerStore& store, Posting::RunLogSink& log,
                                           Posting::RunProgress& progress) {
            // A Maildir's messages are its notices.
            if (Mail::IsMaildir(folder)) {
                Mail::MaildirSource messages(folder);
                return Posting::PostNotices(messages, store, workFolder, log,
                                            {.progress = &progress});
            }
            return Posting::PostFolder(folder, store, workFolder, log, {.progress = &progress});
        });
    // Queued, so that the watcher is never ended inside its dialog's own signal.
    connect(run_.get(), &RunWatcher::finished, this, &frmPostSW::RunEnded, Qt::QueuedConnection);
}

void frmPostSW::RunEnded() {
    store_ = run_->takeStore();
    const RunOutcome outcome = run_->outcome();
    run_.reset();
    inputs_.reset();
    // An open Customers window shows the new rows, keeping its search and order.
    if (frmCustomers* customers = frmCustomers::shown()) {
        customers->refresh();
    }
    if (std::exchange(closeAfterRun_, false)) {
        close();
        return;
    }
    ShowSummaryBox(this, outcome);
}

void frmPostSW::cmdCustomers_Click() {
    frmCustomers::showCustomers(openQuery_);
}

void frmPostSW::cmdAbout_Click() {
    frmAbout::showAbout(this, [] { return SysInfo::ReadAboutInfo(); });
}
