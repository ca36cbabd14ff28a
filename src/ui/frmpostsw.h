// The main window frmPostSW: pick a drive and a folder, post the folder's notices to the customer
// database, read the run log.
#pragma once

#include <QFuture>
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
class CustomerQuery;
class CustomerStore;
}  // namespace Customer

class frmPostSW : public QWidget {
    Q_OBJECT

public:
    /// Opens the customer store; gives a store that is not open, with the reason, on failure.
    /// Called on a thread of the pool, never the window's.
    using StoreOpener = std::function<std::unique_ptr<Customer::CustomerStore>()>;

    /// Opens the customers of the same database for the Customers window; gives a query that is
    /// not open, with the reason, on failure.
    using QueryOpener = std::function<std::unique_ptr<Customer::CustomerQuery>()>;

    /// Builds the window and runs Form_Load, which starts opening the store with `openStore`
    /// and returns at once. `workFolder` receives the parser's work file. The window starts
    /// maximised.
    frmPostSW(const QString& workFolder, StoreOpener openStore, QueryOpener openQuery,
              QWidget* parent = nullptr);
    ~frmPostSW() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// During a run, stops it after the notice in hand and closes once it has ended, with the
    /// progress dialog up too.
    void closeEvent(QCloseEvent* event) override;

private:
    class RunInputs;

    void Form_Load();
    void Form_Paint();
    void Drive1_Change();
    void cmdParse_Click();
    void cmdAbout_Click();
    void cmdCustomers_Click();
    void RunEnded();

    /// Opens the folder posted last, unless the window was started from a folder of notices.
    void OpenLastFolder();
    /// Points Dir1 at the current drive. A drive that cannot be read leaves Dir1 where it was,
    /// puts Drive1 back on the drive of Dir1's folder, and gives false.
    bool FollowDrive();

    const QString workFolder_;
    const StoreOpener openStore_;
    const QueryOpener openQuery_;
    // The store, open or not, once its opening is done; none while a run has it.
    QFuture<std::unique_ptr<Customer::CustomerStore>> store_;
    std::unique_ptr<RunInputs> inputs_;  // while a run goes
    std::unique_ptr<RunWatcher> run_;    // the run that goes, if one does
    bool closeAfterRun_ = false;

    QPushButton* cmdAbout;
    FolderList* Dir1;
    DriveList* Drive1;
    QPushButton* cmdParse;
    QPlainTextEdit* lblErrors;
    QPushButton* cmdCustomers;
};
