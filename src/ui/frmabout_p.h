// frmAbout: the About window, with the program's icon, its copyright and credits lines and the
// facts about the program file and the host, taken each time the window is loaded.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "sysinfo/aboutinfo.h"

class QCloseEvent;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QPushButton;

class frmAbout : public QWidget {
    Q_OBJECT

public:
    /// Gives the facts a newly loaded window shows.
    using InfoSource = std::function<SysInfo::AboutInfo()>;

    /// What the main window's About button does. Shows the one About window modeless, loading it
    /// first (centred on `owner`'s screen, or the primary one when `owner` is null, and filled
    /// from `readInfo`) when none is loaded; a loaded one is only brought to the front and keeps
    /// its values, and `readInfo` is not called. The window is not `owner`'s child, so closing
    /// `owner` leaves it open. Returns the window.
    static frmAbout* showAbout(QWidget* owner, const InfoSource& readInfo);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// Escape closes the window, as OK does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmAbout();

    QLabel* AddLabel(QWidget* parent, const QString& name, int leftTwips, int topTwips, bool bold);
    QGroupBox* AddFrame(const QString& name, const QString& caption, int leftTwips, int topTwips,
                        int widthTwips, int heightTwips);
    /// Adds the caption `Label1` (`captionIndex`) right-justified against the value column and
    /// an empty value label named `valueName`, both at `topTwips` in `frame`; returns the value.
    QLabel* AddRow(QGroupBox* frame, int captionIndex, const QString& caption,
                   const QString& valueName, int topTwips);

    void Form_Load(const SysInfo::AboutInfo& info);
    static void CenterForm(QWidget* frm);
    void FillAboutInfo(const SysInfo::AboutInfo& info);
    void cmdOkay_Click();

    static QPointer<frmAbout> loaded_;

    QLabel* Image1 = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblCredits = nullptr;
    QPushButton* cmdOkay = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* lblModId = nullptr;
    QLabel* lblModSize = nullptr;
    QLabel* lblModDate = nullptr;
    // The row captions and the values of the lower frames are addressed by index, with gaps.
    std::array<QLabel*, 13> Label1{};
    std::array<QLabel*, 10> lblStatus{};
};
