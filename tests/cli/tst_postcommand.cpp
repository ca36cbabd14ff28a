// postsw-cli post as a script runs it: the dry run against the run that follows it, the counts
// by outcome on stderr, and the JSON Lines read back by a JSON parser.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "support/cliprogram.h"

using TestSupport::CliProgram;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::WriteFile;

namespace {

// What a run printed, as bytes: the JSON must be valid UTF-8 as it stands.
struct Printed {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Printed Run(const CliProgram& cli, const QStringList& args) {
    QProcess process;
    if (!cli.start(process, args) || !process.waitForFinished(120000)) {
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The table as the sqlite3 shell dumps it, schema and rows.
QByteArray Dump(const QString& database) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database, QStringLiteral(".dump")});
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
        return "<sqlite3 failed: " + shell.readAllStandardError() + '>';
    }
    return shell.readAllStandardOutput();
}

// Every file under `folder` with a digest of its bytes.
QStringList Contents(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << path + u' ' +
                     QString::fromLatin1(QCryptographicHash::hash(TestSupport::ReadFile(path),
                                                                  QCryptographicHash::Sha256)
                                             .toHex());
    }
    files.sort();
    return files;
}

const QString kEscapeName = QStringLiteral("j\nParsed fake ! ! !\x1b]0;owned\x07.plx");

// A folder with every outcome: two new notices, one posted before, one whose key comes twice,
// one that fails, a file without the notice header, an empty one, and names that hold a line
// feed with escape sequences and bytes that are not UTF-8.
struct Fixture {
    CliProgram cli;
    ProgramFolder notices;

    [[nodiscard]] bool make() {
        if (!cli.isReady() || !notices.isValid() || !cli.folder().makeDatabase()) {
            return false;
        }
        if (WriteFile(notices.path(), "a.plx", Notice().withId("A").bytes()).isEmpty() ||
            Run(cli, {"post", notices.path()}).exitCode != 0) {
            return false;
        }
        Notice bad = Notice().withId("C");
        bad.fee = " free";
        Notice escaped = Notice().withId("J");
        escaped.name = " Ann\x1b[2J";
        const QList<std::pair<QString, QByteArray>> files = {
            {"b.plx", Notice().withId("B").bytes()},  {"c.plx", bad.bytes()},
            {"d.plx", "Subject: no notice here\r\n"}, {"e.plx", QByteArray()},
            {"f.plx", Notice().withId("B").bytes()},  {kEscapeName, escaped.bytes()},
        };
        for (const auto& [name, bytes] : files) {
            if (WriteFile(notices.path(), name, bytes).isEmpty()) {
                return false;
            }
        }
        return undecodable.write(Notice().withId("K").bytes());
    }

    TestSupport::ByteNamedFile undecodable{notices.path(), "k\xff\xfe.plx"};
};

QString CountsLine(const QByteArray& err) {
    const QList<QByteArray> lines = err.trimmed().split('\n');
    return QString::fromUtf8(lines.back());
}

}  // namespace

class TestPostCommand : public QObject {
    Q_OBJECT

private slots:
    // The dry run leaves the table, the folder and the program's folder as they were, and
    // prints what the run that follows prints, but for its summary lines.
    void dryRunPredictsTheRun_data() {
        QTest::addColumn<QStringList>("format");
        QTest::newRow("text") << QStringList();
        QTest::newRow("json") << QStringList{"--json"};
    }
    void dryRunPredictsTheRun() {
        QFETCH(QStringList, format);
        Fixture fixture;
        QVERIFY(fixture.make());
        const CliProgram& cli = fixture.cli;
        const QString database = cli.folder().databasePath();
        const QByteArray dumpBefore = Dump(database);
        QVERIFY2(dumpBefore.contains("INSERT INTO Customer"), dumpBefore.constData());
        const QByteArray fileBefore = TestSupport::ReadFile(database);
        const QStringList programBefore = Contents(cli.folder().path());
        const QStringList noticesBefore = Contents(fixture.notices.path());

        const Printed dry = Run(
            cli, QStringList{"post", "--dry-run"} + format + QStringList{fixture.notices.path()});

        QCOMPARE(Dump(database), dumpBefore);
        QCOMPARE(TestSupport::ReadFile(database), fileBefore);
        QCOMPARE(Contents(cli.folder().path()), programBefore);
        QCOMPARE(Contents(fixture.notices.path()), noticesBefore);

        const Printed real =
            Run(cli, QStringList{"post"} + format + QStringList{fixture.notices.path()});
        QCOMPARE(dry.exitCode, 1);
        QCOMPARE(real.exitCode, dry.exitCode);
        QByteArray predicted = dry.out;
        if (format.isEmpty()) {
            predicted.replace("Dry run: 2 new customers : 3 total customers",
                              "Processed 2 new customers : 3 total customers");
        } else {
            predicted.replace("\"outcome\":\"would_save\"", "\"outcome\":\"saved\"")
                .replace("\"dry_run\":true", "\"dry_run\":false")
                .replace("\"would_save\":2", "\"saved\":2");
        }
        QCOMPARE(real.out, predicted);
        QCOMPARE(dry.err, QByteArray(real.err).replace("2 saved", "2 would be saved"));
        QVERIFY(real.out != dry.out);
        QVERIFY(Dump(database) != dumpBefore);
    }

    // The last line on stderr counts every listed file once, by outcome.
    void countsAddUpToTheListing() {
        Fixture fixture;
        QVERIFY(fixture.make());
        const Printed run = Run(fixture.cli, {"post", fixture.notices.path()});
        const QString counts = CountsLine(run.err);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d+) files: (\\d+) saved, (\\d+) duplicate, "
                                              "(\\d+) failed, (\\d+) not a notice$"))
                .match(counts);
        QVERIFY2(match.hasMatch(), qPrintable(counts));
        QList<int> numbers;
        for (int i = 1; i <= 5; ++i) {
            numbers << match.captured(i).toInt();
        }
        // Listed: a to f, j and k. Saved: b and j. Duplicates: a and f. Failed: c and k.
        QCOMPARE(numbers, (QList<int>{8, 2, 2, 2, 2}));
        QCOMPARE(numbers[1] + numbers[2] + numbers[3] + numbers[4], numbers[0]);
    }

    // Every line is a JSON object, one per listed file in listing order, then the summary; the
    // names come back exactly, and the bytes that were not UTF-8 as U+FFFD, escaped.
    void jsonLinesParseBack() {
        Fixture fixture;
        QVERIFY(fixture.make());
        const QString folder = fixture.notices.path();
        const Printed run = Run(fixture.cli, {"post", folder, "--json"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(QString::fromUtf8(run.out).toUtf8() == run.out);  // valid UTF-8 throughout
        for (const char c : run.out) {
            QVERIFY2(c == '\n' || uchar(c) >= 0x20, qPrintable(QString::number(uchar(c))));
        }
        QVERIFY(run.out.contains("k\\ufffd\\ufffd.plx"));
        QVERIFY(run.out.endsWith('\n'));

        QList<QJsonObject> objects;
        for (const QByteArray& line : run.out.chopped(1).split('\n')) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
                     qPrintable(error.errorString() + u' ' + QString::fromUtf8(line)));
            objects << document.object();
        }
        QCOMPARE(objects.size(), 9);
        struct Expected {
            QString name;
            QString outcome;
            QString registrationId;  // empty: the notice was not read
        };
        const QList<Expected> expected = {
            {"a.plx", "duplicate", "  A"},        {"b.plx", "saved", "  B"},
            {"c.plx", "failed", QString()},       {"d.plx", "not_a_notice", QString()},
            {"e.plx", "not_a_notice", QString()}, {"f.plx", "duplicate", "  B"},
            {kEscapeName, "saved", "  J"},        {"k\uFFFD\uFFFD.plx", "failed", QString()},
        };
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QJsonObject& object = objects[i];
            QCOMPARE(object.value("path").toString(), folder + u'/' + expected[i].name);
            QCOMPARE(object.value("outcome").toString(), expected[i].outcome);
            QCOMPARE(object.contains("reason"), expected[i].outcome == "failed");
            QCOMPARE(object.value("Registration_ID").toString(), expected[i].registrationId);
            const QStringList keyFields{"Registration_ID", "Compuserve_ID", "Program", "Name"};
            for (const QString& field : keyFields) {
                QCOMPARE(object.contains(field), !expected[i].registrationId.isEmpty());
            }
        }
        QCOMPARE(objects[6].value("Name").toString(), QStringLiteral(" Ann\x1b[2J"));
        QCOMPARE(objects[6].value("Program").toString(), QStringLiteral("  TAVIK"));
        QCOMPARE(objects[6].value("Compuserve_ID").toString(), QStringLiteral("  71234,567"));
        QVERIFY2(objects[2].value("reason").toString().contains("line 18 (Fee)"),
                 qPrintable(objects[2].value("reason").toString()));
        QVERIFY(objects[7].value("reason").toString().contains("not valid UTF-8"));
        // The reasons go to stderr as well.
        QVERIFY(run.err.contains("c.plx: line 18 (Fee)"));
        QVERIFY(run.err.contains("not valid UTF-8"));

        const QJsonObject summary = objects.back().value("summary").toObject();
        QCOMPARE(summary.value("dry_run").toBool(true), false);
        QCOMPARE(summary.value("stopped").toBool(true), false);
        QCOMPARE(summary.value("listed").toInt(), 8);
        QCOMPARE(summary.value("saved").toInt(), 2);
        QCOMPARE(summary.value("duplicate").toInt(), 2);
        QCOMPARE(summary.value("failed").toInt(), 2);
        QCOMPARE(summary.value("not_a_notice").toInt(), 2);
        QCOMPARE(summary.value("new").toInt(), 2);
        QCOMPARE(summary.value("total").toInt(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPostCommand)
#include "tst_postcommand.moc"
