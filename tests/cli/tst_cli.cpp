// postsw-cli as a user runs it: a copy of the program in a folder of its own, with its database.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "support/cliprogram.h"

using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::WriteFile;

// Each test, and each row of a test with data, makes its own CliProgram, so no database carries
// over from one to the next. A failed QVERIFY leaves the test function at once, which is why
// isReady() is checked before the program is run. The exit codes expected are 0 for success, 1
// when a notice failed to post, and 2 when the command was refused or could not start its work.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void makesADatabaseButNeverOverwrites() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        const QString db = cli.folder().databasePath();
        QCOMPARE(cli.run({"makedb", db}).exitCode, 0);
        QVERIFY(QFile::exists(db));
        // The same location again: the first call has left a file there, so this one must refuse
        // with code 2 and say why.
        const CliResult again = cli.run({"makedb", db});
        QCOMPARE(again.exitCode, 2);
        QVERIFY(again.err.contains(QStringLiteral("exists")));
    }

    // Runs twice over one folder: first with a good and a bad notice, then with the good one
    // alone, which the database already holds.
    void postsPrintsTheLogAndTheSummary() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        const QString good = WriteFile(notices.path(), "a.plx", Notice().bytes());
        // An id of its own keeps this notice from passing as a duplicate of the good one, so that
        // its handling, which is not a number, is what makes it fail.
        Notice bad = Notice().withId("X");
        bad.handling = " n/a";
        const QString failing = WriteFile(notices.path(), "b.plx", bad.bytes());

        const CliResult first = cli.run({"post", notices.path()});
        QCOMPARE(first.exitCode, 1);
        // Stdout is compared whole, which also fixes the order: a.plx before b.plx, then the
        // summary. The error line has the path in capitals, and the failed notice counts neither
        // as new nor in the total.
        QCOMPARE(first.out, "Parsed " + good + " ! ! !\n< < < ERROR PARSING " + failing.toUpper() +
                                " > > >\nProcessed 1 new customers : 1 total customers\n");
        // Stderr has the path in its own case, with the line of the notice at which reading
        // failed.
        QVERIFY(first.err.contains(failing + ": line 19"));

        QFile::remove(failing);
        const CliResult second = cli.run({"post", notices.path()});
        QCOMPARE(second.exitCode, 0);
        // The good notice is now a duplicate: it gets no "Parsed" line, adds nothing to the total
        // of 1, and is no failure, so the code is 0.
        QCOMPARE(second.out, QStringLiteral("Processed 0 new customers : 1 total customers\n"));
        // Neither run may leave a file of this name beside the program.
        QVERIFY(!QFile::exists(cli.folder().path() + QStringLiteral("/cis2db.txt")));
    }

    // The database is deliberately not made here. The run still goes through the folder and prints
    // its summary, but with exit code 1.
    void withoutDatabaseEveryNoticeFailsAndStderrSaysWhy() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        ProgramFolder notices;
        WriteFile(notices.path(), "a.plx", Notice().bytes());
        const CliResult result = cli.run({"post", notices.path()});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(
            result.out.endsWith(QStringLiteral("Processed 0 new customers : 0 total customers\n")));
        QVERIFY(result.err.contains(QStringLiteral("tavik.mdb")));
        // Posting must not make the missing database as a side effect; that is left to makedb.
        QVERIFY(!QFile::exists(cli.folder().databasePath()));
    }

    // Stdout keeps one line per notice and stderr one per failure, whatever the names hold.
    void aNameCannotFakeALine() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        ProgramFolder notices;
        WriteFile(notices.path(), TestSupport::kLineFakingName, Notice().bytes());
        Notice bad = Notice().withId("X");
        bad.handling = " n/a";
        // The name holds an escape sequence that clears a terminal's screen and a carriage return,
        // which would move the cursor back over the line.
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
        // One line for the failed notice and one for the counts; a third line feed would mean that
        // a name had broken its line.
        QCOMPARE(result.err.count(u'\n'), 2);
        QVERIFY(result.err.endsWith(
            QStringLiteral("2 files: 1 saved, 0 duplicate, 1 failed, 0 not a notice\n")));
        QVERIFY2(result.err.startsWith(folder + "/x\\e[2J\\r.plx: line 19"),
                 qPrintable(result.err));
        // The line feed is the one control character let through. The line and paragraph
        // separators are named apart because Unicode does not class them as control characters,
        // though they too can break a line.
        for (const QChar c : result.out + result.err) {
            QVERIFY2(c == u'\n' || (c.category() != QChar::Other_Control &&
                                    c != QChar::LineSeparator && c != QChar::ParagraphSeparator),
                     qPrintable(QString::number(c.unicode(), 16)));
        }
    }

    // A line with the reason, then the usage of the command that was used wrongly; a folder
    // that is not there is no misuse, and gets no usage.
    void usageErrors_data() {
        // The reason is looked for within the first line of stderr, and the usage is how the
        // second line must begin. An empty usage means that there must be no second line.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("usage");
        const QString top = QStringLiteral("Usage: postsw-cli [options] COMMAND");
        const QString post = QStringLiteral("Usage: postsw-cli post [options] SOURCE");
        QTest::newRow("no arguments") << QStringList() << "no command given" << top;
        QTest::newRow("unknown command")
            << QStringList{"list", "x"} << "unknown command list" << top;
        QTest::newRow("folder missing")
            << QStringList{"post", "/no/such/folder"}
            << "cannot list the folder /no/such/folder: No such file or directory" << QString();
        QTest::newRow("unknown option")
            << QStringList{"makedb", "--force", "x.mdb"} << "Unknown option 'force'"
            << "Usage: postsw-cli makedb [options] [LOCATION]";
        QTest::newRow("too few") << QStringList{"copy", "a.mdb"} << "copy needs FROM TO"
                                 << "Usage: postsw-cli copy [options] FROM TO";
        QTest::newRow("too many") << QStringList{"post", "a", "b"} << "too many arguments" << post;
        // Here the option has no value after it at all; the next row gives it an empty one, which
        // gets past the parsing of options and needs a check of its own.
        QTest::newRow("database without location")
            << QStringList{"post", "x", "--database"} << "Missing value after '--database'" << post;
        QTest::newRow("database empty")
            << QStringList{"--database", "", "post", "x"} << "--database needs a location" << top;
        // makedb takes its location as an argument, so a database named by the option as well is
        // refused rather than one of the two being picked.
        QTest::newRow("database before makedb")
            << QStringList{"--database", "a.mdb", "makedb", "b.mdb"} << "not --database"
            << "Usage: postsw-cli makedb [options] [LOCATION]";
        QTest::newRow("unknown format")
            << QStringList{"export", "--format", "xml"} << "unknown format xml"
            << "Usage: postsw-cli export [options]";
        QTest::newRow("byte-order mark on JSON")
            << QStringList{"export", "--format", "json", "--bom"} << "--bom is for --format csv"
            << "Usage: postsw-cli export [options]";
        const QString watch = QStringLiteral("Usage: postsw-cli watch [options] SOURCE");
        QTest::newRow("quiet and progress") << QStringList{"post", "x", "--quiet", "--progress"}
                                            << "--quiet and --progress exclude each other" << post;
        // Zero is the nearest value outside the allowed range; the row after it tries a word in
        // place of a number.
        QTest::newRow("settle zero") << QStringList{"watch", "x", "--settle", "0"}
                                     << "--settle needs a whole number above 0" << watch;
        QTest::newRow("rescan not a number") << QStringList{"watch", "--rescan", "soon", "x"}
                                             << "--rescan needs a whole number above 0" << watch;
        QTest::newRow("watch folder missing")
            << QStringList{"watch", "/no/such/folder"}
            << "cannot list the folder /no/such/folder: No such file or directory" << QString();
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QFETCH(QString, usage);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const CliResult result = cli.run(args);
        QCOMPARE(result.exitCode, 2);
        const QStringList lines = result.err.split(u'\n');
        QVERIFY2(lines[0].startsWith("postsw-cli: ") && lines[0].contains(reason),
                 qPrintable(result.err));
        // Stderr ends with a line feed, so splitting a single line gives two parts, the second one
        // empty.
        if (usage.isEmpty()) {
            QCOMPARE(lines.size(), 2);
        } else {
            // value(1) gives an empty string when there is no second line, so the check fails with
            // a message instead of reading past the list.
            QVERIFY2(lines.value(1).startsWith(usage), qPrintable(result.err));
        }
        QVERIFY(result.out.isEmpty());
        // The row with the unknown option names x.mdb as the database to make; a refused command
        // must not have made it.
        QVERIFY(!QFileInfo::exists(cli.folder().path() + QStringLiteral("/x.mdb")));
    }

    // An argument that starts with a dash is never taken for a name: --help is help wherever
    // it stands.
    void helpAndVersion_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: postsw-cli [options] COMMAND";
        QTest::newRow("-h") << QStringList{"-h"} << "Usage: postsw-cli [options] COMMAND";
        QTest::newRow("post --help")
            << QStringList{"post", "--help"} << "Usage: postsw-cli post [options] SOURCE";
        QTest::newRow("makedb --help")
            << QStringList{"makedb", "--help"} << "Usage: postsw-cli makedb [options] [LOCATION]";
        QTest::newRow("copy -h") << QStringList{"copy", "-h"}
                                 << "Usage: postsw-cli copy [options] FROM TO";
        QTest::newRow("export --help")
            << QStringList{"export", "--help"} << "Usage: postsw-cli export [options]";
        QTest::newRow("watch --help")
            << QStringList{"watch", "--help"} << "Usage: postsw-cli watch [options] SOURCE";
        // The version has no usage text, so this row puts the expected version line in that
        // column.
        QTest::newRow("--version") << QStringList{"--version"} << "postsw-cli 1.0\n";
    }
    void helpAndVersion() {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const CliResult result = cli.run(args);
        QCOMPARE(result.exitCode, 0);
        // Only the start is compared, so the help texts can grow without a change here.
        QVERIFY2(result.out.startsWith(usage), qPrintable(result.out));
        QVERIFY(result.err.isEmpty());
        // The program must still be alone in its folder: asking for help or the version makes no
        // database and no other file.
        QCOMPARE(QDir(cli.folder().path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{"postsw-cli"});
    }

    // Options may stand before or after the subcommand's arguments.
    void optionsAnywhere_data() {
        QTest::addColumn<bool>("before");
        QTest::newRow("before the folder") << true;
        QTest::newRow("after the folder") << false;
    }
    void optionsAnywhere() {
        QFETCH(bool, before);
        CliProgram cli;
        QVERIFY(cli.isReady());
        ProgramFolder elsewhere;
        QVERIFY(elsewhere.makeDatabase());
        ProgramFolder notices;
        WriteFile(notices.path(), "a.plx", Notice().bytes());
        // The database lies in another folder and the program's own folder has none, so the run
        // can succeed only if --database is heeded in both positions.
        const QStringList options{"--database", elsewhere.databasePath(), "--dry-run"};
        const CliResult result =
            cli.run(before ? QStringList{"post"} + options + QStringList{notices.path()}
                           : QStringList{"post", notices.path()} + options);
        QCOMPARE(result.exitCode, 0);
        // A dry run counts as if it had saved: the new database holds no customers, and the one
        // notice makes 1 new and 1 in total.
        QVERIFY2(result.out.endsWith("Dry run: 1 new customers : 1 total customers\n"),
                 qPrintable(result.out + result.err));
    }
};

// The tests need no window, so this main makes an application without a GUI and they can run where
// there is no display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
