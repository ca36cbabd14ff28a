// postsw-cli as a user runs it: a copy of the program in a folder of its own, with its database.
#include <QDir>
#include <QFile>
#include <QTest>

#include "support/cliprogram.h"

using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::WriteFile;

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void makesADatabaseButNeverOverwrites() {
        CliProgram cli;
        const QString db = cli.folder().databasePath();
        QCOMPARE(cli.run({"makedb", db}).exitCode, 0);
        QVERIFY(QFile::exists(db));
        const CliResult again = cli.run({"makedb", db});
        QCOMPARE(again.exitCode, 2);
        QVERIFY(again.err.contains(QStringLiteral("exists")));
    }

    void postsPrintsTheLogAndTheSummary() {
        CliProgram cli;
        cli.folder().makeDatabase();
        ProgramFolder notices;
        const QString good = WriteFile(notices.path(), "a.plx", Notice().bytes());
        Notice bad = Notice().withId("X");
        bad.handling = " n/a";
        const QString failing = WriteFile(notices.path(), "b.plx", bad.bytes());

        const CliResult first = cli.run({"post", notices.path()});
        QCOMPARE(first.exitCode, 1);
        QCOMPARE(first.out, "Parsed " + good + " ! ! !\n< < < ERROR PARSING " + failing.toUpper() +
                                " > > >\nProcessed 1 new customers : 1 total customers\n");
        QVERIFY(first.err.contains(failing + ": line 19"));

        QFile::remove(failing);
        const CliResult second = cli.run({"post", notices.path()});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.out, QStringLiteral("Processed 0 new customers : 1 total customers\n"));
        QVERIFY(!QFile::exists(cli.folder().path() + QStringLiteral("/cis2db.txt")));
    }

    void withoutDatabaseEveryNoticeFailsAndStderrSaysWhy() {
        CliProgram cli;
        ProgramFolder notices;
        WriteFile(notices.path(), "a.plx", Notice().bytes());
        const CliResult result = cli.run({"post", notices.path()});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(
            result.out.endsWith(QStringLiteral("Processed 0 new customers : 0 total customers\n")));
        QVERIFY(result.err.contains(QStringLiteral("tavik.mdb")));
        QVERIFY(!QFile::exists(cli.folder().databasePath()));
    }

    // Stdout keeps one line per notice and stderr one per failure, whatever the names hold.
    void aNameCannotFakeALine() {
        CliProgram cli;
        cli.folder().makeDatabase();
        ProgramFolder notices;
        WriteFile(notices.path(), TestSupport::kLineFakingName, Notice().bytes());
        Notice bad = Notice().withId("X");
        bad.handling = " n/a";
        WriteFile(notices.path(), "x\x1b[2J\r.plx", bad.bytes());

        const CliResult result = cli.run({"post", notices.path()});
        QCOMPARE(result.exitCode, 1);
        const QString folder = notices.path();
        QCOMPARE(
            result.out,
            "Parsed " + folder +
                "/evil.plx ! ! !\\nParsed nl\u2215FAKE.plx ! ! !\\rProcessed 99 new customers : "
                "99 total customers\\e[2J\\u2028\uFDD0z.plx ! ! !\n"
                "< < < ERROR PARSING " +
                folder.toUpper() +
                "/X\\e[2J\\r.PLX > > >\n"
                "Processed 1 new customers : 1 total customers\n");
        QCOMPARE(result.err.count(u'\n'), 1);
        QVERIFY2(result.err.startsWith(folder + "/x\\e[2J\\r.plx: line 19"),
                 qPrintable(result.err));
        for (const QChar c : result.out + result.err) {
            QVERIFY2(c == u'\n' || (c.category() != QChar::Other_Control &&
                                    c != QChar::LineSeparator && c != QChar::ParagraphSeparator),
                     qPrintable(QString::number(c.unicode(), 16)));
        }
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("unknown command") << QStringList{"list", "x"};
        QTest::newRow("folder missing") << QStringList{"post", "/no/such/folder"};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        CliProgram cli;
        const CliResult result = cli.run(args);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(!result.err.isEmpty());
        QVERIFY(result.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
