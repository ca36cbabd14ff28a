// frmCustomers: the Customers window. Every customer in a table, newest first or sorted by a
// column, a search that filters as the user types, the count and sums of the rows shown, their
// totals by program, and the rows shown copied or exported. It reads only, and it is a data
// view: it takes the desktop's own style and colours, not the old form's.
#pragma once

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "customer/customerquery.h"

class CustomersModel;
class ProgramTotalsModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;

class frmCustomers : public QWidget {
    Q_OBJECT

public:
    /// Opens the customers of the database the main window posts into; a query that is not open
    /// gives the reason.
    using QueryOpener = std::function<std::unique_ptr<Customer::CustomerQuery>()>;

    /// What the main window's Customers button does. Shows the one Customers window, opening it
    /// and the customers with `openQuery` when none is open; an open one is only brought to the
    /// front. Returns the window.
    static frmCustomers* showCustomers(const QueryOpener& openQuery);
    /// The Customers window that is open, or null.
    static frmCustomers* shown();

    ~frmCustomers() override;

    /// Reads the customers again, keeping the search and the order; opens the database again
    /// when it could not be opened.
    void refresh();

protected:
    /// Remembers the window's size and place.
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmCustomers(QueryOpener openQuery);

    void openCustomers();
    void showOpened();
    void showTotals();
    void showProgramTotals();
    void copySelection();
    void exportShown();

    static QPointer<frmCustomers> shown_;

    const QueryOpener openQuery_;
    // The opening runs off the window's thread, so that a server that never answers freezes
    // nothing; the window says meanwhile that it is opening.
    QFutureWatcher<std::unique_ptr<Customer::CustomerQuery>> opening_;
    std::unique_ptr<Customer::CustomerQuery> query_;
    CustomersModel* model_ = nullptr;
    ProgramTotalsModel* programs_ = nullptr;

    QLineEdit* search_;
    QPushButton* exportButton_;
    QStackedWidget* pages_;
    QLabel* notOpen_;
    QTabWidget* tabs_;
    QTableView* table_;
    QTableView* byProgram_;
    QLabel* status_;
};
