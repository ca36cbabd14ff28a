// The SQLite customer store: opening only real customer databases, the duplicate-key failure,
// exact counts, literal values and commits.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "posting/sqlitecustomerstore.h"
#include "support/programfolder.h"

using namespace Posting;
using TestSupport::ProgramFolder;

namespace {

// Tests the SQLite store through its public interface and then checks the outcome from outside it.
// Row builds a complete record and Save sends it through addRow, setField and saveRow, the order
// the store expects. Execute prepares files the store should refuse, using a connection of its
// own. A test that needs a database makes it in a fresh ProgramFolder, so no rows pass from one
// test to another. Two tests look at the file through a second connection or a second store,
// because the writing store could report values that never reached the disk.
CustomerRow Row(const QString& registrationId, const QString& name = QStringLiteral("Ann")) {
    CustomerRow row;
    // Fields 0 to 10 are texts. Assigning a QString puts that type into the field, whatever type a
    // fresh row starts with.
    for (size_t i = 0; i < 11; ++i) {
        row[i] = QString();
    }
    row[0] = name;
    row[10] = registrationId;
    // The cast matters: the copies field holds a qint16, and a plain 1 would be an int.
    row[11] = qint16(1);
    // Currency counts ten-thousandths, so 250000 is 25.00 and the 35000 below is 3.50.
    row[12] = Currency{250000};
    row[13] = Currency{35000};
    return row;
}

// Stops at the first refused field and returns its status, leaving the added row unsaved. The next
// Save then starts over with addRow.
StoreStatus Save(CustomerStore& store, const CustomerRow& row) {
    store.addRow();
    for (size_t i = 0; i < row.size(); ++i) {
        // Name and value are paired by index alone, so a row must keep the order of
        // kCustomerFields.
        const StoreStatus status = store.setField(QLatin1String(kCustomerFields[i]), row[i]);
        if (!status.ok()) {
            return status;
        }
    }
    return store.saveRow();
}

// Runs SQL on the database file through a connection of its own, as another program would.
void Execute(const QString& path, const QStringList& statements) {
    {
        // The inner block ends the life of the handle and its queries before removeDatabase, which
        // Qt requires: a connection still in use would be reported and left invalid.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(statement));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

}  // namespace

class TestCustomerStore : public QObject {
    Q_OBJECT

private slots:
    // SQLite creates a missing file when it opens one for writing, so the last check makes sure
    // that the refusal left no empty database behind.
    void missingFileStaysMissing() {
        ProgramFolder folder;
        QString error;
        QVERIFY(!OpenCustomerStore(folder.databasePath(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(folder.databasePath()));
    }

    // A row fills one column only: SQL statements for a real SQLite file, or raw bytes when the
    // list of statements is empty.
    void refusesWhatIsNoCustomerDatabase_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QByteArray>("rawBytes");
        QTest::newRow("not a database") << QStringList() << QByteArray("just some text\n", 15);
        QTest::newRow("no table Customer")
            << QStringList{QStringLiteral("CREATE TABLE Other (x)")} << QByteArray();
        // Handling is left out while the unique key is there, so only the missing field can cause
        // the refusal.
        QTest::newRow("a field missing")
            << QStringList{QStringLiteral(
                   "CREATE TABLE Customer (Name, Compuserve_ID, Company_name, Address1, Address2,"
                   " Address3, Country, Phone, Region, Program, Registration_ID, Number_copies,"
                   " Fee, UNIQUE (Registration_ID))")}
            << QByteArray();
        // All fourteen fields are there but no unique key, without which the database would accept
        // the same registration twice.
        QTest::newRow("no unique key")
            << QStringList{QStringLiteral(
                   "CREATE TABLE Customer (Name, Compuserve_ID, Company_name, Address1, Address2,"
                   " Address3, Country, Phone, Region, Program, Registration_ID, Number_copies,"
                   " Fee, Handling)")}
            << QByteArray();
    }
    void refusesWhatIsNoCustomerDatabase() {
        QFETCH(QStringList, statements);
        QFETCH(QByteArray, rawBytes);
        ProgramFolder folder;
        if (statements.isEmpty()) {
            TestSupport::WriteFile(folder.path(), QStringLiteral("tavik.mdb"), rawBytes);
        } else {
            Execute(folder.databasePath(), statements);
        }
        QString error;
        QVERIFY(!OpenCustomerStore(folder.databasePath(), &error));
        QVERIFY(!error.isEmpty());
    }

    void makeDatabaseRefusesToOverwrite() {
        ProgramFolder folder;
        folder.makeDatabase();
        QString error;
        QVERIFY(!CreateCustomerDatabase(folder.databasePath(), &error));
        QVERIFY(error.contains(QStringLiteral("exists")));
        // Opening the file again shows that the refused creation did not damage it.
        QVERIFY(OpenCustomerStore(folder.databasePath()));
    }

    void duplicateKeyIsErrorNumber3022() {
        ProgramFolder folder;
        folder.makeDatabase();
        auto store = OpenCustomerStore(folder.databasePath());
        QVERIFY(store);
        QVERIFY(Save(*store, Row("R1")).ok());
        // Only the key R1 is the same and the name differs, so the key alone must decide what a
        // duplicate is.
        const StoreStatus again = Save(*store, Row("R1", QStringLiteral("Other name")));
        QCOMPARE(again.number, kErrDuplicateKey);
        QVERIFY(!again.message.isEmpty());
        QCOMPARE(store->rowCount(), 1);
    }

    // SQL's NULLs never collide, so empty key fields must be stored as empty texts.
    void emptyKeyFieldsStillCollide() {
        ProgramFolder folder;
        folder.makeDatabase();
        auto store = OpenCustomerStore(folder.databasePath());
        // QString() is null as well as empty, and Qt's SQL drivers bind a null text as NULL, which
        // a unique key lets in any number of times.
        QVERIFY(Save(*store, Row(QString())).ok());
        QCOMPARE(Save(*store, Row(QString())).number, kErrDuplicateKey);
        QCOMPARE(store->rowCount(), 1);
    }

    void failedSaveThenGoodSave() {
        ProgramFolder folder;
        folder.makeDatabase();
        auto store = OpenCustomerStore(folder.databasePath());
        store->addRow();
        // A text is refused for a currency field even though it reads like an amount; the store
        // does not convert it.
        const StoreStatus wrongType = store->setField(u"Fee", QStringLiteral("25.00"));
        QCOMPARE(wrongType.number, kErrTypeMismatch);
        QCOMPARE(store->setField(u"NoSuchField", QString()).number, kErrNoSuchField);
        // Save calls addRow while the first row is still open. The count of 1 shows that the
        // abandoned row was dropped and not stored beside the good one.
        QVERIFY(Save(*store, Row("R2")).ok());
        QCOMPARE(store->rowCount(), 1);
    }

    void countGrowsByEverySave() {
        ProgramFolder folder;
        folder.makeDatabase();
        auto store = OpenCustomerStore(folder.databasePath());
        QCOMPARE(store->rowCount(), 0);
        // One batch around the loop spares a commit for each of the 40,000 rows.
        QVERIFY(store->beginBatch().ok());
        for (int i = 0; i < 40000; ++i) {
            QVERIFY(Save(*store, Row(QString::number(i))).ok());
        }
        QVERIFY(store->commitBatch().ok());
        QCOMPARE(store->rowCount(), 40000);  // past the old 16-bit ceiling
    }

    void valuesAreStoredLiterally() {
        ProgramFolder folder;
        folder.makeDatabase();
        // Holds both kinds of quote, a statement end, a comment start and three placeholder
        // styles, so SQL built by joining texts would break or change the value.
        const QString hostile = QStringLiteral("O'Brien\"; DROP TABLE Customer; -- ? :1 @x");
        {
            // The store is gone before the file is read back, so the values below come from the
            // file.
            auto store = OpenCustomerStore(folder.databasePath());
            QVERIFY(Save(*store, Row(QStringLiteral("R3"), hostile)).ok());
        }
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
        db.setDatabaseName(folder.databasePath());
        QVERIFY(db.open());
        {
            QSqlQuery query(QStringLiteral("SELECT Name, Fee, Handling FROM Customer"), db);
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), hostile);
            // Amounts are stored as whole ten-thousandths, not as decimal numbers: 25.00 is read
            // back as 250000.
            QCOMPARE(query.value(1).toLongLong(), 250000);
            QCOMPARE(query.value(2).toLongLong(), 35000);
        }
        db.close();
        // This handle lives in the function's own scope, so it is emptied by hand before the
        // connection is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("read"));
    }

    void uncommittedBatchIsNotInTheFile() {
        ProgramFolder folder;
        folder.makeDatabase();
        auto store = OpenCustomerStore(folder.databasePath());
        auto other = OpenCustomerStore(folder.databasePath());
        QVERIFY(store->beginBatch().ok());
        QVERIFY(Save(*store, Row("R4")).ok());
        // The second store must see 0 now and 1 after the commit, so its count has to follow the
        // file and not a number kept from opening.
        QCOMPARE(other->rowCount(), 0);
        QVERIFY(store->commitBatch().ok());
        QCOMPARE(other->rowCount(), 1);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCustomerStore)
#include "tst_customerstore.moc"
