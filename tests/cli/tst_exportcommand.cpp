// postsw-cli export as a mailing or a spreadsheet reads it: CSV read back by Python's csv
// module, JSON Lines by a JSON parser, in the order of posting, from both engines; the file
// written whole; a store that cannot be opened; an empty table; 100,000 rows.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <limits>
#include <map>
#include <memory>

#include "customer/customerstore.h"
#include "store/storefactory.h"
#include "support/cliprogram.h"
#include "support/customerdatabases.h"
#include "support/storerows.h"

using namespace Customer;
using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::kSqlite;
using TestSupport::ReadFile;

namespace {

const QStringList kHeader{"Name",     "Compuserve_ID", "Company_name",    "Address1",
                          "Address2", "Address3",      "Country",         "Phone",
                          "Region",   "Program",       "Registration_ID", "Number_copies",
                          "Fee",      "Handling"};

void Set(CustomerRow& row, const char* field, FieldValue value) {
    row[size_t(FieldIndex(QLatin1StringView(field)))] = std::move(value);
}

CustomerRow Row(const QString& registrationId) {
    CustomerRow row = EmptyCustomerRow();
    Set(row, "Name", QStringLiteral("Ann Lee"));
    Set(row, "Registration_ID", registrationId);
    Set(row, "Program", QStringLiteral("TAVIK"));
    Set(row, "Number_copies", qint16(1));
    Set(row, "Fee", Currency{250000});
    Set(row, "Handling", Currency{35000});
    return row;
}

// Rows that try the CSV rules: quotes, commas and line breaks inside values, every start that a
// spreadsheet takes for a formula, with or without spaces before it, amounts of every width. Posted
// in this order, which is not the order of their keys.
std::vector<CustomerRow> CraftedRows() {
    CustomerRow quoting = Row(QStringLiteral("R9"));
    Set(quoting, "Name", QStringLiteral("Ann \"Nan\" O'Hara, Jr."));
    Set(quoting, "Company_name", QStringLiteral("line one\nline two"));
    Set(quoting, "Address1", QStringLiteral("cr lf\r\nafter"));
    Set(quoting, "Address2", QStringLiteral("a lone\rcarriage return"));
    Set(quoting, "Address3", QStringLiteral("tab\tinside, \"quoted\""));
    Set(quoting, "Country", QStringLiteral("Ünïcödé 東京 😀"));
    Set(quoting, "Fee", Currency{1234});
    Set(quoting, "Handling", Currency{-1});

    CustomerRow formulas = Row(QStringLiteral("R1"));
    Set(formulas, "Name", QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"));
    Set(formulas, "Compuserve_ID", QStringLiteral("+1"));
    Set(formulas, "Company_name", QStringLiteral("-2+3"));
    Set(formulas, "Address1", QStringLiteral("@SUM(A1:A9)"));
    Set(formulas, "Address2", QStringLiteral("\tTab first"));
    Set(formulas, "Address3", QStringLiteral("\rCR first"));
    Set(formulas, "Country", QStringLiteral(" =blank first"));
    Set(formulas, "Phone", QStringLiteral("555=1234"));
    Set(formulas, "Number_copies", qint16(-32768));
    Set(formulas, "Fee", Currency{0});
    Set(formulas, "Handling", Currency{10});

    CustomerRow extremes = Row(QStringLiteral("R5"));
    Set(extremes, "Name", QString());
    Set(extremes, "Address1", QStringLiteral("   "));
    Set(extremes, "Address2", QStringLiteral("   +1 555 1234"));
    Set(extremes, "Number_copies", qint16(32767));
    Set(extremes, "Fee", Currency{std::numeric_limits<qint64>::max()});
    Set(extremes, "Handling", Currency{std::numeric_limits<qint64>::min()});
    return {quoting, formulas, extremes};
}

// The crafted rows as their CSV cells read back, the single quote before a formula included.
QList<QStringList> CraftedCsvCells() {
    return {
        {"Ann \"Nan\" O'Hara, Jr.", "", "line one\nline two", "cr lf\r\nafter",
         "a lone\rcarriage return", "tab\tinside, \"quoted\"", "Ünïcödé 東京 😀", "", "", "TAVIK",
         "R9", "1", "0.1234", "-0.0001"},
        {"'=HYPERLINK(\"http://x\",\"y\")", "'+1", "'-2+3", "'@SUM(A1:A9)", "'\tTab first",
         "'\rCR first", "' =blank first", "555=1234", "", "TAVIK", "R1", "-32768", "0.00", "0.001"},
        {"", "", "", "   ", "'   +1 555 1234", "", "", "", "", "TAVIK", "R5", "32767",
         "922337203685477.5807", "-922337203685477.5808"},
    };
}

// The CSV file as Python's csv module reads it in `encoding`: a list of rows of cells, or nothing
// when Python fails or the reader does.
std::optional<QList<QStringList>> ReadCsvWithPython(const QString& path,
                                                    const QString& encoding = "utf-8") {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path, encoding});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning("python3: %s", python.readAllStandardError().constData());
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput());
    QList<QStringList> rows;
    for (const QJsonValue& row : document.array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            cells << cell.toString();
        }
        rows << cells;
    }
    return rows;
}

// Every line of JSON Lines parsed; nothing when a line is not one JSON object.
std::optional<QList<QJsonObject>> ParseJsonLines(const QByteArray& text) {
    QList<QJsonObject> objects;
    if (text.isEmpty()) {
        return objects;
    }
    if (!text.endsWith('\n')) {
        return std::nullopt;
    }
    for (const QByteArray& line : text.chopped(1).split('\n')) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("not a JSON object: %s", line.constData());
            return std::nullopt;
        }
        objects << document.object();
    }
    return objects;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class TestExportCommand : public QObject {
    Q_OBJECT

    TestSupport::CustomerDatabases databases_;

    // A new customer database of `engine` that holds `rows`; empty when it cannot be made.
    QString newDatabase(const QString& engine, const CliProgram& cli,
                        const std::vector<CustomerRow>& rows) {
        return databases_.make(engine, cli.folder().databasePath(), rows);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(databases_.start(&error), qPrintable(error));
    }

    // RFC 4180 as a real CSV reader takes it, the formula rule included; the file holds what
    // stdout gets, and nothing else is left in its folder.
    void csvReadsBackInPython_data() { TestSupport::CustomerDatabases::addEngineRows(); }
    void csvReadsBackInPython() {
        QFETCH(QString, engine);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const QString database = newDatabase(engine, cli, CraftedRows());
        QVERIFY(!database.isEmpty());
        const QString output = cli.folder().path() + QStringLiteral("/out/customers.csv");
        QVERIFY(QDir().mkpath(QFileInfo(output).path()));

        const CliResult toFile = cli.run({"export", "--output", output, "--database", database});
        QCOMPARE(toFile.exitCode, 0);
        QVERIFY2(toFile.err.isEmpty(), qPrintable(toFile.err));
        QCOMPARE(FilesIn(QFileInfo(output).path()), QStringList{"customers.csv"});
        const QByteArray bytes = ReadFile(output);
        QVERIFY(bytes.startsWith("Name,Compuserve_ID,Company_name,"));  // no byte-order mark
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count("\r\n"), 5);  // three lines, one break in a value and the header
        const std::optional<QList<QStringList>> rows = ReadCsvWithPython(output);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 4);
        QCOMPARE(rows->front(), kHeader);
        QCOMPARE(rows->mid(1), CraftedCsvCells());

        const CliResult toStdout = cli.run({"--database", database, "export"});
        QCOMPARE(toStdout.exitCode, 0);
        QCOMPARE(toStdout.out.toUtf8(), bytes);
    }

    // One object per row with the 14 names as keys, the amounts as exact decimal strings.
    void jsonLinesParseBack_data() { TestSupport::CustomerDatabases::addEngineRows(); }
    void jsonLinesParseBack() {
        QFETCH(QString, engine);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const QString database = newDatabase(engine, cli, CraftedRows());
        QVERIFY(!database.isEmpty());
        const QString output = cli.folder().path() + QStringLiteral("/customers.jsonl");
        const CliResult result =
            cli.run({"export", "--database", database, "--format", "json", "--output", output});
        QCOMPARE(result.exitCode, 0);
        const QByteArray bytes = ReadFile(output);
        for (const char c : bytes) {
            QVERIFY2(c == '\n' || uchar(c) >= 0x20, qPrintable(QString::number(uchar(c))));
        }
        const std::optional<QList<QJsonObject>> objects = ParseJsonLines(bytes);
        QVERIFY(objects);
        QCOMPARE(objects->size(), 3);
        const std::vector<CustomerRow> rows = CraftedRows();
        const QList<QStringList> cells = CraftedCsvCells();
        for (qsizetype r = 0; r < objects->size(); ++r) {
            const QJsonObject& object = (*objects)[r];
            QCOMPARE(object.keys().size(), kHeader.size());
            for (size_t i = 0; i < kCustomerFields.size(); ++i) {
                const QJsonValue value = object.value(kHeader[qsizetype(i)]);
                const FieldValue& stored = rows[size_t(r)][i];
                if (const auto* text = std::get_if<QString>(&stored)) {
                    QCOMPARE(value.toString(), *text);
                } else if (const auto* copies = std::get_if<qint16>(&stored)) {
                    QVERIFY(value.isDouble());
                    QCOMPARE(value.toInt(), int(*copies));
                } else {
                    QVERIFY(value.isString());
                    QCOMPARE(value.toString(), cells[r][qsizetype(i)]);
                }
            }
        }
        QVERIFY(bytes.startsWith("{\"Name\":\"Ann \\\"Nan\\\" O'Hara, Jr.\",\"Compuserve_ID\""));
    }

    // The header row alone for CSV, nothing for JSON Lines.
    void emptyTable_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("csv") << "csv" << kHeader.join(u',') + QStringLiteral("\r\n");
        QTest::newRow("json") << "json" << QString();
    }
    void emptyTable() {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(!newDatabase(kSqlite, cli, {}).isEmpty());
        const CliResult result = cli.run({"export", "--format", format});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
        QVERIFY(result.err.isEmpty());
    }

    // A clear message and exit 2, and a file that --output names is left as it was.
    void storeThatCannotBeOpened_data() {
        QTest::addColumn<QString>("content");  // of the database file; none: no file
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QString() << "no database file";
        QTest::newRow("not a database") << "just text"
                                        << "not a customer database";
    }
    void storeThatCannotBeOpened() {
        QFETCH(QString, content);
        QFETCH(QString, message);
        CliProgram cli;
        QVERIFY(cli.isReady());
        const QString database = cli.folder().databasePath();
        if (!content.isNull()) {
            TestSupport::WriteFile(cli.folder().path(), QFileInfo(database).fileName(),
                                   content.toUtf8());
        }
        const QString output =
            TestSupport::WriteFile(cli.folder().path(), "kept.csv", "an earlier export\r\n");
        const QStringList before = FilesIn(cli.folder().path());
        for (const QStringList& args :
             {QStringList{"export"}, QStringList{"export", "--output", output}}) {
            const CliResult result = cli.run(args);
            QCOMPARE(result.exitCode, 2);
            QVERIFY(result.out.isEmpty());
            QVERIFY2(result.err.startsWith("postsw-cli: ") && result.err.contains(message),
                     qPrintable(result.err));
            QCOMPARE(result.err.count(u'\n'), 1);
        }
        QCOMPARE(ReadFile(output), QByteArray("an earlier export\r\n"));
        QCOMPARE(FilesIn(cli.folder().path()), before);
    }

    // --bom starts the CSV with UTF-8's byte-order mark, for the spreadsheets that need one to
    // see UTF-8, and a CSV reader that expects one reads the same rows.
    void byteOrderMark() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(!newDatabase(kSqlite, cli, CraftedRows()).isEmpty());
        const QString plain = cli.folder().path() + QStringLiteral("/plain.csv");
        const QString marked = cli.folder().path() + QStringLiteral("/marked.csv");
        QCOMPARE(cli.run({"export", "--output", plain}).exitCode, 0);
        QCOMPARE(cli.run({"export", "--bom", "--output", marked}).exitCode, 0);
        QCOMPARE(ReadFile(marked), "\xEF\xBB\xBF" + ReadFile(plain));
        const std::optional<QList<QStringList>> rows = ReadCsvWithPython(marked, "utf-8-sig");
        QVERIFY(rows);
        QCOMPARE(rows->front(), kHeader);
        QCOMPARE(rows->mid(1), CraftedCsvCells());
    }

    // A file that is there is replaced when --output names it, with the whole export.
    void outputReplacesTheFileWhole() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(!newDatabase(kSqlite, cli, {Row(QStringLiteral("R1"))}).isEmpty());
        const QString output =
            TestSupport::WriteFile(cli.folder().path(), "customers.csv", QByteArray(100000, 'x'));
        const QStringList before = FilesIn(cli.folder().path());
        QCOMPARE(cli.run({"export", "--output", output}).exitCode, 0);
        QCOMPARE(ReadFile(output),
                 kHeader.join(u',').toUtf8() + "\r\nAnn Lee,,,,,,,,,TAVIK,R1,1,25.00,3.50\r\n");
        QCOMPARE(FilesIn(cli.folder().path()), before);
    }

    // 100,000 rows, posted in the reverse of their keys' order, come out every one in the order
    // of posting, in both formats.
    void hundredThousandRows() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        const QString database = newDatabase(kSqlite, cli, {});
        QVERIFY(!database.isEmpty());
        constexpr int kRows = 100000;
        QVERIFY(TestSupport::InsertNumberedRows(database, kRows));

        const QString csv = cli.folder().path() + QStringLiteral("/all.csv");
        QCOMPARE(cli.run({"export", "--output", csv}).exitCode, 0);
        const QList<QByteArray> lines = ReadFile(csv).split('\n');
        QCOMPARE(lines.size(), kRows + 2);  // the header and a last empty piece
        for (int i = 1; i <= kRows; ++i) {
            const QByteArray expected = "\"N, " + QByteArray::number(i) + "\",,,,,,,,,,R" +
                                        QByteArray::number(kRows - i).rightJustified(6, '0') + ',' +
                                        QByteArray::number(i % 100) + ',' + QByteArray::number(i) +
                                        ".1234,0." +
                                        QByteArray::number(i % 100).rightJustified(2, '0') + '\r';
            if (lines[i] != expected) {
                QCOMPARE(lines[i], expected);
            }
        }

        const QString json = cli.folder().path() + QStringLiteral("/all.jsonl");
        QCOMPARE(cli.run({"export", "--output", json, "--format", "json"}).exitCode, 0);
        const std::optional<QList<QJsonObject>> objects = ParseJsonLines(ReadFile(json));
        QVERIFY(objects);
        QCOMPARE(objects->size(), kRows);
        for (int i = 1; i <= kRows; ++i) {
            const QJsonObject& object = (*objects)[i - 1];
            const QString id = QStringLiteral("R%1").arg(kRows - i, 6, 10, QLatin1Char('0'));
            if (object.value("Registration_ID").toString() != id ||
                object.value("Number_copies").toInt() != i % 100) {
                QCOMPARE(object.value("Registration_ID").toString(), id);
                QCOMPARE(object.value("Number_copies").toInt(), i % 100);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
