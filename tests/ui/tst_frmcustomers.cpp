// The Customers window as a user drives it, offscreen: Alt+C on the main window, one window
// only, the table newest first, the search and its status line, a header click, By program,
// Ctrl+C as tab-separated text, Export..., F5, the rows of a run in the main window, a database
// that cannot be opened, what a screen reader reads, and the size and place kept.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "customer/rowformats.h"
#include "store/storefactory.h"
#include "support/customerreference.h"
#include "support/messageboxcatcher.h"
#include "support/programfolder.h"
#include "support/sqlfile.h"
#include "support/storerows.h"
#include "ui/folderlist_p.h"
#include "ui/frmcustomers_p.h"
#include "ui/frmpostsw.h"

using namespace Customer;
using TestSupport::ProgramFolder;
using TestSupport::ShopRow;

namespace {

// In the order of posting.
std::vector<CustomerRow> Rows() {
    // The numbers are copies, fee and handling; the money is in ten-thousandths, so 250000 shows
    // as 25.00 and 1 as 0.0001. The spaces, the tab, the mixed case and the trailing space in "
    // TAVIK " are there for the tests below, whose expected texts and totals all come from these
    // four rows.
    return {
        ShopRow("R1", "  Émile Zola", "  TAVIK", "  France", 1, 250000, 35000),
        ShopRow("R2", "  Bob\tTabs", "  TAVIK ", "  USA", 2, 101234, 0),
        ShopRow("R3", "  Carl", "  OTHER", "  USA", 1, 50000, 10000),
        ShopRow("R4", "  émile dupont", "  OTHER", "  France", 3, 1, 0),
    };
}

// The main window over a program folder, shown, and its Customers window once opened.
struct Windows {
    // The path is captured by value, so the opener does not depend on `program` when it is called
    // later.
    explicit Windows(const ProgramFolder& program)
        : Windows(program,
                  [path = program.databasePath()] { return Store::OpenCustomerQuery(path); }) {}
    Windows(const ProgramFolder& program, frmCustomers::QueryOpener openQuery)
        : frm(program.path(), program.storeOpener(), std::move(openQuery)) {
        frm.show();
        // Access keys such as Alt+C work in the active window, so no key may be sent before this
        // wait is over.
        QVERIFY(QTest::qWaitForWindowActive(&frm));
    }
    // Runs before `frm` is destroyed, and waits until shown() is null, so that the next Windows
    // starts with no Customers window left over.
    ~Windows() {
        // Asks shown() rather than `customers`, which dangles once a test has closed the window
        // itself, as sizeAndPlaceAreKept does.
        if (frmCustomers::shown() != nullptr) {
            frmCustomers::shown()->close();
            // A window closed on delete-on-close goes at the next turn of the event loop.
            QTRY_VERIFY(frmCustomers::shown() == nullptr);
        }
    }

    /// Alt+C on the main window; the Customers window, with its parts at hand.
    frmCustomers* openCustomers() {
        QTest::keyClick(&frm, Qt::Key_C, Qt::AltModifier);
        // An access key clicks its button after a moment, as a user sees it pressed.
        const bool opened = QTest::qWaitFor([] { return frmCustomers::shown() != nullptr; });
        customers = frmCustomers::shown();
        // `customers` is null when the wait ran out, so `opened` has to be tested first.
        if (!opened || !QTest::qWaitForWindowActive(customers)) {
            qWarning("Alt+C opened no active Customers window");
            return nullptr;
        }
        search = customers->findChild<QLineEdit*>(QStringLiteral("search"));
        table = customers->findChild<QTableView*>(QStringLiteral("Customers"));
        byProgram = customers->findChild<QTableView*>(QStringLiteral("By program"));
        tabs = customers->findChild<QTabWidget*>(QStringLiteral("views"));
        status = customers->findChild<QLabel*>(QStringLiteral("status"));
        notOpen = customers->findChild<QLabel*>(QStringLiteral("notOpen"));
        exportButton = customers->findChild<QPushButton*>(QStringLiteral("export"));
        // The database opens while the window is already up, so the wait lasts until the opening
        // has ended, well or badly. The null test comes first because opening() reads `notOpen`.
        if (notOpen != nullptr && !QTest::qWaitFor([this] { return !opening(); })) {
            qWarning("the Customers window is still opening its database");
            return nullptr;
        }
        // Gives null if one part is missing, so a test that checks the result with QVERIFY stops
        // before it uses a null pointer. A window whose database failed to open still counts as
        // opened.
        return search && table && byProgram && tabs && status && notOpen && exportButton ? customers
                                                                                         : nullptr;
    }

    /// Whether the window still waits for its database to open.
    bool opening() const {
        // The same label also carries the message of a failed opening, so its being visible is not
        // enough to tell that the opening still goes on.
        return notOpen->isVisible() &&
               notOpen->text() == QStringLiteral("Opening the customer database...");
    }

    /// A column of the table as shown, top to bottom.
    QStringList column(const char* field) const {
        QStringList cells;
        const QAbstractItemModel* model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // Reads the view's own model, so the cells come in the sorted and filtered order on
            // screen and in their display form.
            cells << model->index(row, FieldIndex(QLatin1StringView(field))).data().toString();
        }
        return cells;
    }

    frmPostSW frm;
    // This and the pointers below belong to the Customers window: null until openCustomers() has
    // run, and not to be used once that window has closed.
    frmCustomers* customers = nullptr;
    QLineEdit* search = nullptr;
    QTableView* table = nullptr;
    QTableView* byProgram = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* status = nullptr;
    QLabel* notOpen = nullptr;
    QPushButton* exportButton = nullptr;
};

// Types `text` into `widget` a character at a time, as a keyboard with those characters would.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // The character travels as the event's text, which is what a line edit inserts; the key
        // code does not matter. That lets letters such as É through, which have no plain key on
        // many keyboards.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Gives each row of the model as one string, its cells joined by a bar, as in
// "OTHER|2|4|5.0001|1.00|6.0001".
QStringList Lines(const QAbstractItemModel* model) {
    QStringList lines;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells << model->index(row, column).data().toString();
        }
        lines << cells.join(u'|');
    }
    return lines;
}

}  // namespace

// Qt Test runs init() before each test, so every test starts from a new program folder holding the
// four rows of Rows() and from empty settings. The tests therefore do not depend on each other's
// order.
class TestFrmCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> program_;
    QTemporaryDir settings_;

private slots:
    // The settings in a folder of this run's own: every worktree's copy of this suite would
    // otherwise share one file under the user's home.
    void initTestCase() {
        QVERIFY(settings_.isValid());
        // Applies only to QSettings objects made after this call, so it has to come before init()
        // and the first window.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    }

    void init() {
        // Otherwise a window size or a last posted folder kept by one test would shape the windows
        // of the next.
        QSettings().clear();
        program_ = std::make_unique<ProgramFolder>();
        QVERIFY(program_->makeDatabase());
        // Saved in the order of Rows(), which makes R4 the newest row and the first one shown.
        QVERIFY(TestSupport::SaveRows(program_->databasePath(), Rows()));
    }

    void altCOpensOneWindow() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        QVERIFY(w.customers->isVisible());
        QCOMPARE(w.customers->windowTitle(), QStringLiteral("Customers"));
        QVERIFY(w.customers->isWindow());
        QVERIFY(!w.customers->isModal());
        w.frm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        QTest::keyClick(&w.frm, Qt::Key_C, Qt::AltModifier);
        // A fixed wait, because the expected outcome is that nothing new appears: the access key
        // clicks its button only after a moment, and a second window would need that time to show.
        QTest::qWait(300);
        QCOMPARE(frmCustomers::shown(), w.customers);
        int open = 0;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            // The comparison adds 1 or 0, so `open` counts the visible windows of that name.
            open += window->objectName() == QLatin1String("frmCustomers") && window->isVisible();
        }
        QCOMPARE(open, 1);
    }

    void tableShowsEveryCustomerNewestFirst() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        QCOMPARE(w.table->model()->columnCount(), 14);
        QCOMPARE(w.table->model()->headerData(10, Qt::Horizontal).toString(),
                 QStringLiteral("Registration_ID"));
        QCOMPARE(w.column("Registration_ID"), (QStringList{"R4", "R3", "R2", "R1"}));
        // The two leading spaces of the stored names are not shown, and the tab inside Bob's name
        // shows as the picture U+2409.
        QCOMPARE(w.column("Name"),
                 (QStringList{"émile dupont", "Carl", "Bob\u2409Tabs", "Émile Zola"}));
        QCOMPARE(w.column("Fee"), (QStringList{"0.0001", "5.00", "10.1234", "25.00"}));
        QCOMPARE(w.column("Number_copies"), (QStringList{"3", "1", "2", "1"}));
        // Copies are 3 + 1 + 2 + 1 = 7, fees 1 + 50000 + 101234 + 250000 = 401235, or 40.1235, and
        // handling 10000 + 35000 = 45000, or 4.50.
        QCOMPARE(w.status->text(),
                 QStringLiteral("4 of 4 customers, 7 copies, fee 40.1235, handling 4.50"));
    }

    void searchFiltersAsTyped() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        QTest::keyClick(w.table, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w.search);
        QCOMPARE(w.search->placeholderText(), QStringLiteral("Search"));
        // Capitals find both "émile dupont" and "Émile Zola", so case is ignored for accented
        // letters too, not just for ASCII.
        Type(w.search, QStringLiteral("ÉMILE"));
        QCOMPARE(w.column("Registration_ID"), (QStringList{"R4", "R1"}));
        QCOMPARE(w.status->text(),
                 QStringLiteral("2 of 4 customers, 4 copies, fee 25.0001, handling 3.50"));
        QTest::keyClick(w.search, Qt::Key_Escape);
        QCOMPARE(w.search->text(), QString());
        QCOMPARE(w.table->model()->rowCount(), 4);
        // A percent sign is searched for as a plain character. Were it taken as an SQL LIKE
        // wildcard, all four rows would stay.
        Type(w.search, QStringLiteral("%"));
        QCOMPARE(w.table->model()->rowCount(), 0);
        QCOMPARE(w.status->text(),
                 QStringLiteral("0 of 4 customers, 0 copies, fee 0.00, handling 0.00"));
    }

    void headerClickSortsEachWay() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        QHeaderView* header = w.table->horizontalHeader();
        const int name = int(FieldAt("Name"));
        // The position is in the coordinates of the header's viewport, which is the widget that
        // has to get the click.
        const QPoint section(header->sectionViewportPosition(name) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
        // Bob, Carl, Émile Zola, émile dupont: the capital É (U+00C9) sorts before the small é
        // (U+00E9). An order that ignored case would put dupont before Zola.
        QCOMPARE(w.column("Registration_ID"), (QStringList{"R2", "R3", "R1", "R4"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
        QCOMPARE(w.column("Registration_ID"), (QStringList{"R4", "R1", "R3", "R2"}));
        // The search keeps the order.
        Type(w.search, QStringLiteral("usa"));
        QCOMPARE(w.column("Registration_ID"), (QStringList{"R3", "R2"}));
    }

    void byProgramTotalsTheRowsShown() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        w.tabs->setCurrentWidget(w.byProgram);
        // The columns are program, customers, copies, fee, handling and the sum of the last two.
        // TAVIK joins R1 and R2 although R2's program ends in a space: 250000 + 101234 gives
        // 35.1234, and with 3.50 handling 38.6234.
        QCOMPARE(Lines(w.byProgram->model()),
                 (QStringList{"OTHER|2|4|5.0001|1.00|6.0001", "TAVIK|2|3|35.1234|3.50|38.6234",
                              "Total|4|7|40.1235|4.50|44.6235"}));
        Type(w.search, QStringLiteral("USA"));
        QCOMPARE(Lines(w.byProgram->model()),
                 (QStringList{"OTHER|1|1|5.00|1.00|6.00", "TAVIK|1|2|10.1234|0.00|10.1234",
                              "Total|2|3|15.1234|1.00|16.1234"}));
    }

    void ctrlCCopiesTheSelectedRowsAsCells() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        w.table->setFocus();
        w.table->selectRow(1);
        // Row 1 is R3; Shift+Down extends the selection to R2, so the copy holds two rows in the
        // order shown.
        QTest::keyClick(w.table, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(w.table, Qt::Key_C, Qt::ControlModifier);
        // A header line comes first, and each line ends in a newline. The tab in Bob's name is
        // copied as its picture, since a real one would split the cell in two, while the trailing
        // space of "TAVIK " is kept.
        QCOMPARE(
            QApplication::clipboard()->text(),
            QStringLiteral("Name\tCompuserve_ID\tCompany_name\tAddress1\tAddress2\tAddress3\t"
                           "Country\tPhone\tRegion\tProgram\tRegistration_ID\tNumber_copies\t"
                           "Fee\tHandling\n"
                           "Carl\t\tAcme\t\t\t\tUSA\t\t\tOTHER\tR3\t1\t5.00\t1.00\n"
                           "Bob\u2409Tabs\t\tAcme\t\t\t\tUSA\t\t\tTAVIK \tR2\t2\t10.1234\t0.00\n"));
    }

    void exportWritesTheRowsShown() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        Type(w.search, QStringLiteral("émile"));
        const QString path = program_->path() + QStringLiteral("/shown.jsonl");
        // The dialog lists its folder in a thread of its own and may clear its name field when
        // the listing comes; so the name is given again, now and then, until the dialog has gone.
        bool answered = false;
        QElapsedTimer waited;
        waited.start();
        // Below zero means not answered yet, so the first answer goes out at once and later ones
        // at least half a second apart.
        qint64 lastAnswer = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(window);
                if (dialog == nullptr || !dialog->isVisible()) {
                    continue;
                }
                // A dialog that this cannot answer ends the test instead of hanging it.
                if (waited.elapsed() > 20000) {
                    qWarning("closing the dialog %s", qPrintable(dialog->windowTitle()));
                    dialog->reject();
                    continue;
                }
                auto* files = qobject_cast<QFileDialog*>(dialog);
                // Any other dialog is left alone here until the time limit above closes it.
                if (files != nullptr && (lastAnswer < 0 || waited.elapsed() - lastAnswer > 500)) {
                    lastAnswer = waited.elapsed();
                    files->selectNameFilter(QStringLiteral("JSON Lines (*.jsonl)"));
                    // Typed, as a user would: the dialog takes a whole path in its name field.
                    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    if (name == nullptr) {
                        return;
                    }
                    name->setText(path);
                    // accept() is protected in QFileDialog, so it is called by name as a slot.
                    // Being queued, it runs after this timer call has returned rather than closing
                    // the dialog inside the loop.
                    QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                    answered = true;
                }
            }
        });
        poll.start(10);
        // The click returns only when the dialog has closed; until then the dialog's own event
        // loop runs `poll`, which therefore has to be started before.
        QTest::mouseClick(w.exportButton, Qt::LeftButton);
        poll.stop();
        QVERIFY(answered);
        QString expected;
        const ExportFormat* json = FindExportFormat(u"json");
        // The search leaves R4 and R1, at places 3 and 0 of Rows(), and the file lists them newest
        // first as the table does. row() adds its text to the end of `expected`.
        for (const size_t place : {3, 0}) {
            json->row(expected, Rows()[place]);
        }
        QCOMPARE(QString::fromUtf8(TestSupport::ReadFile(path)), expected);
    }

    void runsAndF5ShowNewRows() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        Type(w.search, QStringLiteral("smith"));
        QCOMPARE(w.table->model()->rowCount(), 0);

        const QString notices = program_->path() + QStringLiteral("/notices");
        TestSupport::WriteNotices(notices, 2);
        // Made before the run starts, so that it is already watching when the summary box shows.
        TestSupport::MessageBoxCatcher catcher;
        auto* folders = w.frm.findChild<FolderList*>(QStringLiteral("Dir1"));
        QVERIFY(folders && folders->setPath(notices));
        QTest::mouseClick(w.frm.findChild<QPushButton*>(QStringLiteral("cmdParse")),
                          Qt::LeftButton);
        QVERIFY(catcher.waitClosed(60000));
        // The run's rows, found by the search that was kept.
        QCOMPARE(w.column("Registration_ID"), (QStringList{"1", "0"}));
        QCOMPARE(w.search->text(), QStringLiteral("smith"));
        QVERIFY(w.status->text().startsWith(QStringLiteral("2 of 6 customers")));

        // Rows that another program posted show at F5.
        QVERIFY(TestSupport::ExecuteOnFile(
            program_->databasePath(),
            {"INSERT INTO Customer (Name, Registration_ID) VALUES ('  Ann Smith', 'X1')"}));
        // A change made to the file from outside is not noticed by itself, so the count stays at 2
        // until F5.
        QCOMPARE(w.table->model()->rowCount(), 2);
        w.customers->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.customers));
        QTest::keyClick(w.table, Qt::Key_F5);
        QCOMPARE(w.column("Registration_ID"), (QStringList{"X1", "1", "0"}));
    }

    void aDatabaseThatNeverAnswersFreezesNothing() {
        // The opening waits until the test lets it go, as a server that accepts and never
        // answers keeps a connection waiting.
        auto answer = std::make_shared<QSemaphore>();
        Windows w(*program_, [answer, path = program_->databasePath()] {
            answer->acquire();
            return Store::OpenCustomerQuery(path);
        });
        // openCustomers() is not used here, since it waits for the very opening that this test
        // holds back.
        QTest::keyClick(&w.frm, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(frmCustomers::shown() != nullptr);
        w.customers = frmCustomers::shown();
        // Both windows take events meanwhile: F5 and Alt+C start no second opening.
        QVERIFY(QTest::qWaitForWindowActive(w.customers));
        auto* notOpen = w.customers->findChild<QLabel*>(QStringLiteral("notOpen"));
        QVERIFY(notOpen && notOpen->isVisible());
        QCOMPARE(notOpen->text(), QStringLiteral("Opening the customer database..."));
        QTest::keyClick(w.customers, Qt::Key_F5);
        QTest::keyClick(&w.frm, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(w.customers->isActiveWindow());
        // Gives a single permit, enough for the one opening under way; a second one would go on
        // waiting.
        answer->release();
        auto* table = w.customers->findChild<QTableView*>(QStringLiteral("Customers"));
        QTRY_VERIFY(table->isVisible());
        QCOMPARE(table->model()->rowCount(), int(Rows().size()));
    }

    void databaseThatCannotBeOpenedIsSaid() {
        // No makeDatabase() here, so the folder has no database file when the window opens.
        ProgramFolder empty;
        Windows w(empty);
        QVERIFY(w.openCustomers());
        QVERIFY(w.notOpen->isVisible());
        QVERIFY(!w.table->isVisible());
        QVERIFY2(w.notOpen->text().contains(empty.databasePath()), qPrintable(w.notOpen->text()));
        QVERIFY(w.notOpen->text().contains(QStringLiteral("postsw-cli makedb")));
        QVERIFY(empty.makeDatabase());
        // F5 tries the opening again, so a database made while the window is up needs no restart.
        QTest::keyClick(w.customers, Qt::Key_F5);
        QTRY_VERIFY(w.table->isVisible());
        QCOMPARE(w.status->text(),
                 QStringLiteral("0 of 0 customers, 0 copies, fee 0.00, handling 0.00"));
    }

    void keyboardAndScreenReaderReachEveryControl() {
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        QVERIFY(QTest::qWaitForWindowActive(w.customers));
        w.search->setFocus();
        QList<QWidget*> reached{QApplication::focusWidget()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        // Three Tab presses from the search give four stops; the tab bar is a stop of its own
        // before the table.
        QCOMPARE(reached, (QList<QWidget*>{w.search, w.exportButton, w.tabs->tabBar(), w.table}));
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(name(w.search), QStringLiteral("Search"));
        QCOMPARE(name(w.table), QStringLiteral("Customers"));
        QCOMPARE(name(w.exportButton), QStringLiteral("Export..."));
        QAccessibleTableInterface* cells =
            QAccessible::queryAccessibleInterface(w.table)->tableInterface();
        QVERIFY(cells);
        QCOMPARE(cells->rowCount(), 4);
        QCOMPARE(cells->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("émile dupont"));
    }

    void sizeAndPlaceAreKept() {
        QRect kept;
        {
            // The inner scope destroys the main window as well, so the second pair of windows can
            // know the size only from the settings.
            Windows w(*program_);
            QVERIFY(w.openCustomers());
            w.customers->setGeometry(100, 120, 700, 400);
            // Read back from the window rather than repeated from the line above, so that the test
            // compares with the size it really had.
            kept = w.customers->geometry();
            w.customers->close();
            QTRY_VERIFY(frmCustomers::shown() == nullptr);
        }
        Windows w(*program_);
        QVERIFY(w.openCustomers());
        QCOMPARE(w.customers->size(), kept.size());
    }
};

// Makes the QApplication and runs the slots. The .moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestFrmCustomers)
#include "tst_frmcustomers.moc"
