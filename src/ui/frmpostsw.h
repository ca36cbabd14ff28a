// The main window frmPostSW: pick a drive and a folder, post the folder's notices to the customer
// database, read the run log.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class DriveList;
class FolderList;
class RunWatcher;

namespace Customer {
class CustomerStore;
}

class frmPostSW : public QWidget {
    Q_OBJECT

public:
    /// Opens the customer store; gives a store that is not open, with the reason, on failure.
    using StoreOpener = std::function<std::unique_ptr<Customer::CustomerStore>()>;

    /// Builds the window and runs Form_Load, which opens the store with `openStore`.
    /// `workFolder` receives the parser's work file. The window starts maximised.
    frmPostSW(const QString& workFolder, StoreOpener openStore, QWidget* parent = nullptr);
    ~frmPostSW() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// During a run, stops it after the notice in hand and closes once it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    class RunInputs;

    void Form_Load();
    void Form_Paint();
    void Drive1_Change();
    void cmdParse_Click();
    void cmdAbout_Click();

    /// Points Dir1 at the current drive. A drive that cannot be read leaves Dir1 where it was,
    /// puts Drive1 back on the drive of Dir1's folder, and gives false.
    bool FollowDrive();

    const QString workFolder_;
    const StoreOpener openStore_;
    std::unique_ptr<Customer::CustomerStore> store_;  // never null; may be a store that is not open
    RunWatcher* run_ = nullptr;                       // the run that goes, if one does
    bool closeAfterRun_ = false;

    QPushButton* cmdAbout;
    FolderList* Dir1;
    DriveList* Drive1;
    QPushButton* cmdParse;
    QPlainTextEdit* lblErrors;
};
