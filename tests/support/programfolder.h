// Test fixtures for the stores: a temporary program folder with its own database. The notice
// fixtures come with it.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "customer/customerstore.h"
#include "support/notices.h"

namespace TestSupport {

// A temporary folder that stands in for the program's folder; the database is made on request.
// Set-up steps give false, and say why in a warning, rather than fail the test themselves: a
// check inside a helper returns only from the helper, so the test must stop on the result.
class ProgramFolder {
public:
    ProgramFolder();

    /// Whether the folder could be made.
    [[nodiscard]] bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString databasePath() const;
    /// Makes an empty customer database.
    [[nodiscard]] bool makeDatabase() const;
    /// Opens the folder's database, as the programs do.
    std::unique_ptr<Customer::CustomerStore> openStore() const;
    /// What opens the folder's database, for the main window.
    std::function<std::unique_ptr<Customer::CustomerStore>()> storeOpener() const;

private:
    QTemporaryDir dir_;
};

/// Whether `store` is open; when not, says why in a warning.
[[nodiscard]] bool IsOpen(const Customer::CustomerStore& store);

}  // namespace TestSupport
