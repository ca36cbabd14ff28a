// The Customers window's model against what the rows say, on both engines: a thousand
// customers, several pages of them, read in any order (the last row first, as Ctrl+End does,
// then back and forth), sorted each way by a few columns, filtered with case and accents, with
// exact sums of four-decimal amounts and the cells as the table shows them.
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>
#include <numeric>

#include "store/storefactory.h"
#include "support/customerdatabases.h"
#include "support/customerreference.h"
#include "support/programfolder.h"
#include "ui/customersmodel_p.h"

using namespace Customer;
using TestSupport::Described;
using TestSupport::IdOf;

namespace {

constexpr int kRows = 1000;

// Uses no random values, so each call gives the same rows. The tests rely on this: initTestCase
// stores one copy in the databases, and the expected results are worked out from another.
std::vector<CustomerRow> Rows() {
    const QStringList names = {"Émile Zola", "émile dupont", "Ann", "ÅSA ÖBERG", "bob", "Zed"};
    const QStringList countries = {"France", "USA", "Österreich", "österreich", ""};
    std::vector<CustomerRow> rows;
    for (int i = 0; i < kRows; ++i) {
        CustomerRow row = EmptyCustomerRow();
        row[FieldAt("Registration_ID")] = QStringLiteral("  R%1").arg(i);
        // Every third name with blanks before it: they sort as if they had none.
        row[FieldAt("Name")] = QString(i % 3 == 0 ? "   " : "") + names[i % names.size()];
        row[FieldAt("Country")] = QStringLiteral("  ") + countries[(i / 7) % countries.size()];
        row[FieldAt("Program")] = QStringLiteral("  TAVIK");
        // Runs from -2 to 4, so sorting meets negative numbers and, with seven values for a
        // thousand rows, many ties.
        row[FieldAt("Number_copies")] = qint16(i % 7 - 2);
        // Counted in ten-thousandths: row 999 gives 7911081 % 1000003 - 20000 = 891060, shown as
        // 89.106. Row 0 is negative, at -2.
        row[FieldAt("Fee")] = Currency{qint64(i) * 7919 % 1000003 - 20000};
        row[FieldAt("Handling")] = Currency{qint64(i % 13) * 1111};
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

class TestCustomersModel : public QObject {
    Q_OBJECT

    TestSupport::CustomerDatabases databases_;
    TestSupport::ProgramFolder folder_;
    // Where each engine's database is, by engine name. Filled once in initTestCase and only read
    // by the tests, which share the databases.
    std::map<QString, QString> locations_;

private slots:
    // Runs before the other slots. If a check fails here, Qt Test skips them, so they can count on
    // a location for each engine.
    void initTestCase() {
        QString error;
        QVERIFY2(databases_.start(&error), qPrintable(error));
        for (const QString& engine : TestSupport::CustomerDatabases::engines()) {
            locations_[engine] = databases_.make(engine, folder_.databasePath(), Rows());
            QVERIFY(!locations_[engine].isEmpty());
        }
    }

    void rowsInAnyOrderOfReading_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("search");
        // A field's index, or -1 for no column, where descending means newest first.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        for (const QString& engine : TestSupport::CustomerDatabases::engines()) {
            const QByteArray name = engine.toLatin1();
            QTest::addRow("%s newest first", name.data()) << engine << "" << -1 << true;
            QTest::addRow("%s oldest first", name.data()) << engine << "" << -1 << false;
            QTest::addRow("%s Name up", name.data())
                << engine << "" << int(FieldAt("Name")) << false;
            QTest::addRow("%s Name down", name.data())
                << engine << "" << int(FieldAt("Name")) << true;
            QTest::addRow("%s Fee down", name.data())
                << engine << "" << int(FieldAt("Fee")) << true;
            QTest::addRow("%s Number_copies up", name.data())
                << engine << "" << int(FieldAt("Number_copies")) << false;
            QTest::addRow("%s ÉMILE by Country up", name.data())
                << engine << "ÉMILE" << int(FieldAt("Country")) << false;
            QTest::addRow("%s österreich by Fee up", name.data())
                << engine << "ÖSTERREICH" << int(FieldAt("Fee")) << false;
            QTest::addRow("%s åsa newest first", name.data()) << engine << "åsa" << -1 << true;
            // Matches no customer, which tries the empty model: no rows, sums over nothing, and
            // still a thousand customers in all.
            QTest::addRow("%s nobody", name.data()) << engine << "nobody" << -1 << true;
        }
    }

    void rowsInAnyOrderOfReading() {
        QFETCH(QString, engine);
        QFETCH(QString, search);
        QFETCH(int, column);
        QFETCH(bool, descending);
        // Declared before the model that is given it, and so destroyed after it.
        const auto query = Store::OpenCustomerQuery(locations_.at(engine));
        QVERIFY(query->openStatus().ok());
        CustomersModel model(*query, search, nullptr);
        model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        const std::vector<CustomerRow> rows = Rows();
        const std::vector<size_t> expected =
            TestSupport::ExpectedPlaces(rows, {search, column, descending});

        QCOMPARE(model.rowCount(), int(expected.size()));
        // The sums depend on the search but not on the sort, so the reference gets only the
        // search. allCustomers ignores the search as well.
        QCOMPARE(Described(model.shownTotals()),
                 Described(TestSupport::ExpectedTotals(rows, search)));
        QCOMPARE(model.allCustomers(), qint64(kRows));

        // The last row first, then a walk back and a jump into the middle, then every row in a
        // shuffled order, which keeps dropping pages and reading them again.
        std::vector<int> order(expected.size());
        std::iota(order.begin(), order.end(), 0);
        // The global generator is seeded anew in each run, so the order of reading, and with it a
        // failure that hangs on that order, can differ from run to run.
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        const int last = int(expected.size()) - 1;
        std::vector<int> visits = {last, last - 1, last / 2, last / 2 + 1, last / 2 - 1, 0};
        visits.insert(visits.end(), order.begin(), order.end());
        const int idColumn = int(FieldAt("Registration_ID"));
        for (const int row : visits) {
            // Small results make some of the fixed visits fall outside. With none, last is -1 and
            // the visits are -1, -2, 0, 1, -1 and 0, all skipped.
            if (row < 0 || row > last) {
                continue;
            }
            // Registration_ID is unique, so this checks the exact row and not just an equal sort
            // value: ties must come in the reference's order too.
            QCOMPARE(model.data(model.index(row, idColumn)).toString(),
                     IdOf(rows[expected[size_t(row)]]));
        }
        // Asked last, after the reads, since data has no way to report an error of its own.
        QVERIFY(model.status().ok());
    }

    void cellsAsTheTableShowsThem() {
        const auto query = Store::OpenCustomerQuery(locations_.at(TestSupport::kSqlite));
        // The search fits one customer, number 999, whose values follow from Rows: 999 % 7 - 2 is
        // 3 copies, and 999 % 13 * 1111 is 12221, shown as 1.2221. The stored leading blanks are
        // not shown.
        CustomersModel model(*query, QStringLiteral("R999"), nullptr);
        QCOMPARE(model.rowCount(), 1);
        const auto cell = [&](const char* field) {
            return model.data(model.index(0, FieldIndex(QLatin1StringView(field)))).toString();
        };
        QCOMPARE(cell("Name"), QStringLiteral("ÅSA ÖBERG"));
        QCOMPARE(cell("Registration_ID"), QStringLiteral("R999"));
        QCOMPARE(cell("Number_copies"), QStringLiteral("3"));
        QCOMPARE(cell("Fee"), QStringLiteral("89.106"));
        QCOMPARE(cell("Handling"), QStringLiteral("1.2221"));
        // CellText needs no model, so a made-up row will do. It drops the blanks in front and
        // pictures the newline and tab, which keeps a cell on one line.
        CustomerRow row = EmptyCustomerRow();
        row[FieldAt("Name")] = QStringLiteral("  two\nlines\tand a tab");
        QCOMPARE(CustomersModel::CellText(row, int(FieldAt("Name"))),
                 QStringLiteral("two\u240Alines\u2409and a tab"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(13, Qt::Horizontal).toString(), QStringLiteral("Handling"));
    }
};

QTEST_MAIN(TestCustomersModel)
#include "tst_customersmodel.moc"
