// The customers view's query against what the rows themselves say, on both engines: every page
// in the order shown, forwards and backwards, searches that ignore case the Unicode way and take
// every character as itself, exact sums of four-decimal amounts, totals by group, and the rows
// that another program adds.
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

#include "customer/customerquery.h"
#include "store/storefactory.h"
#include "support/customerdatabases.h"
#include "support/customerreference.h"
#include "support/programfolder.h"
#include "support/sqlfile.h"
#include "support/storerows.h"

using namespace Customer;
using TestSupport::Described;
using TestSupport::kPostgres;
using TestSupport::kSqlite;
using TestSupport::ShopRow;

namespace {

// Looks a column up by its name, so that the expectations hold no column numbers. The result
// serves both as an index into a CustomerRow and as the field to sort or group by.
int Field(const char* name) {
    return FieldIndex(QLatin1StringView(name));
}

// In the order of posting. Names that sort alike once their blanks are gone, accents in both
// cases, the characters that LIKE and SQL quoting give a meaning of their own, a program with a
// trailing blank, amounts with four decimals and below zero.
std::vector<CustomerRow> Rows() {
    // R01 and R10 differ in nothing but their ID, so sorting by name leaves them tied and the view
    // needs a further rule to order them. The index 8 further down means R09: a row inserted
    // before it would move the Zürich address to another customer.
    std::vector<CustomerRow> rows = {
        ShopRow("R01", "  Émile Zola", "  TAVIK", "  France", 1, 250000, 25000),
        ShopRow("R02", "  émile dupont", "  TAVIK", "  France", 2, 101234, 10123),
        ShopRow("R03", "  John 100% Smith", "  OTHER", "  USA", 3, 50000, 5000),
        ShopRow("R04", "  O'Brien_x", "  OTHER", "  Ireland", 1, 10001, 1000),
        ShopRow("R05", "  Ann", "  TAVIK ", "  USA", 4, 9999, 999),
        ShopRow("R06", "Ann", "  WORDS", "  Österreich", 1, -35000, -3500),
        ShopRow("R07", "  zed\nline", "  WORDS", "  ÖSTERREICH", 2, 1, 0),
        ShopRow("R08",
                "  a\x1f"
                "b",
                "  TAVIK", "  USA", 1, 123456789, 12345678),
        ShopRow("R09", "  Bob", "  OTHER", "  France", -2, 0, 0),
        ShopRow("R10", "  Émile Zola", "  TAVIK", "  France", 1, 250000, 25000),
    };
    // A search looks into the addresses too.
    rows[8][size_t(Field("Address3"))] = QStringLiteral("                Zürich");
    return rows;
}

// Works out in memory which rows the view holds and in what order, without asking a database. The
// places are indexes into Rows(), so both must come from the same list.
QStringList ExpectedIds(const CustomerView& view) {
    QStringList ids;
    const std::vector<CustomerRow> rows = Rows();
    for (const size_t place : TestSupport::ExpectedPlaces(rows, view)) {
        ids << TestSupport::IdOf(rows[place]);
    }
    return ids;
}

// Reduces a page to its IDs in the order received. The IDs in Rows() are unique, so comparing such
// lists shows a row that is missing, repeated or out of place.
QStringList Ids(const std::vector<ListedCustomer>& rows) {
    QStringList ids;
    for (const ListedCustomer& listed : rows) {
        ids << TestSupport::IdOf(listed.row);
    }
    return ids;
}

CustomerTotals ExpectedTotals(const QString& search) {
    return TestSupport::ExpectedTotals(Rows(), search);
}

// Searches that find one row, several, all or none.
const QStringList kSearches = {QString(),
                               QStringLiteral("ÉMILE"),
                               QStringLiteral("émile zola"),
                               QStringLiteral("österreich"),
                               QStringLiteral("%"),
                               QStringLiteral("_"),
                               QStringLiteral("'"),
                               QStringLiteral("zürich"),
                               QStringLiteral("a\x1f"
                                              "b"),
                               QStringLiteral("zola\x1f"
                                              "acme"),
                               QStringLiteral("r0"),
                               QStringLiteral("nobody")};

}  // namespace

// Runs the same checks on every engine listed by the test support. initTestCase() fills one
// database per engine with Rows() and notes its location; the paging, totals and grouping tests
// open it through open() and compare the answers with values worked out in memory. Tests that add
// rows make a database of their own, because a row added to the common ones would falsify the
// expectations of the others.
class TestCustomerQuery : public QObject {
    Q_OBJECT

    std::map<QString, QString> locations_;  // engine: a database that holds Rows()
    // Declared before databases_, so it is destroyed after it: the databases are made at a path in
    // this folder.
    TestSupport::ProgramFolder folder_;
    TestSupport::CustomerDatabases databases_;

    static QStringList Engines() { return TestSupport::CustomerDatabases::engines(); }

    // Returns null when the database does not open, after logging why, so callers check the
    // pointer before using it. An engine that initTestCase() did not enter in locations_ makes
    // at() throw.
    std::unique_ptr<CustomerQuery> open(const QString& engine) {
        auto query = Store::OpenCustomerQuery(locations_.at(engine));
        if (!query->openStatus().ok()) {
            qWarning("%s", qPrintable(query->openStatus().describe()));
            return nullptr;
        }
        return query;
    }

private slots:
    // Qt Test runs this once before the other tests and runs none of them if it fails, so they can
    // rely on a location for each engine.
    void initTestCase() {
        QVERIFY(folder_.isValid());
        QString error;
        QVERIFY2(databases_.start(&error), qPrintable(error));
        for (const QString& engine : Engines()) {
            locations_[engine] = databases_.make(engine, folder_.databasePath(), Rows());
            QVERIFY(!locations_[engine].isEmpty());
        }
    }

    // Crosses the engines with five sorts, two directions and twelve searches, which makes 120
    // rows per engine.
    void pagesShowTheViewInItsOrder_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("sortField");
        QTest::addColumn<bool>("descending");
        // A sort field of -1 stands for the order of posting; the others are column indexes.
        const QList<std::pair<const char*, int>> sorts = {{"posted", -1},
                                                          {"Name", Field("Name")},
                                                          {"Country", Field("Country")},
                                                          {"Number_copies", Field("Number_copies")},
                                                          {"Fee", Field("Fee")}};
        for (const QString& engine : Engines()) {
            for (const auto& [sortName, field] : sorts) {
                for (const bool descending : {true, false}) {
                    for (const QString& search : kSearches) {
                        QTest::addRow("%s %s %s '%s'", qPrintable(engine), sortName,
                                      descending ? "down" : "up",
                                      qPrintable(search.toHtmlEscaped()))
                            << engine << search << field << descending;
                    }
                }
            }
        }
    }

    // Pages of three, walked from the first row and from the last, and taken at every skip.
    void pagesShowTheViewInItsOrder() {
        QFETCH(QString, engine);
        QFETCH(QString, search);
        QFETCH(int, sortField);
        QFETCH(bool, descending);
        const auto query = open(engine);
        QVERIFY(query);
        const CustomerView view{search, sortField, descending};
        const QStringList expected = ExpectedIds(view);
        constexpr int kPage = 3;

        QStringList forwards;
        std::vector<ListedCustomer> page;
        PageStart start;
        // A page that is not full ends the walk. Ten rows come as 3, 3, 3 and 1. "ÉMILE" finds
        // exactly three, so a full page is followed by one more request, which has to return an
        // empty page. The vector is reused, so page() must replace its content and not append to
        // it.
        do {
            QVERIFY(query->page(view, start, kPage, &page).ok());
            forwards << Ids(page);
            if (!page.empty()) {
                // The last row shown is the anchor, and the next page starts right behind it. Rows
                // that tie on the sort field must neither be repeated nor skipped here, as could
                // happen with R01 and R10 on either side of a page border.
                start = {PageStart::From::After, 0, page.back()};
            }
        } while (page.size() == size_t(kPage));
        QCOMPARE(forwards, expected);

        QStringList backwards;
        start = {PageStart::From::Last, 0, {}};
        do {
            QVERIFY(query->page(view, start, kPage, &page).ok());
            // Pages arrive in view order even when walked from the end, so each goes in front of
            // those before it: of ten rows, first 8 to 10, then 5 to 7, 2 to 4, and 1.
            backwards = Ids(page) + backwards;
            if (!page.empty()) {
                start = {PageStart::From::Before, 0, page.front()};
            }
        } while (page.size() == size_t(kPage));
        QCOMPARE(backwards, expected);

        // The skip runs up to the number of rows itself, where nothing is left and both directions
        // must give an empty page.
        for (qsizetype skip = 0; skip <= expected.size(); ++skip) {
            QVERIFY(query->page(view, {PageStart::From::First, skip, {}}, kPage, &page).ok());
            QCOMPARE(Ids(page), expected.mid(skip, kPage));
            QVERIFY(query->page(view, {PageStart::From::Last, skip, {}}, kPage, &page).ok());
            // From the last row, skip counts backwards, and end is the position just behind the
            // page. With ten rows and a skip of 8, end is 2: the start is held at 0 instead of -1
            // and the length at 2, which leaves the first two rows. A skip of 10 gives length 0.
            const qsizetype end = expected.size() - skip;
            QCOMPARE(Ids(page), expected.mid(std::max<qsizetype>(0, end - kPage),
                                             std::min<qsizetype>(kPage, end)));
        }
    }

    void totalsAreExact_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("search");
        for (const QString& engine : Engines()) {
            for (const QString& search : kSearches) {
                QTest::addRow("%s '%s'", qPrintable(engine), qPrintable(search.toHtmlEscaped()))
                    << engine << search;
            }
        }
    }

    // The expected sums are added up from Rows() in memory. The search "nobody" covers the sum
    // over no rows, where SQL's sum() gives NULL and not 0.
    void totalsAreExact() {
        QFETCH(QString, engine);
        QFETCH(QString, search);
        const auto query = open(engine);
        QVERIFY(query);
        CustomerTotals totals;
        QVERIFY(query->totals(search, &totals).ok());
        QCOMPARE(Described(totals), Described(ExpectedTotals(search)));
    }

    void groupsTotalEachTrimmedText_data() { TestSupport::CustomerDatabases::addEngineRows(); }

    void groupsTotalEachTrimmedText() {
        QFETCH(QString, engine);
        const auto query = open(engine);
        QVERIFY(query);
        std::vector<GroupTotals> groups;
        QVERIFY(query->groups(QString(), Field("Program"), &groups).ok());
        QStringList names;
        std::map<QString, CustomerTotals> expected;
        for (const CustomerRow& row : Rows()) {
            // A program seen for the first time gets a new entry to count from. Trimming puts R05,
            // with its trailing blank, among the TAVIK rows: R01, R02, R05, R08 and R10 make 5
            // customers and 9 copies.
            CustomerTotals& sums =
                expected[std::get<QString>(row[size_t(Field("Program"))]).trimmed()];
            ++sums.customers;
            sums.copies += std::get<qint16>(row[size_t(Field("Number_copies"))]);
            sums.fee.tenThousandths += std::get<Currency>(row[size_t(Field("Fee"))]).tenThousandths;
            sums.handling.tenThousandths +=
                std::get<Currency>(row[size_t(Field("Handling"))]).tenThousandths;
        }
        for (const GroupTotals& group : groups) {
            names << group.group;
            // A group that should not exist gets empty totals from the map's operator[], while a
            // group that is missing shows up in the comparison of names below.
            QCOMPARE(Described(group.totals), Described(expected[group.group]));
        }
        QCOMPARE(names, (QStringList{"OTHER", "TAVIK", "WORDS"}));
        // The groups divide the rows without overlap, so adding them up must give the totals of
        // the whole view.
        QCOMPARE(Described(TotalOf(groups)), Described(ExpectedTotals(QString())));

        QVERIFY(query->groups(QStringLiteral("FRANCE"), Field("Country"), &groups).ok());
        // QCOMPARE leaves the test on a mismatch, so groups[0] is read only when there is one
        // group. The search matches R01, R02, R09 and R10.
        QCOMPARE(groups.size(), size_t(1));
        QCOMPARE(groups[0].group, QStringLiteral("France"));
        QCOMPARE(Described(groups[0].totals), Described(ExpectedTotals(QStringLiteral("france"))));
    }

    void rowsThatAnotherProgramAddsAreFound_data() {
        TestSupport::CustomerDatabases::addEngineRows();
    }

    // Written past the store, as another program or an older version would; the search table
    // takes them up.
    void rowsThatAnotherProgramAddsAreFound() {
        QFETCH(QString, engine);
        TestSupport::ProgramFolder folder;
        // Starts with R01 alone in a separate database, since the insert below would upset the
        // counts of the common one.
        const QString location = databases_.make(engine, folder.databasePath(), {Rows()[0]});
        QVERIFY(!location.isEmpty());
        // Opened before the row is inserted, so a query that is already open has to find it, too.
        const auto query = Store::OpenCustomerQuery(location);
        QVERIFY(query->openStatus().ok());
        const QString insert = QStringLiteral(
            "INSERT INTO \"Customer\" (\"Name\", \"Registration_ID\", \"Program\", \"Fee\") VALUES "
            "('  Åsa Öberg', 'X1', 'TAVIK', 12)");
        if (engine == kSqlite) {
            QVERIFY(TestSupport::ExecuteOnFile(location, {insert}));
        }
#ifdef POSTSW_HAVE_PG_TEST_SERVER
        QString error;
        if (engine == kPostgres) {
            // The path of the location's URL is a slash and the database name; mid(1) takes off
            // the slash.
            QVERIFY2(databases_.server().execute(QUrl(location).path().mid(1), insert, &error),
                     qPrintable(error));
        }
#endif
        std::vector<ListedCustomer> page;
        // The search differs in case from the stored "Åsa", beyond what ASCII case folding covers.
        QVERIFY(query->page({QStringLiteral("åSA")}, {}, 10, &page).ok());
        QCOMPARE(Ids(page), QStringList{"X1"});
        CustomerTotals totals;
        QVERIFY(query->totals(QString(), &totals).ok());
        // R01 and the inserted X1.
        QCOMPARE(totals.customers, 2);
        QVERIFY(query->totals(QStringLiteral("ÖBERG"), &totals).ok());
        QCOMPARE(totals.customers, 1);
    }

    // Enough rows that the sums are added up in parts: they come out as the database's own SQL
    // adds them, with and without a search.
    void sumsOfManyRowsAreWhatSqlSays_data() {
        TestSupport::CustomerDatabases::addEngineRows();
    }
    void sumsOfManyRowsAreWhatSqlSays() {
        QFETCH(QString, engine);
        TestSupport::ProgramFolder folder;
        const QString location = databases_.make(engine, folder.databasePath(), {});
        QVERIFY(!location.isEmpty());
        const bool server = engine == kPostgres;
        // The server takes amounts as decimals, the SQLite file as whole ten-thousandths. For i =
        // 1 the fee is 7919 - 3 = 7916, written as 0.7916 on the server and as 7916 in the file.
        const QString amount = server ? QStringLiteral("(%1) / 10000.0") : QStringLiteral("%1");
        // The doubled percent sign keeps the modulo apart from the place markers until replace()
        // makes it single. The two-argument arg() then fills both markers at once and does not
        // look for markers in the inserted text. The largest product, 250000 * 7919 = 1979750000,
        // still fits the 32-bit integer in which PostgreSQL computes it; beyond 271181 rows it
        // would overflow.
        const QString fill =
            QStringLiteral(
                "INSERT INTO \"Customer\" (\"Name\", \"Registration_ID\", \"Number_copies\", "
                "\"Fee\", \"Handling\") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                "FROM n WHERE i < 250000) SELECT '  Name ' || i, 'R' || i, i %% 5 - 1, %1, %2 FROM "
                "n")
                .replace(QStringLiteral("%%"), QStringLiteral("%"))
                .arg(amount.arg(QStringLiteral("(i * 7919) % 1000003 - 3")),
                     amount.arg(QStringLiteral("i % 13")));
        const QString sums = QStringLiteral(
            "SELECT count(*), sum(\"Number_copies\"), sum(\"Fee\"), sum(\"Handling\") FROM "
            "\"Customer\"");
        // The name and the ID both end in i, so "77" finds the same rows in either: "Name 1770"
        // goes with "R1770". That is why a condition on the name alone can be compared with a
        // search that looks into more columns.
        const QString found = QStringLiteral(" WHERE \"Name\" LIKE '%77%'");
        QString all;
        QString some;
        if (engine == kSqlite) {
            QVERIFY(TestSupport::ExecuteOnFile(location, {fill}));
            all = TestSupport::QueryOnFile(location, sums);
            some = TestSupport::QueryOnFile(location, sums + found);
        }
#ifdef POSTSW_HAVE_PG_TEST_SERVER
        if (server) {
            const QString database = QUrl(location).path().mid(1);
            QString error;
            QVERIFY2(databases_.server().execute(database, fill, &error), qPrintable(error));
            all = databases_.server().query(database, sums);
            some = databases_.server().query(database, sums + found);
        }
#endif
        // Writes the totals the way the SQL helpers return their row, with bars between the
        // columns, so that both can be compared as text.
        const auto asSql = [&](const CustomerTotals& totals) {
            const auto decimal = [&](Currency amount) {
                // The sign is set apart because division drops it for small amounts: -3 gives 0
                // before the point and 3 behind it, which padding and the sign turn into -0.0003.
                const qint64 magnitude = std::abs(amount.tenThousandths);
                return server ? (amount.tenThousandths < 0 ? QStringLiteral("-") : QString()) +
                                    QString::number(magnitude / 10000) + u'.' +
                                    QString::number(magnitude % 10000).rightJustified(4, u'0')
                              : QString::number(amount.tenThousandths);
            };
            return QStringLiteral("%1|%2|%3|%4")
                .arg(totals.customers)
                .arg(totals.copies)
                .arg(decimal(totals.fee), decimal(totals.handling));
        };
        // Opened after the fill, so these totals cover rows that were already there and came in by
        // plain SQL.
        const auto query = Store::OpenCustomerQuery(location);
        CustomerTotals totals;
        QVERIFY(query->totals(QString(), &totals).ok());
        QCOMPARE(asSql(totals), all);
        QVERIFY(query->totals(QStringLiteral("77"), &totals).ok());
        QCOMPARE(asSql(totals), some);
    }

    void locationWithoutCustomersSaysWhy() {
        TestSupport::ProgramFolder folder;
        // Nothing has been created at this path, so opening has to fail, and the message has to
        // name the path.
        const auto missing = Store::OpenCustomerQuery(folder.databasePath());
        QVERIFY(!missing->openStatus().ok());
        QVERIFY2(missing->openStatus().describe().contains(folder.databasePath()),
                 qPrintable(missing->openStatus().describe()));
        CustomerTotals totals;
        // A query that did not open must still answer a call, with a failing status instead of
        // empty totals that look valid.
        QVERIFY(!missing->totals(QString(), &totals).ok());
    }
};

QTEST_GUILESS_MAIN(TestCustomerQuery)
#include "tst_customerquery.moc"
