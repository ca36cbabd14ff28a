/*
 * Ties a temporary folder to the Store functions that name, create and open a customer database,
 * so that one path, databasePath(), serves them all.
 */
#include "support/programfolder.h"

#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace TestSupport {

ProgramFolder::ProgramFolder() {
    if (!dir_.isValid()) {
        qWarning("cannot make a temporary program folder: %s", qPrintable(dir_.errorString()));
    }
}

QString ProgramFolder::databasePath() const {
    return Store::DefaultDatabasePath(path());
}

// Needs a valid folder; the reason for a failure goes to the log, and the caller sees only false.
bool ProgramFolder::makeDatabase() const {
    if (!isValid()) {
        return false;
    }
    QString error;
    if (!Store::CreateCustomerDatabase(databasePath(), &error)) {
        qWarning("cannot make the database %s: %s", qPrintable(databasePath()), qPrintable(error));
        return false;
    }
    return true;
}

std::unique_ptr<Customer::CustomerStore> ProgramFolder::openStore() const {
    return Store::OpenCustomerStore(databasePath());
}

std::function<std::unique_ptr<Customer::CustomerStore>()> ProgramFolder::storeOpener() const {
    // Captures the path by value, so the function holds no pointer to this object. The folder
    // itself still goes with the object, so it must outlive the stores opened.
    return [path = databasePath()] { return Store::OpenCustomerStore(path); };
}

bool IsOpen(const Customer::CustomerStore& store) {
    const Customer::StoreStatus opened = store.openStatus();
    if (!opened.ok()) {
        qWarning("the customer store is not open: %s", qPrintable(opened.describe()));
    }
    return opened.ok();
}

}  // namespace TestSupport
