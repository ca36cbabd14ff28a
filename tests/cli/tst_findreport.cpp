// postsw-cli find and report on both engines, in every format: what a search finds and in which
// order, its rows written exactly as export writes them, the totals of each group, and the exit
// statuses.
#include <QTest>

#include "support/cliprogram.h"
#include "support/customerdatabases.h"
#include "support/customerreference.h"

using namespace Customer;
using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::ShopRow;

namespace {

// In the order of posting: accents in both cases, a text a spreadsheet would run, a line break,
// a program with a trailing blank, four-decimal amounts.
std::vector<CustomerRow> Rows() {
    // Amounts are whole ten-thousandths: 250000 is 25.0000 and 1 is 0.0001. The expected totals
    // further down are worked out from these four rows, so a change to a copy count or an amount
    // here has to be carried into each expected text of the report test.
    return {
        ShopRow("R1", "  Émile Zola", "  TAVIK", "  France", 1, 250000, 35000),
        ShopRow("R2", "=cmd|' /C calc'!A0", "  TAVIK ", "  USA", 2, 101234, 0),
        ShopRow("R3", "  line\nbreak", "  OTHER", "  USA", 1, 50000, 10000),
        ShopRow("R4", "  émile dupont", "  OTHER", "  France", 3, 1, 0),
    };
}

// The lines of export's output in `format`, as find must write the rows it finds.
QStringList ExportLines(const CliProgram& cli, const QString& database, const QString& format) {
    // Split at the format's own line end, the output leaves an empty last element after the final
    // line. The four rows give six elements in CSV (header, R1 to R4, empty), so csv[2] is R2,
    // while JSON has no header and json[1] is R2.
    const CliResult exported = cli.run({"export", "--database", database, "--format", format});
    // A failed export is just logged here. The lines are still returned, and the caller's size
    // check or comparison is what fails the test.
    if (exported.exitCode != 0) {
        qWarning("export failed: %s", qPrintable(exported.err));
    }
    return exported.out.split(format == QLatin1String("csv") ? QStringLiteral("\r\n")
                                                             : QStringLiteral("\n"));
}

}  // namespace

// The test functions share databases_, which is started once before the first of them. Each data
// row makes its own database from Rows() in the folder of its own CliProgram, so no row sees what
// another one posted.
class TestFindReport : public QObject {
    Q_OBJECT

    TestSupport::CustomerDatabases databases_;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(databases_.start(&error), qPrintable(error));
    }

    void findWritesWhatTheSearchFinds_data() { TestSupport::CustomerDatabases::addEngineRows(); }
    void findWritesWhatTheSearchFinds() {
        QFETCH(QString, engine);
        CliProgram cli;
        QVERIFY(cli.isReady());
        // make() gives back the text to hand to --database for this engine, and an empty one is
        // treated as a failure to set it up.
        const QString database = databases_.make(engine, cli.folder().databasePath(), Rows());
        QVERIFY(!database.isEmpty());

        // Newest first; the texts as shown, control characters escaped.
        CliResult found = cli.run({"find", "--database", database, "ÉMILE"});
        // The capital ÉMILE finds both Émile and émile, so case is ignored beyond ASCII too. R4
        // was posted after R1 and therefore comes first.
        QCOMPARE(found.exitCode, 0);
        QCOMPARE(found.out, QStringLiteral("R4  OTHER  émile dupont  Acme  France\n"
                                           "R1  TAVIK  Émile Zola  Acme  France\n"));
        // --database may stand before the command as well as after it. The search text holds a
        // real line break and matches the one in R3's name, which the text format then writes as a
        // backslash and an n so that the row stays on one line.
        found = cli.run({"--database", database, "find", "--format", "text", "e\nb"});
        QCOMPARE(found.exitCode, 0);
        QCOMPARE(found.out, QStringLiteral("R3  OTHER  line\\nbreak  Acme  USA\n"));

        // The rows as export writes them, the formula rule included, with export's header.
        const QStringList csv = ExportLines(cli, database, QStringLiteral("csv"));
        QCOMPARE(csv.size(), 6);
        found = cli.run({"find", "--database", database, "--format", "csv", "USA"});
        QCOMPARE(found.exitCode, 0);
        // USA matches the country of R2 and R3, and find lists the newest first, so csv[3] comes
        // before csv[2]. The empty last element makes join() end the text with a line end, as
        // export does.
        QCOMPARE(found.out, QStringList({csv[0], csv[3], csv[2], QString()}).join("\r\n"));
        QVERIFY(found.out.contains(QStringLiteral("'=cmd")));
        const QStringList json = ExportLines(cli, database, QStringLiteral("json"));
        // An apostrophe is a plain character of the search on both engines. R2 alone has one in
        // its texts, hence the single JSON line.
        found = cli.run({"find", "--database", database, "--format", "json", "'"});
        QCOMPARE(found.exitCode, 0);
        QCOMPARE(found.out, json[1] + u'\n');

        found = cli.run({"find", "--database", database, "%"});
        // The percent sign is no wildcard: none of the rows contains one, so nothing is found.
        // That is exit status 1 with both outputs empty, apart from status 2 for a refused
        // command.
        QCOMPARE(found.exitCode, 1);
        QCOMPARE(found.out, QString());
        QCOMPARE(found.err, QString());
    }

    void findAndReportRefuseWhatTheyCannotDo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("find without text") << QStringList{"find"};
        QTest::newRow("find two texts") << QStringList{"find", "a", "b"};
        QTest::newRow("find in xml") << QStringList{"find", "--format", "xml", "a"};
        QTest::newRow("report by region") << QStringList{"report", "--by", "region"};
        QTest::newRow("report in xml") << QStringList{"report", "--format", "xml"};
        QTest::newRow("find without database") << QStringList{"find", "a"};
        QTest::newRow("report without database") << QStringList{"report"};
    }
    void findAndReportRefuseWhatTheyCannotDo() {
        QFETCH(QStringList, arguments);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const CliResult result = cli.run(arguments);
        // A refused command writes nothing to standard output, so a script that reads the rows
        // cannot take a message for data. The reason goes to standard error under the program's
        // name.
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QString());
        QVERIFY(result.err.startsWith(QStringLiteral("postsw-cli: ")));
    }

    void reportTotalsEachGroup_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        for (const QString& engine : TestSupport::CustomerDatabases::engines()) {
            // addRow formats its title like printf and needs a char pointer. This array keeps the
            // bytes alive for the three rows of the engine.
            const QByteArray name = engine.toLatin1();
            // Without options the report is text by program. The TAVIK group takes in R2, whose
            // program has a trailing blank: copies 1 + 2 = 3, fee 25.0000 + 10.1234 = 35.1234, and
            // 3.50 handling makes 38.6234.
            QTest::addRow("%s text", name.constData())
                << engine << QStringList{}
                << QStringLiteral(
                       "Program  Customers  Copies      Fee  Handling  Fee_plus_handling\n"
                       "OTHER            2       4   5.0001      1.00             6.0001\n"
                       "TAVIK            2       3  35.1234      3.50            38.6234\n"
                       "Total            4       7  40.1235      4.50            44.6235\n");
            // By country the same rows fall into other groups: USA is R2 and R3, with 10.1234 +
            // 5.0000 = 15.1234. The Total line must not change with the grouping.
            QTest::addRow("%s csv by country", name.constData())
                << engine << QStringList{"--by", "country", "--format", "csv"}
                << QStringLiteral(
                       "Country,Customers,Copies,Fee,Handling,Fee_plus_handling\r\n"
                       "France,2,4,25.0001,3.50,28.5001\r\n"
                       "USA,2,3,15.1234,1.00,16.1234\r\n"
                       "Total,4,7,40.1235,4.50,44.6235\r\n");
            // In JSON the counts are numbers but the amounts are strings, which keeps their four
            // or two decimals exactly as the text report shows them.
            QTest::addRow("%s json", name.constData())
                << engine << QStringList{"--format", "json", "--by", "program"}
                << QStringLiteral(
                       "{\"Program\":\"OTHER\",\"Customers\":2,\"Copies\":4,\"Fee\":\"5.0001\","
                       "\"Handling\":\"1.00\",\"Fee_plus_handling\":\"6.0001\"}\n"
                       "{\"Program\":\"TAVIK\",\"Customers\":2,\"Copies\":3,\"Fee\":\"35.1234\","
                       "\"Handling\":\"3.50\",\"Fee_plus_handling\":\"38.6234\"}\n"
                       "{\"Program\":\"Total\",\"Customers\":4,\"Copies\":7,\"Fee\":\"40.1235\","
                       "\"Handling\":\"4.50\",\"Fee_plus_handling\":\"44.6235\"}\n");
        }
    }
    void reportTotalsEachGroup() {
        QFETCH(QString, engine);
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const QString database = databases_.make(engine, cli.folder().databasePath(), Rows());
        QVERIFY(!database.isEmpty());
        const CliResult result = cli.run(QStringList{"report", "--database", database} + options);
        QCOMPARE(result.exitCode, 0);
        // Checked before the output, so that a warning or an engine's message shows up as the
        // cause and not as a difference in the totals.
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, expected);
    }
};

// The test needs no window, so it runs on a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestFindReport)
#include "tst_findreport.moc"
