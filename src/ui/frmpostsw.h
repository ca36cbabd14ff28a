// The main window frmPostSW: pick a drive and a folder, post the folder's notices to the customer
// database, read the run log.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class DriveList;
class FolderList;

namespace Posting {
class CustomerStore;
}

class frmPostSW : public QWidget {
    Q_OBJECT

public:
    /// Builds the window and runs Form_Load. `programFolder` holds the customer database and
    /// receives the parser's work file. The window starts maximised.
    explicit frmPostSW(const QString& programFolder, QWidget* parent = nullptr);
    ~frmPostSW() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Load();
    void Form_Paint();
    void Drive1_Change();
    void cmdParse_Click();
    void cmdAbout_Click();

    /// Points Dir1 at the current drive. A drive that cannot be read leaves Dir1 where it was,
    /// puts Drive1 back on the drive of Dir1's folder, and gives false.
    bool FollowDrive();

    const QString programFolder_;
    std::unique_ptr<Posting::CustomerStore> store_;  // null when the database could not be opened

    QPushButton* cmdAbout;
    FolderList* Dir1;
    DriveList* Drive1;
    QPushButton* cmdParse;
    QPlainTextEdit* lblErrors;
};
