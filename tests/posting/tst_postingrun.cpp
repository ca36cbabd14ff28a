// The posting run over a folder: which files it takes, in which order, the counts, the log and
// what a failed commit does to it.
#include <QDir>
#include <QFile>
#include <QTest>

#include "posting/customerstore.h"
#include "posting/postingrun.h"
#include "posting/sqlitecustomerstore.h"
#include "support/programfolder.h"
#include "support/recordinglog.h"

using namespace Posting;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::RecordingLog;
using TestSupport::WriteFile;

namespace {

// Passes everything to a real store but refuses every commit, as a full disk would.
class CommitRefusingStore final : public CustomerStore {
public:
    explicit CommitRefusingStore(CustomerStore& real) : real_(real) {}
    void addRow() override { real_.addRow(); }
    StoreStatus setField(QAnyStringView name, const FieldValue& value) override {
        return real_.setField(name, value);
    }
    StoreStatus saveRow() override { return real_.saveRow(); }
    std::optional<qint64> rowCount() override { return real_.rowCount(); }
    StoreStatus beginBatch() override { return real_.beginBatch(); }
    StoreStatus commitBatch() override {
        real_.commitBatch();
        return StoreStatus::failure(13, QStringLiteral("disk full"));
    }

private:
    CustomerStore& real_;
};

struct Run {
    ProgramFolder program;
    ProgramFolder notices;
    std::unique_ptr<CustomerStore> store;

    Run() {
        program.makeDatabase();
        store = OpenCustomerStore(program.databasePath());
    }

    QString write(const QString& name, const QByteArray& bytes) {
        return WriteFile(notices.path(), name, bytes);
    }

    RunSummary post(RecordingLog& log, CustomerStore* with = nullptr) {
        return PostFolder(notices.path(), with ? with : store.get(), program.path(), log);
    }
};

}  // namespace

class TestPostingRun : public QObject {
    Q_OBJECT

private slots:
    void mixedFolder() {
        Run run;
        run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        RecordingLog earlier;
        run.post(earlier);  // a is posted before this run
        const QString b = run.write(QStringLiteral("b.plx"), Notice().withId("B").bytes());
        Notice bad = Notice().withId("C");
        bad.copies = " many";
        const QString c = run.write(QStringLiteral("c.plx"), bad.bytes());
        run.write(QStringLiteral("d.plx"), "Subject: no notice here\r\n");
        const QString e = run.write(QStringLiteral("E.PLX"), Notice().withId("E").bytes());

        RecordingLog log;
        const RunSummary summary = run.post(log);
        QCOMPARE(log.lines(), (QStringList{"Parsed " + b + " ! ! !",
                                           "< < < ERROR PARSING " + c.toUpper() + " > > >",
                                           "Parsed " + e + " ! ! !"}));
        QCOMPARE(summary.countBefore, 1);
        QCOMPARE(summary.countAfter, 3);
        QCOMPARE(summary.failures, 1);
        QCOMPARE(summary.text(), QStringLiteral("Processed 2 new customers : 3 total customers"));
        QVERIFY(!QFile::exists(WorkFilePath(run.program.path())));
    }

    void secondRunAddsNothing() {
        Run run;
        for (int i = 0; i < 3; ++i) {
            run.write(QStringLiteral("n%1.plx").arg(i),
                      Notice().withId(QByteArray::number(i)).bytes());
        }
        RecordingLog first;
        QCOMPARE(run.post(first).newCustomers(), 3);
        RecordingLog second;
        const RunSummary again = run.post(second);
        QVERIFY(second.entries.isEmpty());
        QCOMPARE(again.text(), QStringLiteral("Processed 0 new customers : 3 total customers"));
    }

    void takesOnlyOrdinaryVisibleNoticeFiles() {
        Run run;
        run.write(QStringLiteral(".hidden.plx"), Notice().withId("H").bytes());
        run.write(QStringLiteral("notice.txt"), Notice().withId("T").bytes());
        QDir(run.notices.path()).mkdir(QStringLiteral("folder.plx"));
        const QString odd = run.write(QStringLiteral("-dash 'quote' ü.Plx"), Notice().bytes());
        RecordingLog log;
        run.post(log);
        QCOMPARE(log.lines(), QStringList{"Parsed " + odd + " ! ! !"});
    }

    void badFilesDoNotStopTheRun() {
        Run run;
        QByteArray binary;
        for (int i = 0; i < 4096; ++i) {
            binary += char((i * 7919) % 256);
        }
        run.write(QStringLiteral("a-binary.plx"), binary);
        Notice withNul = Notice().withId("NUL");
        withNul.name = QByteArray(" Ann\0Lee", 9);
        const QString nul = run.write(QStringLiteral("b-nul.plx"), withNul.bytes());
        Notice latin = Notice().withId("1252");
        latin.name = " J\xfcrgen \xff";
        const QString invalidUtf8 = run.write(QStringLiteral("c-latin.plx"), latin.bytes());
        const QString colonless =
            run.write(QStringLiteral("d-colonless.plx"),
                      "The following shareware has been registered by nobody at all\r\n");
        const QString good = run.write(QStringLiteral("e-good.plx"), Notice().bytes());
        RecordingLog log;
        const RunSummary summary = run.post(log);
        QCOMPARE(log.lines(),
                 (QStringList{"Parsed " + nul + " ! ! !", "Parsed " + invalidUtf8 + " ! ! !",
                              "< < < ERROR PARSING " + colonless.toUpper() + " > > >",
                              "Parsed " + good + " ! ! !"}));
        QCOMPARE(summary.newCustomers(), 3);
    }

    void noticesInNameOrderWhateverTheCase() {
        Run run;
        const QString b = run.write(QStringLiteral("B.PLX"), Notice().withId("B").bytes());
        const QString a = run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        const QString c = run.write(QStringLiteral("c.plx"), Notice().withId("C").bytes());
        RecordingLog log;
        run.post(log);
        QCOMPARE(log.entries.size(), 3);
        QCOMPARE(log.entries[0].path, a);
        QCOMPARE(log.entries[1].path, b);
        QCOMPARE(log.entries[2].path, c);
    }

    void folderWithTrailingSeparatorGetsNoSecond() {
        Run run;
        run.write(QStringLiteral("a.plx"), Notice().bytes());
        RecordingLog log;
        PostFolder(run.notices.path() + QDir::separator(), run.store.get(), run.program.path(),
                   log);
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries[0].path, QDir::toNativeSeparators(run.notices.path() + "/a.plx"));
    }

    void storeNotOpen() {
        Run run;
        run.write(QStringLiteral("a.plx"), Notice().bytes());
        run.write(QStringLiteral("b.plx"), "no notice");
        RecordingLog log;
        const RunSummary summary = PostFolder(run.notices.path(), nullptr, run.program.path(), log);
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries[0].outcome, RunLogEntry::Outcome::Failed);
        QCOMPARE(summary.text(), QStringLiteral("Processed 0 new customers : 0 total customers"));
    }

    void folderThatCannotBeListed() {
        Run run;
        RecordingLog log;
        const RunSummary summary = PostFolder(run.notices.path() + QStringLiteral("/gone"),
                                              run.store.get(), run.program.path(), log);
        QVERIFY(!summary.folderListed);
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(summary.newCustomers(), 0);
    }

    // "Parsed" promises that the row is in the file, so a failed commit turns it into a failure.
    void failedCommitTurnsParsedIntoFailures() {
        Run run;
        run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        run.write(QStringLiteral("b.plx"), Notice().withId("B").bytes());
        CommitRefusingStore refusing(*run.store);
        RecordingLog log;
        const RunSummary summary = run.post(log, &refusing);
        QCOMPARE(log.entries.size(), 2);
        for (const RunLogEntry& entry : log.entries) {
            QCOMPARE(entry.outcome, RunLogEntry::Outcome::Failed);
            QVERIFY(entry.reason.contains(QStringLiteral("disk full")));
        }
        QCOMPARE(summary.failures, 2);
    }

    void runsLongerThanOneCommit() {
        Run run;
        for (int i = 0; i < 1234; ++i) {
            run.write(QStringLiteral("n%1.plx").arg(i, 5, 10, QLatin1Char('0')),
                      Notice().withId(QByteArray::number(i)).bytes());
        }
        RecordingLog log;
        const RunSummary summary = run.post(log);
        QCOMPARE(summary.newCustomers(), 1234);
        QCOMPARE(log.entries.size(), 1234);
        QCOMPARE(log.entries.last().outcome, RunLogEntry::Outcome::Parsed);
    }
};

QTEST_GUILESS_MAIN(TestPostingRun)
#include "tst_postingrun.moc"
