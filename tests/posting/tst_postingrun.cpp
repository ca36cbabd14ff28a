// The posting run over a folder: which files it takes, in which order, the counts, the log and
// what a failed commit does to it.
#include <QDir>
#include <QFile>
#include <QTest>

#include "customer/customerstore.h"
#include "customer/notopenstore.h"
#include "posting/postingrun.h"
#include "support/forwardingstore.h"
#include "support/programfolder.h"
#include "support/recordinglog.h"
#include "support/scriptedstore.h"
#include "support/storerows.h"

using namespace Posting;
using namespace Customer;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::RecordingLog;
using TestSupport::ScriptedStore;
using TestSupport::WriteFile;

namespace {

// The message is only the engine's own text. The reason for the error kind comes on top of it in
// the log: "disk full" reads there as "database error: disk full", which is why batchRules expects
// more words than it passes in here.
StoreStatus EngineFailure(const char* message) {
    return StoreStatus::failure(StoreError::Engine, QString::fromLatin1(message));
}

// Two folders, so that the database and the work file in `program` are kept apart from the files
// that the run lists in `notices`. `store` is null until setUp() has opened it. It is declared
// last and so destroyed first, which closes the store before the folder holding its database goes.
struct Run {
    ProgramFolder program;
    ProgramFolder notices;
    std::unique_ptr<CustomerStore> store;

    /// Makes the folders and the database, and opens it; false, with the reason as a warning,
    /// when any of it fails.
    [[nodiscard]] bool setUp() {
        if (!notices.isValid() || !program.makeDatabase()) {
            return false;
        }
        store = program.openStore();
        return TestSupport::IsOpen(*store);
    }

    // The returned path is what the tests expect as the notice's name in the log, so it has to be
    // spelled as the run spells it. Writing a name a second time replaces the notice: stopPartWay
    // relies on that for n0600 and n0900.
    QString write(const QString& name, const QByteArray& bytes) {
        return WriteFile(notices.path(), name, bytes);
    }

    // `with` replaces only the store; the notices and the folder for the work file stay those of
    // this Run. Without it setUp() must have succeeded, since `store` is dereferenced. The options
    // are the defaults, so tests of a dry run or a watcher call PostFolder themselves.
    RunSummary post(RecordingLog& log, CustomerStore* with = nullptr) {
        return PostFolder(notices.path(), with ? *with : *store, program.path(), log);
    }

    /// Writes notices n0000.plx, n0001.plx, ... with the registration IDs 0, 1, ...
    QStringList writeNotices(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // Padding to four digits makes the order of names the order of numbers: unpadded, n10
            // would sort before n2. The tests rest on this when they take paths[i] for the i-th
            // listed file, which holds up to 10,000 notices. The IDs are not padded.
            paths << write(QStringLiteral("n%1.plx").arg(i, 4, 10, QLatin1Char('0')),
                           Notice().withId(QByteArray::number(i)).bytes());
        }
        return paths;
    }
};

// A watcher that asks the run to stop once `files` files are done, and notes what it is told.
class StopAfter final : public RunProgress {
public:
    // The run tells the watcher (0, listed) before the first file and then one pair after each
    // file, so a stop after 3 files leaves four pairs in `told`.
    explicit StopAfter(qint64 files) : files_(files) {}

    void advanced(qint64 done, qint64 listed) override { told.append({done, listed}); }
    // The check for an empty list has to come first, as back() needs an element. With >= the
    // answer stays yes once the count is reached, however often the run asks.
    bool stopRequested() override { return !told.isEmpty() && told.back().first >= files_; }

    QList<std::pair<qint64, qint64>> told;  // every (done, listed) in the order it came

private:
    qint64 files_;
};

}  // namespace

// Each test makes its own Run, and with it fresh folders and an empty database, so the tests share
// no state and can run in any order; one with a _data function starts afresh for each row. A
// failed QVERIFY returns from the test, so QVERIFY(run.setUp()) also keeps the rest of the test
// from using a null store.
class TestPostingRun : public QObject {
    Q_OBJECT

private slots:
    // Of the five files in the second run, a is a duplicate and d is no notice, and neither gets a
    // line. That leaves lines for b, c and E. An error line shows the whole path in upper case,
    // whereas a "Parsed" line shows it as it is.
    void mixedFolder() {
        Run run;
        QVERIFY(run.setUp());
        run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        RecordingLog earlier;
        run.post(earlier);  // a is posted before this run
        const QString b = run.write(QStringLiteral("b.plx"), Notice().withId("B").bytes());
        Notice bad = Notice().withId("C");
        // Words in a number field make this a notice that cannot be read, which is a failure. That
        // differs from d.plx below, which is passed over in silence.
        bad.copies = " many";
        const QString c = run.write(QStringLiteral("c.plx"), bad.bytes());
        run.write(QStringLiteral("d.plx"), "Subject: no notice here\r\n");
        const QString e = run.write(QStringLiteral("E.PLX"), Notice().withId("E").bytes());

        RecordingLog log;
        const RunSummary summary = run.post(log);
        QCOMPARE(log.lines(), (QStringList{"Parsed " + b + " ! ! !",
                                           "< < < ERROR PARSING " + c.toUpper() + " > > >",
                                           "Parsed " + e + " ! ! !"}));
        // A from the earlier run plus B and E from this one. Neither the failed c nor d, which is
        // no notice, adds a row.
        QCOMPARE(summary.countAfter, 3);
        QCOMPARE(summary.failures, 1);
        QCOMPARE(summary.text(), QStringLiteral("Processed 2 new customers : 3 total customers"));
        // The run must leave no work file behind in the program folder, even when one of its
        // notices failed.
        QVERIFY(!QFile::exists(WorkFilePath(run.program.path())));
    }

    // Every listed file has one outcome, passed to the log in listing order, and the counts
    // add up to the listing.
    void outcomesAddUpToTheListing() {
        // This test reads `listing`, which has an entry for each file, where `entries` and lines()
        // leave out the silent ones. Here a repeats a row of the earlier run and f repeats b from
        // the same run; both must come out as duplicates. The empty e.plx counts as no notice, not
        // as a failure.
        Run run;
        QVERIFY(run.setUp());
        run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        RecordingLog earlier;
        run.post(earlier);
        run.write(QStringLiteral("b.plx"), Notice().withId("B").bytes());
        Notice bad = Notice().withId("C");
        bad.copies = " many";
        run.write(QStringLiteral("c.plx"), bad.bytes());
        run.write(QStringLiteral("d.plx"), "Subject: no notice here\r\n");
        run.write(QStringLiteral("e.plx"), QByteArray());
        run.write(QStringLiteral("f.plx"), Notice().withId("B").bytes());

        RecordingLog log;
        const RunSummary summary = run.post(log);
        using O = RunLogEntry::Outcome;
        QList<O> outcomes;
        QStringList ids;
        for (const RunLogEntry& entry : log.listing) {
            outcomes << entry.outcome;
            // An entry holds a notice when the file could be parsed, duplicates included. For a
            // failed file or one that is no notice it is empty, so it must be tested before use.
            ids << (entry.notice ? entry.notice->key.registrationId : QStringLiteral("-"));
        }
        QCOMPARE(outcomes, (QList<O>{O::Duplicate, O::Saved, O::Failed, O::NotANotice,
                                     O::NotANotice, O::Duplicate}));
        // Keys and names carry two leading blanks, so code that compares IDs must not expect
        // trimmed text.
        QCOMPARE(ids, (QStringList{"  A", "  B", "-", "-", "-", "  B"}));
        QCOMPARE(log.listing[1].notice->name, QStringLiteral("  John Smith"));
        QCOMPARE(summary.listed, 6);
        // 1 saved (b), 2 duplicates (a, f), 1 failure (c) and 2 that are no notices (d, e) make
        // the 6 listed.
        QCOMPARE((QList<qint64>{summary.saved, summary.duplicates, summary.failures,
                                summary.notNotices}),
                 (QList<qint64>{1, 2, 1, 2}));
    }

    // A dry run logs what the run then logs, with the same counts, and keeps nothing; a key
    // twice in the folder, in one batch or in two, counts once.
    void dryRunPredictsTheRun_data() {
        QTest::addColumn<bool>("scripted");
        QTest::newRow("database file") << false;
        QTest::newRow("duplicates found at the commit") << true;
    }
    void dryRunPredictsTheRun() {
        QFETCH(bool, scripted);
        Run run;
        QVERIFY(run.setUp());
        ScriptedStore script;
        script.findDuplicatesAtCommit();
        // Both runs below go to this one store. The database of `run` is set up for the scripted
        // row too, because its program folder is still where the work file goes.
        CustomerStore& store = scripted ? static_cast<CustomerStore&>(script) : *run.store;
        // 1,100 notices over three batches; every fifth has the key of the one 600 before it
        // or of the one just before it.
        for (int i = 0; i < 1100; ++i) {
            // Number 1 takes ID 0 from its neighbour in the same batch; number 600, in the second
            // batch, takes ID 0 from the first batch. Number 601 takes ID 600, which number 600
            // gave up, so it is new and is saved.
            const int id = i >= 600 && i % 5 == 0 ? i - 600 : (i % 5 == 1 ? i - 1 : i);
            run.write(QStringLiteral("n%1.plx").arg(i, 4, 10, QLatin1Char('0')),
                      Notice().withId(QByteArray::number(id)).bytes());
        }
        // x.plx sorts after all the n files, so the failure falls in the last batch, which is a
        // short one: 1,101 files make batches of 500, 500 and 101.
        Notice bad = Notice().withId("X");
        bad.fee = " free";
        run.write(QStringLiteral("x.plx"), bad.bytes());

        RecordingLog dryLog;
        // The dry run has to come first. After the real run the store would hold the keys, and the
        // dry run would find duplicates in place of new customers.
        const RunSummary dry =
            PostFolder(run.notices.path(), store, run.program.path(), dryLog, {.dryRun = true});
        QCOMPARE(store.rowCount(), qint64(0));
        QVERIFY(!QFile::exists(WorkFilePath(run.program.path())));
        RecordingLog realLog;
        const RunSummary real = PostFolder(run.notices.path(), store, run.program.path(), realLog);

        QCOMPARE(dryLog.lines(), realLog.lines());
        QCOMPARE(dry.text(), real.text().replace("Processed", "Dry run:"));
        QCOMPARE((QList<qint64>{dry.listed, dry.saved, dry.duplicates, dry.failures}),
                 (QList<qint64>{real.listed, real.saved, real.duplicates, real.failures}));
        // Below 600, each number that leaves 1 when divided by 5 repeats its neighbour: 120
        // duplicates. From 600 on, each multiple of 5 repeats an ID from the first 600: 100 more.
        QCOMPARE(real.duplicates, 220);
        QCOMPARE(real.saved + real.duplicates + real.failures + real.notNotices, real.listed);
    }

    void secondRunAddsNothing() {
        Run run;
        QVERIFY(run.setUp());
        for (int i = 0; i < 3; ++i) {
            run.write(QStringLiteral("n%1.plx").arg(i),
                      Notice().withId(QByteArray::number(i)).bytes());
        }
        RecordingLog first;
        QCOMPARE(run.post(first).newCustomers(), 3);
        RecordingLog second;
        const RunSummary again = run.post(second);
        // The three files are listed again, but as duplicates they are silent, so `entries` stays
        // empty while `listing` would not.
        QVERIFY(second.entries.isEmpty());
        QCOMPARE(again.text(), QStringLiteral("Processed 0 new customers : 3 total customers"));
    }

    // The distinct IDs matter: if the run took the hidden file or the .txt file, that file would
    // show a "Parsed" line of its own instead of passing as a silent duplicate. The one file it
    // takes also shows that the ending counts in any case and that blanks, quotes and a leading
    // dash in a name do no harm.
    void takesOnlyOrdinaryVisibleNoticeFiles() {
        Run run;
        QVERIFY(run.setUp());
        run.write(QStringLiteral(".hidden.plx"), Notice().withId("H").bytes());
        run.write(QStringLiteral("notice.txt"), Notice().withId("T").bytes());
        QDir(run.notices.path()).mkdir(QStringLiteral("folder.plx"));
        const QString odd = run.write(QStringLiteral("-dash 'quote' ü.Plx"), Notice().bytes());
        RecordingLog log;
        run.post(log);
        QCOMPARE(log.lines(), QStringList{"Parsed " + odd + " ! ! !"});
    }

#ifdef Q_OS_UNIX
    // QDir lists no name that is not valid UTF-8; the run still sees such a notice, counts it
    // and fails it with a reason, since it cannot open the file by the name it can show.
    void nameThatIsNotUtf8IsListedAndFails() {
        Run run;
        QVERIFY(run.setUp());
        const QString good = run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        // The bytes 0xFF and 0xFE occur in no valid UTF-8 text. The hidden file and the .txt file
        // beside this one check that the rules for ordinary names hold for such names too.
        TestSupport::ByteNamedFile notice(run.notices.path(), "b\xff\xfe.PLX");
        TestSupport::ByteNamedFile hidden(run.notices.path(), ".\xff.plx");
        TestSupport::ByteNamedFile text(run.notices.path(), "c\xff.txt");
        QVERIFY(notice.write(Notice().withId("B").bytes()));
        QVERIFY(hidden.write(Notice().bytes()));
        QVERIFY(text.write(Notice().bytes()));
        QVERIFY(QDir(run.notices.path()).mkdir(QStringLiteral("d.plx")));
        RecordingLog log;
        const RunSummary summary = run.post(log);
        // One replacement character stands for each of the two bytes that cannot be decoded.
        // toUpper() leaves that character alone, so the error line differs from this name only in
        // its letters.
        const QString undecodable = run.notices.path() + QStringLiteral("/b\uFFFD\uFFFD.PLX");
        QCOMPARE(log.lines(),
                 (QStringList{"Parsed " + good + " ! ! !",
                              "< < < ERROR PARSING " + undecodable.toUpper() + " > > >"}));
        QCOMPARE(log.entries[1].name, undecodable);
        QVERIFY2(log.entries[1].reason.contains(QStringLiteral("not valid UTF-8")),
                 qPrintable(log.entries[1].reason));
        QCOMPARE(summary.listed, 2);
        QCOMPARE(summary.failures, 1);
        QCOMPARE(summary.saved, 1);
    }
#endif

    void badFilesDoNotStopTheRun() {
        Run run;
        QVERIFY(run.setUp());
        QByteArray binary;
        for (int i = 0; i < 4096; ++i) {
            // 7919 is odd, so the values modulo 256 run through every byte once in each 256 steps:
            // 0, 239, 222 and so on. The file thus holds each byte value 16 times, NUL and line
            // ends among them.
            binary += char((i * 7919) % 256);
        }
        run.write(QStringLiteral("a-binary.plx"), binary);
        Notice withNul = Notice().withId("NUL");
        // The length is given because a plain C string would end at the first NUL and lose "Lee".
        // The text is eight bytes long; the ninth is the literal's closing NUL, so the name ends
        // in a NUL as well.
        withNul.name = QByteArray(" Ann\0Lee", 9);
        const QString nul = run.write(QStringLiteral("b-nul.plx"), withNul.bytes());
        Notice latin = Notice().withId("1252");
        // 0xFC before "r" and a lone 0xFF are not valid UTF-8. Inside a notice that is no failure,
        // unlike in a file name: this one is expected to be parsed and saved.
        latin.name = " J\xfcrgen \xff";
        const QString invalidUtf8 = run.write(QStringLiteral("c-latin.plx"), latin.bytes());
        // This file gets an error line where the binary file gets none: it counts as a notice that
        // cannot be read, not as something that is no notice.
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

    // The files are written as B, a, c, and by byte value too "B" comes before "a". The expected
    // a, B, c can therefore come from neither the order of writing nor a plain byte comparison.
    void noticesInNameOrderWhateverTheCase() {
        Run run;
        QVERIFY(run.setUp());
        const QString b = run.write(QStringLiteral("B.PLX"), Notice().withId("B").bytes());
        const QString a = run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        const QString c = run.write(QStringLiteral("c.plx"), Notice().withId("C").bytes());
        RecordingLog log;
        run.post(log);
        QCOMPARE(log.entries.size(), 3);
        QCOMPARE(log.entries[0].name, a);
        QCOMPARE(log.entries[1].name, b);
        QCOMPARE(log.entries[2].name, c);
    }

    void folderWithTrailingSeparatorGetsNoSecond() {
        Run run;
        QVERIFY(run.setUp());
        run.write(QStringLiteral("a.plx"), Notice().bytes());
        RecordingLog log;
        // Calls PostFolder directly because post() passes the folder without a separator at its
        // end. A second separator in the name would fail the comparison below.
        PostFolder(run.notices.path() + QDir::separator(), *run.store, run.program.path(), log);
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries[0].name, QDir::toNativeSeparators(run.notices.path() + "/a.plx"));
    }

    // Without a database the files are still read and told apart: the notice fails with the
    // store's reason, while b.plx, which is no notice, stays silent as in any other run.
    void storeNotOpen() {
        Run run;
        QVERIFY(run.setUp());
        run.write(QStringLiteral("a.plx"), Notice().bytes());
        run.write(QStringLiteral("b.plx"), "no notice");
        RecordingLog log;
        NotOpenStore notOpen(QStringLiteral("no database file x.mdb"));
        const RunSummary summary = run.post(log, &notOpen);
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries[0].outcome, RunLogEntry::Outcome::Failed);
        QCOMPARE(log.entries[0].reason,
                 QStringLiteral("no customer database is open: no database file x.mdb"));
        QCOMPARE(summary.text(), QStringLiteral("Processed 0 new customers : 0 total customers"));
    }

    // A missing folder ends as a run over nothing: no entry, no failure and zero counts. A caller
    // cannot tell it from an empty folder by these values.
    void folderThatCannotBeListed() {
        Run run;
        QVERIFY(run.setUp());
        RecordingLog log;
        const RunSummary summary = PostFolder(run.notices.path() + QStringLiteral("/gone"),
                                              *run.store, run.program.path(), log);
        QCOMPARE(summary.listed, 0);
        QVERIFY(log.listing.isEmpty());
        QCOMPARE(summary.newCustomers(), 0);
    }

    // The batch rules, with a store that fails where the test says. Three batches of 500, 500
    // and 200 notices; each case gives the failed notices (1-based, in listing order) and the
    // reason they carry.
    void batchRules_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("firstFailed");
        QTest::addColumn<int>("lastFailed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("batch 2 cannot begin")
            << "begin 2" << 501 << 1000 << "database busy: locked by another program";
        QTest::newRow("engine failure at save 10")
            << "save 10" << 1 << 10 << "database error: connection lost";
        QTest::newRow("commit of batch 2 fails")
            << "commit 2" << 501 << 1000 << "the row was not committed: database error: disk full";
    }
    // Each row breaks one batch and expects the run to go on with the next. After a failed save,
    // the notices already held in that batch are lost with it, here 1 to 9 along with the tenth;
    // number 11 and those after it are saved.
    void batchRules() {
        QFETCH(QString, script);
        QFETCH(int, firstFailed);
        QFETCH(int, lastFailed);
        QFETCH(QString, reason);
        Run run;
        QVERIFY(run.setUp());
        const QStringList paths = run.writeNotices(1200);
        ScriptedStore store;
        // Takes what follows the first blank, so "begin 2" gives 2. The scripted store counts its
        // calls from 1, so that is the second batch, notices 501 to 1000.
        const int at = script.section(u' ', 1).toInt();
        if (script.startsWith(QLatin1String("begin"))) {
            store.failBegin(at, StoreStatus::failure(StoreError::Busy,
                                                     QStringLiteral("locked by another program")));
        } else if (script.startsWith(QLatin1String("save"))) {
            store.failSave(at, EngineFailure("connection lost"));
        } else {
            store.failCommit(at, EngineFailure("disk full"));
        }
        RecordingLog log;
        const RunSummary summary = run.post(log, &store);

        QCOMPARE(log.entries.size(), paths.size());
        const int failed = lastFailed - firstFailed + 1;
        for (int i = 0; i < paths.size(); ++i) {
            const RunLogEntry& entry = log.entries[i];
            QCOMPARE(entry.name, paths[i]);
            const bool shouldFail = i + 1 >= firstFailed && i + 1 <= lastFailed;
            QCOMPARE(entry.outcome,
                     shouldFail ? RunLogEntry::Outcome::Failed : RunLogEntry::Outcome::Saved);
            // The last failed notice is left to the check after the loop, because in the "save"
            // case its reason is worded differently. The reasons are compared by their endings, so
            // text may stand before them.
            if (shouldFail && i + 1 != lastFailed) {
                QVERIFY2(entry.reason.endsWith(reason), qPrintable(entry.reason));
            }
        }
        // The save that broke its batch fails with its own reason; the notices held in the batch
        // with it fail with that of the rollback.
        QVERIFY2(log.entries[lastFailed - 1].reason.endsWith(
                     script.startsWith(QLatin1String("save")) ? QStringLiteral("connection lost")
                                                              : reason),
                 qPrintable(log.entries[lastFailed - 1].reason));
        QCOMPARE(summary.failures, failed);
        QCOMPARE(summary.newCustomers(), 1200 - failed);
        QCOMPARE(store.committed().size(), 1200 - failed);
        // arg() fills both places marked %1. New and total customers are the same number here
        // because the store began empty: 700, 1190 and 700 for the three rows.
        QCOMPARE(
            summary.text(),
            QStringLiteral("Processed %1 new customers : %1 total customers").arg(1200 - failed));
    }

    // A server store tells only at the commit which saves added a row: the others are
    // duplicates, silent like any other.
    void duplicatesFoundAtTheCommitAreSilent() {
        // Until the commit, all three saves look alike to the run, though a is already in the
        // store and c repeats b from the same batch. A "Parsed" line can thus be right only once
        // the commit has told which saves added a row.
        Run run;
        QVERIFY(run.setUp());
        run.write(QStringLiteral("a.plx"), Notice().withId("A").bytes());
        ScriptedStore store;
        store.findDuplicatesAtCommit();
        RecordingLog earlier;
        run.post(earlier, &store);
        const QString b = run.write(QStringLiteral("b.plx"), Notice().withId("B").bytes());
        run.write(QStringLiteral("c.plx"), Notice().withId("B").bytes());  // B again
        RecordingLog log;
        const RunSummary summary = run.post(log, &store);
        QCOMPARE(log.lines(), QStringList{"Parsed " + b + " ! ! !"});
        QCOMPARE(summary.text(), QStringLiteral("Processed 1 new customers : 2 total customers"));
    }

    // The new customers are the rows this run added, whatever another program adds meanwhile.
    void newCustomersAreThisRunsOwn() {
        Run run;
        QVERIFY(run.setUp());
        run.writeNotices(700);
        // A second connection to the same database, standing for the other program.
        auto other = run.program.openStore();
        QVERIFY(TestSupport::IsOpen(*other));
        int othersRows = 0;
        // Another program adds a row of its own after every commit of the run.
        class WithAnotherWriter final : public TestSupport::ForwardingStore {
        public:
            WithAnotherWriter(CustomerStore& real, std::function<void()> afterCommit)
                : ForwardingStore(real), afterCommit_(std::move(afterCommit)) {}
            // The other row is written after the real commit but before the run gets its result,
            // so it is already there when the run counts the total.
            BatchResult commitBatch() override {
                BatchResult result = ForwardingStore::commitBatch();
                afterCommit_();
                return result;
            }

        private:
            std::function<void()> afterCommit_;
        } store(*run.store, [&] {
            CustomerRow row = EmptyCustomerRow();
            // The number keeps the second row from having the key of the first, which would make
            // it a duplicate.
            row[FieldAt("Registration_ID")] = QStringLiteral("other %1").arg(othersRows);
            // Inside the lambda QVERIFY returns from the lambda alone. The run then carries on,
            // with the test marked as failed.
            QVERIFY(other->saveRow(row).ok());
            ++othersRows;
        });
        RecordingLog log;
        // 700 notices make two batches and so two commits, each followed by one other row. A
        // figure worked out from the row counts before and after the run would have been 702 new
        // customers.
        QCOMPARE(run.post(log, &store).text(),
                 QStringLiteral("Processed 700 new customers : 702 total customers"));
        QCOMPARE(othersRows, 2);
    }

    // A run stopped after any file keeps exactly the rows its "Parsed" lines name, in three
    // batches of 500, 500 and 200 files: n0600 fails and n0900 has the key of n0010. The next run
    // posts the rest.
    void stopPartWay_data() {
        QTest::addColumn<int>("stopAfter");
        QTest::newRow("after the first file") << 1;
        QTest::newRow("before the end of a batch") << 499;
        QTest::newRow("at the end of a batch") << 500;
        QTest::newRow("after the start of a batch") << 501;
        QTest::newRow("past the failure") << 777;
        QTest::newRow("before the last file") << 1199;
        QTest::newRow("after the last file: not a stop") << 1200;
    }
    // The stopped run and the one after it must together give what a single run gives. Each
    // `stopAfter` therefore checks both halves: the lines and rows up to the stop, then those of
    // the rest.
    void stopPartWay() {
        QFETCH(int, stopAfter);
        Run run;
        QVERIFY(run.setUp());
        const QStringList paths = run.writeNotices(1200);
        Notice bad = Notice().withId("600");
        bad.fee = " free";
        run.write(QStringLiteral("n0600.plx"), bad.bytes());
        run.write(QStringLiteral("n0900.plx"), Notice().withId("10").bytes());
        // What a run over the files [from, to) shows and keeps; n0010 is always posted before
        // n0900, in that run or an earlier one.
        auto expected = [&](int from, int to, QStringList& lines, QStringList& ids) {
            // Number 900 adds neither a line nor an ID, being a silent duplicate. For files 0 to
            // 776 that gives 777 lines but 776 IDs, since number 600 has an error line and no row.
            for (int i = from; i < to; ++i) {
                if (i == 600) {
                    lines << "< < < ERROR PARSING " + paths[i].toUpper() + " > > >";
                } else if (i != 900) {
                    lines << "Parsed " + paths[i] + " ! ! !";
                    ids << "  " + QString::number(i);
                }
            }
        };

        StopAfter watcher(stopAfter);
        RecordingLog log;
        const RunSummary stopped = PostFolder(run.notices.path(), *run.store, run.program.path(),
                                              log, {.progress = &watcher});
        QCOMPARE(stopped.stopped, stopAfter < 1200);
        // One call with 0 before the first file, then one for each file done. None may follow the
        // stop.
        QCOMPARE(watcher.told.size(), stopAfter + 1);
        for (int done = 0; done <= stopAfter; ++done) {
            QCOMPARE(watcher.told[done], (std::pair<qint64, qint64>(done, 1200)));
        }
        QStringList lines, ids;
        expected(0, stopAfter, lines, ids);
        QCOMPARE(log.lines(), lines);
        // Reads through a newly opened store, so it sees what was committed to the database and
        // not just what the run's own connection holds.
        QCOMPARE(TestSupport::RegistrationIds(*run.program.openStore()), ids);
        QCOMPARE(stopped.listed, 1200);
        QCOMPARE(stopped.saved, ids.size());
        QCOMPARE(stopped.countAfter, ids.size());
        // `listed` stays 1200 after a stop; the outcomes add up only to the files done.
        QCOMPARE(stopped.saved + stopped.duplicates + stopped.failures + stopped.notNotices,
                 qint64(stopAfter));
        QVERIFY(!QFile::exists(WorkFilePath(run.program.path())));

        RecordingLog restLog;
        const RunSummary rest = run.post(restLog);
        QVERIFY(!rest.stopped);
        QStringList restLines, restIds;
        expected(stopAfter, 1200, restLines, restIds);
        if (stopAfter > 600) {  // a failed notice is tried again
            // Past 600, expected() starts after the failed file and leaves it out, so its line is
            // added here. It goes in front because it sorts before the files still to be posted;
            // the saved files are silent duplicates now.
            restLines.prepend("< < < ERROR PARSING " + paths[600].toUpper() + " > > >");
        }
        QCOMPARE(restLog.lines(), restLines);
        QCOMPARE(TestSupport::RegistrationIds(*run.program.openStore()), ids + restIds);
        // All 1200 but two: n0600 never gets a row, and n0900 shares that of n0010.
        QCOMPARE(rest.countAfter, 1198);
    }

    // The run reads files ahead of itself; a watcher still hears of every file in listing
    // order, and a stop leaves every file after it unposted, however far the reading got.
    void watcherHearsOfEveryFileInOrderAndCanStop_data() {
        QTest::addColumn<int>("stopAfter");  // -1: never
        QTest::newRow("never") << -1;
        QTest::newRow("after the first") << 1;
        QTest::newRow("far inside") << 150;
        QTest::newRow("after the last but one") << 299;
    }
    // The 300 files fit into a single batch, so each stop falls inside an open one. What was done
    // up to then must still be committed, as the row count at the end shows.
    void watcherHearsOfEveryFileInOrderAndCanStop() {
        QFETCH(int, stopAfter);
        constexpr int kFiles = 300;
        struct Watcher final : RunProgress {
            int stopAfter = -1;
            QList<qint64> done;
            QList<qint64> listed;
            void advanced(qint64 files, qint64 of) override {
                done << files;
                listed << of;
            }
            // last() needs an element, so this relies on advanced() having been called first, with
            // 0. The count is compared for equality, so -1 matches no count and the run is never
            // stopped.
            bool stopRequested() override { return done.last() == stopAfter; }
        } watcher;
        watcher.stopAfter = stopAfter;
        Run run;
        QVERIFY(run.setUp());
        const QStringList paths = run.writeNotices(kFiles);
        RecordingLog log;
        PostOptions options;
        options.progress = &watcher;
        const RunSummary summary =
            PostFolder(run.notices.path(), *run.store, run.program.path(), log, options);
        const int posted = stopAfter < 0 ? kFiles : stopAfter;
        QList<qint64> expectedDone;
        for (int i = 0; i <= posted; ++i) {
            expectedDone << i;
        }
        QCOMPARE(watcher.done, expectedDone);
        QCOMPARE(watcher.listed, QList<qint64>(expectedDone.size(), kFiles));
        QCOMPARE(summary.stopped, stopAfter >= 0);
        QCOMPARE(summary.newCustomers(), posted);
        QCOMPARE(run.store->rowCount(), posted);
        QStringList expectedLines;
        for (int i = 0; i < posted; ++i) {
            expectedLines << "Parsed " + paths[i] + " ! ! !";
        }
        QCOMPARE(log.lines(), expectedLines);
    }

    // 1,234 notices make batches of 500, 500 and 234, so the last one ends with the listing and
    // not by being full. Its notices must be committed too, which the last entry shows.
    void runsLongerThanOneCommit() {
        Run run;
        QVERIFY(run.setUp());
        for (int i = 0; i < 1234; ++i) {
            run.write(QStringLiteral("n%1.plx").arg(i, 5, 10, QLatin1Char('0')),
                      Notice().withId(QByteArray::number(i)).bytes());
        }
        RecordingLog log;
        const RunSummary summary = run.post(log);
        QCOMPARE(summary.newCustomers(), 1234);
        QCOMPARE(log.entries.size(), 1234);
        QCOMPARE(log.entries.last().outcome, RunLogEntry::Outcome::Saved);
    }
};

QTEST_GUILESS_MAIN(TestPostingRun)
#include "tst_postingrun.moc"
