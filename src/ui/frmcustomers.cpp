/*
 * Runs the single Customers window from the opening of its database to the copying and exporting
 * of what it lists. The opening goes to a pool thread, and its end brings showOpened, which either
 * builds the model on the new query or puts the reason on the page shown in place of the tables. A
 * null model_ therefore means that the customers are still being opened or could not be. Later
 * searches, sorts and re-reads go through the model, whose totalsChanged signal brings the status
 * line and the totals by program up to date. The model reads through query_, so it must be deleted
 * before the query is.
 */
#include "ui/frmcustomers_p.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <set>

#include "customer/rowformats.h"
#include "ui/customersmodel_p.h"
#include "ui/programtotalsmodel_p.h"

using namespace Customer;

namespace {

// The filters are both offered in the export dialog and compared with the one it gives back, so
// each text must be the same in both places.
const char kGeometryKey[] = "customers/geometry";
const char kCsvFilter[] = "CSV (*.csv)";
const char kJsonFilter[] = "JSON Lines (*.jsonl)";

QTableView* NewTable(QWidget* parent, const QString& name) {
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setAccessibleName(name);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // Tab leaves the table, as it leaves every other control; the arrows go from cell to cell.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    // Every row alike, so that the table never measures rows it does not show.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height comes from the font: a font 16 pixels high gives rows of 22.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setDefaultSectionSize(140);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

}  // namespace

// The window deletes itself on closing, which sets this pointer to null, so the next showCustomers
// builds a new one.
QPointer<frmCustomers> frmCustomers::shown_;

frmCustomers* frmCustomers::showCustomers(const QueryOpener& openQuery) {
    if (shown_.isNull()) {
        shown_ = new frmCustomers(openQuery);
    }
    shown_->show();
    shown_->raise();
    shown_->activateWindow();
    return shown_;
}

frmCustomers* frmCustomers::shown() {
    return shown_;
}

// Everything the opening touches, the widgets and the connection to showOpened, must exist before
// openCustomers is called, so that call comes last.
frmCustomers::frmCustomers(QueryOpener openQuery)
    : QWidget(nullptr, Qt::Window), openQuery_(std::move(openQuery)) {
    setObjectName(QStringLiteral("frmCustomers"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Customers"));

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAccessibleName(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    exportButton_ = new QPushButton(QStringLiteral("&Export..."), this);
    exportButton_->setObjectName(QStringLiteral("export"));

    table_ = NewTable(this, QStringLiteral("Customers"));
    byProgram_ = NewTable(this, QStringLiteral("By program"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("views"));
    tabs_->addTab(table_, QStringLiteral("C&ustomers"));
    tabs_->addTab(byProgram_, QStringLiteral("By p&rogram"));
    // Lives as long as the window and is refilled through setGroups, unlike model_, which is made
    // anew for each opened query.
    programs_ = new ProgramTotalsModel(this);
    byProgram_->setModel(programs_);

    // Carries both the notice that the opening goes on and the reason it failed; its text can be
    // selected so that the user can copy the reason.
    notOpen_ = new QLabel(this);
    notOpen_->setObjectName(QStringLiteral("notOpen"));
    notOpen_->setWordWrap(true);
    notOpen_->setAlignment(Qt::AlignCenter);
    notOpen_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(tabs_);
    pages_->addWidget(notOpen_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));

    // Each call puts the second widget right after the first, so the chain is built from front to
    // back.
    setTabOrder(search_, exportButton_);
    setTabOrder(exportButton_, tabs_->tabBar());
    setTabOrder(tabs_->tabBar(), table_);
    setTabOrder(table_, byProgram_);

    auto* top = new QHBoxLayout;
    top->addWidget(search_, 1);
    top->addWidget(exportButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages_, 1);
    layout->addWidget(status_);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (model_ != nullptr) {
            model_->setSearch(text);
        }
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    // The widget context limits Escape to the moments when the search box itself has the focus.
    auto* clear =
        new QShortcut(QKeySequence(Qt::Key_Escape), search_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, search_, &QLineEdit::clear);
    auto* reread = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reread, &QShortcut::activated, this, &frmCustomers::refresh);
    // The table's own Ctrl+C would copy the current cell alone.
    auto* copy = new QAction(table_);
    copy->setShortcut(QKeySequence::Copy);
    // Limited to this table, so Ctrl+C in the search box or on the message label still copies
    // their own text.
    copy->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(copy);
    connect(copy, &QAction::triggered, this, &frmCustomers::copySelection);
    connect(exportButton_, &QPushButton::clicked, this, &frmCustomers::exportShown);
    connect(tabs_, &QTabWidget::currentChanged, this, &frmCustomers::showProgramTotals);
    // Newest first until a header is clicked (no column shows the order of posting); a click
    // sorts by the column, again the other way round.
    QHeaderView* header = table_->horizontalHeader();
    // Column -1 marks no column as sorted.
    header->setSortIndicator(-1, Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                if (model_ != nullptr) {
                    model_->sort(column, order);
                }
            });

    connect(&opening_, &QFutureWatcherBase::finished, this, &frmCustomers::showOpened);

    resize(960, 600);
    // With nothing saved yet the array is empty, restoreGeometry changes nothing and the 960 by
    // 600 size stands.
    restoreGeometry(QSettings().value(QLatin1String(kGeometryKey)).toByteArray());
    openCustomers();
}

frmCustomers::~frmCustomers() {
    // The models read through the query, so they go first.
    table_->setModel(nullptr);
    // Left to Qt as a child of the window, the model would be deleted by the base class
    // destructor, which runs after the member query_ is already gone.
    delete model_;
}

void frmCustomers::closeEvent(QCloseEvent* event) {
    QSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
    QWidget::closeEvent(event);
}

void frmCustomers::openCustomers() {
    // F5 pressed during an opening arrives here through refresh, since model_ is still null; the
    // opening under way is kept and no second one starts.
    if (opening_.isRunning()) {
        return;
    }
    table_->setModel(nullptr);
    // The model goes before the query it reads through, and model_ is null from here until
    // showOpened succeeds, which the search, sort and totals handlers test for.
    delete std::exchange(model_, nullptr);
    query_.reset();
    notOpen_->setText(QStringLiteral("Opening the customer database..."));
    pages_->setCurrentWidget(notOpen_);
    search_->setEnabled(false);
    exportButton_->setEnabled(false);
    status_->clear();
    // The task works on its own copy of the opener. Its end is reported through the watcher in the
    // window's thread, so showOpened may touch the widgets.
    opening_.setFuture(QtConcurrent::run(openQuery_));
}

void frmCustomers::showOpened() {
    // The query is move-only, so it is taken out of the future, which can be done once per
    // opening. The opener must give a query even when it fails, because the status is read from
    // it.
    query_ = opening_.future().takeResult();
    const StoreStatus opened = query_->openStatus();
    if (!opened.ok()) {
        // The reason itself says what to do: a missing file's names the makedb that makes it.
        notOpen_->setText(
            QStringLiteral("The customer database cannot be opened: %1\n\nPress F5 to try again.")
                .arg(opened.describe()));
        // Since model_ stays null, the next F5 leads refresh back to openCustomers.
        return;
    }
    // The text still in the search box goes into the new model.
    model_ = new CustomersModel(*query_, search_->text(), this);
    table_->setModel(model_);
    connect(model_, &CustomersModel::totalsChanged, this, &frmCustomers::showTotals);
    pages_->setCurrentWidget(tabs_);
    search_->setEnabled(true);
    exportButton_->setEnabled(true);
    // The model was built before its signal was connected, so the first totals are shown by a
    // direct call.
    showTotals();
}

void frmCustomers::refresh() {
    if (model_ == nullptr) {
        openCustomers();
        return;
    }
    model_->refresh();
}

// Needs a model. The first number counts the rows that match the search and the second all
// customers: a search that matches 3 of 40 begins "3 of 40 customers".
void frmCustomers::showTotals() {
    const StoreStatus& status = model_->status();
    if (!status.ok()) {
        status_->setText(QStringLiteral("The customers cannot be read: ") + status.describe());
        return;
    }
    const CustomerTotals& totals = model_->shownTotals();
    status_->setText(QStringLiteral("%1 of %2 customers, %3 copies, fee %4, handling %5")
                         .arg(totals.customers)
                         .arg(model_->allCustomers())
                         .arg(totals.copies)
                         .arg(QLatin1String(DecimalText(totals.fee)),
                              QLatin1String(DecimalText(totals.handling))));
    // Comes after the status text is set, so that a failure to read the groups replaces it and
    // stays visible.
    showProgramTotals();
}

// The totals by program are read only while they are in view: they cost a pass over every row
// shown.
void frmCustomers::showProgramTotals() {
    // Totals skipped here do not go stale unnoticed: switching to the tab calls this method again.
    if (model_ == nullptr || tabs_->currentWidget() != byProgram_) {
        return;
    }
    std::vector<GroupTotals> groups;
    // Uses the search of the model's view, so the groups cover the same rows as the table.
    const StoreStatus read =
        query_->groups(model_->view().search, int(FieldAt("Program")), &groups);
    if (!read.ok()) {
        status_->setText(QStringLiteral("The totals cannot be read: ") + read.describe());
        // Drops whatever was read before the failure; the table is emptied rather than left with
        // partial sums.
        groups.clear();
    }
    programs_->setGroups(std::move(groups));
}

// The selected rows as tab-separated text with a header row, the cells as shown: a spreadsheet
// takes each as a cell. A shown text holds no tab or line break: they show as symbols.
void frmCustomers::copySelection() {
    // The ranges follow the order of selecting. The set puts the rows in table order, each once:
    // picking rows 5 to 6 and then 2 gives 2, 5, 6.
    std::set<int> rows;
    for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.insert(row);
        }
    }
    // An empty selection leaves the clipboard as it was. Without a model nothing can be selected,
    // so model_ is not null below.
    if (rows.empty()) {
        return;
    }
    QStringList header;
    for (int column = 0; column < model_->columnCount(); ++column) {
        header << model_->headerData(column, Qt::Horizontal).toString();
    }
    QString text = header.join(u'\t') + u'\n';
    for (const int row : rows) {
        const ListedCustomer* listed = model_->rowAt(row);
        // One row that cannot be had ends the copy before the clipboard is touched, so no partial
        // copy lands there; showTotals then shows the model's error, if it has one.
        if (listed == nullptr) {
            showTotals();
            return;
        }
        QStringList cells;
        for (int column = 0; column < model_->columnCount(); ++column) {
            cells << CustomersModel::CellText(listed->row, column);
        }
        text += cells.join(u'\t') + u'\n';
    }
    QApplication::clipboard()->setText(text);
}

// The rows shown, in the order shown, written whole or not at all by export's own writers.
void frmCustomers::exportShown() {
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export"), QString(),
        QStringLiteral("%1;;%2").arg(QLatin1String(kCsvFilter), QLatin1String(kJsonFilter)),
        &filter);
    if (path.isEmpty()) {
        return;
    }
    // The chosen filter decides the format, not the ending of the name: with the CSV filter, a
    // file named list.jsonl is written as CSV. Any filter other than the JSON one gives CSV.
    const ExportFormat* format =
        FindExportFormat(filter == QLatin1String(kJsonFilter) ? u"json" : u"csv");
    // Writes to a temporary file that takes the target's place on commit, so until then an
    // existing file keeps its contents.
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else {
        QTextStream out(&file);
        QString text;
        format->header(text);
        out << text;
        // The callback reuses one string for all rows and gives false once the stream has failed,
        // since writing further rows would be useless. QSaveFile remembers a write error, so
        // commit fails on it later.
        const StoreStatus read = ReadView(*query_, model_->view(), [&](const ListedCustomer& row) {
            text.clear();
            format->row(text, row.row);
            out << text;
            return out.status() == QTextStream::Ok;
        });
        // The stream buffers its text, so the last rows must reach the file before it is
        // committed.
        out.flush();
        if (!read.ok()) {
            failure = read.describe();
            // Discards the temporary file, so a read that broke off halfway does not replace the
            // target.
            file.cancelWriting();
        } else if (!file.commit()) {
            failure = file.errorString();
        }
    }
    // Failures to open, read and write all end here, each having left its reason in the string; an
    // empty one means that the file was committed.
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The customers could not be exported to %1; it is "
                                            "left as it was: %2")
                                 .arg(QDir::toNativeSeparators(path), failure));
    }
}
