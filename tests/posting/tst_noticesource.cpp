// Notices from a source that is no folder: names that are no paths, reads of many notices at a
// time, the read-ahead that takes them, and what the source hears once each batch has ended.
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "posting/numberreader_p.h"
#include "posting/postingrun.h"
#include "posting/readahead_p.h"
#include "support/memorysource.h"
#include "support/notices.h"
#include "support/recordinglog.h"
#include "support/scriptedstore.h"

using namespace Posting;
using namespace Customer;
using TestSupport::MemorySource;
using TestSupport::Notice;
using TestSupport::RecordingLog;
using TestSupport::ScriptedStore;
using Outcome = RunLogEntry::Outcome;

namespace {

QString MessageName(qsizetype index) {
    return QStringLiteral("INBOX/UID %1").arg(index + 1);
}

// `count` notices with registration IDs 0, 1, ...; each `failEvery`-th cannot be read, each
// `junkEvery`-th is no notice, and each `repeatEvery`-th repeats the key of the one before.
std::vector<MemorySource::Item> Messages(qsizetype count, int failEvery = 0, int junkEvery = 0,
                                         int repeatEvery = 0) {
    std::vector<MemorySource::Item> items;
    for (qsizetype i = 0; i < count; ++i) {
        const auto every = [i](int n) { return n > 0 && i % n == n - 1; };
        MemorySource::Item item{MessageName(i), {}, {}};
        if (every(failEvery)) {
            item.failure = QStringLiteral("the server sent no body");
        } else if (every(junkEvery)) {
            item.bytes = "From: someone\r\nSubject: hi\r\n";
        } else {
            item.bytes =
                Notice().withId(QByteArray::number(every(repeatEvery) ? i - 1 : i)).bytes();
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The outcomes that the source heard of, in order, once each call is checked to follow on
// from the one before.
std::vector<Outcome> SettledInOrder(const MemorySource& source) {
    std::vector<Outcome> outcomes;
    for (const auto& [first, some] : source.settledCalls) {
        if (first != qsizetype(outcomes.size())) {
            qWarning("settled from %lld after %zu outcomes", qlonglong(first), outcomes.size());
            return {};
        }
        outcomes.insert(outcomes.end(), some.begin(), some.end());
    }
    return outcomes;
}

std::vector<Outcome> Outcomes(const QList<RunLogEntry>& entries) {
    std::vector<Outcome> outcomes;
    for (const RunLogEntry& entry : entries) {
        outcomes.push_back(entry.outcome);
    }
    return outcomes;
}

}  // namespace

class TestNoticeSource : public QObject {
    Q_OBJECT

private slots:
    // Every notice is read once, by no more readers at once than the source allows and in
    // reads no larger than it asks for, and parsed before the run takes it.
    void readAheadTakesEveryNoticeOnce_data() {
        QTest::addColumn<int>("readers");
        QTest::addColumn<qsizetype>("perRead");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("none") << 4 << qsizetype(1) << qsizetype(0);
        QTest::newRow("four readers, one at a time") << 4 << qsizetype(1) << qsizetype(1300);
        QTest::newRow("one reader, a hundred at a time") << 1 << qsizetype(100) << qsizetype(1300);
        QTest::newRow("three readers, seven at a time") << 3 << qsizetype(7) << qsizetype(1000);
        QTest::newRow("reads as large as the reach") << 2 << qsizetype(512) << qsizetype(1100);
        QTest::newRow("reads larger than the reach") << 1 << qsizetype(5000) << qsizetype(600);
    }
    void readAheadTakesEveryNoticeOnce() {
        QFETCH(int, readers);
        QFETCH(qsizetype, perRead);
        QFETCH(qsizetype, count);
        MemorySource source(Messages(count, 10), readers, perRead);
        const NumberReader numbers{QLocale::c()};
        {
            ReadAhead ahead(source, numbers);
            for (qsizetype i = 0; i < count; ++i) {
                const PreparedNotice& notice = ahead.take(i);
                QCOMPARE(notice.read.name, MessageName(i));
                QCOMPARE(notice.read.failed(), i % 10 == 9);
                QCOMPARE(notice.reading.row.has_value(), i % 10 != 9);
            }
        }
        std::vector<std::pair<qsizetype, qsizetype>> reads = source.reads();
        std::sort(reads.begin(), reads.end());
        qsizetype next = 0;
        for (const auto& [first, taken] : reads) {
            QCOMPARE(first, next);
            QCOMPARE(taken, std::min({perRead, qsizetype(512), count - first}));
            next += taken;
        }
        QCOMPARE(next, count);
        QVERIFY(source.mostReadsAtOnce() <= readers);
    }

    // A run that stops early reads no more than about a batch past its last notice.
    void readAheadReadsOnlyABatchAhead() {
        MemorySource source(Messages(5000), 4, 1);
        const NumberReader numbers{QLocale::c()};
        {
            ReadAhead ahead(source, numbers);
            for (qsizetype i = 0; i < 10; ++i) {
                QCOMPARE(ahead.take(i).read.name, MessageName(i));
            }
            QTest::qWait(50);
        }
        qsizetype furthest = 0;
        for (const auto& [first, taken] : source.reads()) {
            furthest = std::max(furthest, first + taken);
        }
        QVERIFY2(furthest >= 10 && furthest <= 10 + 512, qPrintable(QString::number(furthest)));
    }

    // The run log names each notice as its source does; a notice that cannot be read fails
    // with the source's reason. After each batch the source hears what became of each notice,
    // in order, as the log tells it.
    void runLogsTheSourcesNamesAndTellsItTheOutcomes() {
        const QTemporaryDir work;
        QVERIFY(work.isValid());
        ScriptedStore store;
        MemorySource source(Messages(1200, 7, 11, 13), 1, 64);
        RecordingLog log;
        const RunSummary summary = PostNotices(source, store, work.path(), log);

        QCOMPARE(log.listing.size(), 1200);
        QCOMPARE(log.listing[0].line(), QStringLiteral("Parsed INBOX/UID 1 ! ! !"));
        QCOMPARE(log.listing[6].line(), QStringLiteral("< < < ERROR PARSING INBOX/UID 7 > > >"));
        QCOMPARE(log.listing[6].reason, QStringLiteral("the server sent no body"));
        QCOMPARE(log.listing[10].outcome, Outcome::NotANotice);
        QCOMPARE(log.listing[12].outcome, Outcome::Duplicate);
        QCOMPARE(SettledInOrder(source), Outcomes(log.listing));
        QCOMPARE(source.settledCalls.size(), size_t(3));  // one per batch of 500
        QCOMPARE(summary.saved + summary.duplicates + summary.failures + summary.notNotices, 1200);
        QVERIFY(summary.failures > 0 && summary.duplicates > 0 && summary.notNotices > 0);
    }

    // A batch whose commit failed is final too: its notices failed.
    void sourceHearsOfAFailedCommit() {
        const QTemporaryDir work;
        QVERIFY(work.isValid());
        ScriptedStore store;
        store.failCommit(2, StoreStatus::failure(StoreError::Engine, QStringLiteral("disk full")));
        MemorySource source(Messages(1200), 4, 1);
        RecordingLog log;
        PostNotices(source, store, work.path(), log);
        const std::vector<Outcome> settled = SettledInOrder(source);
        QCOMPARE(settled.size(), size_t(1200));
        for (size_t i = 0; i < settled.size(); ++i) {
            QCOMPARE(settled[i], i >= 500 && i < 1000 ? Outcome::Failed : Outcome::Saved);
        }
    }

    // A source lost part way stops the run before the first notice it could not give: what
    // was posted before is committed and the source hears of it, nothing after it is logged.
    void aLostSourceStopsTheRun() {
        const QTemporaryDir work;
        QVERIFY(work.isValid());
        ScriptedStore store;
        std::vector<MemorySource::Item> items = Messages(1200);
        for (size_t i = 700; i < items.size(); ++i) {
            items[i].lost = true;
            items[i].failure = QStringLiteral("the connection is lost");
        }
        MemorySource source(std::move(items), 4, 100);
        RecordingLog log;
        const RunSummary summary = PostNotices(source, store, work.path(), log);
        QVERIFY(summary.stopped);
        QCOMPARE(summary.listed, 1200);
        QCOMPARE(summary.saved, 700);
        QCOMPARE(summary.failures, 0);
        QCOMPARE(summary.countAfter, 700);
        QCOMPARE(log.listing.size(), 700);
        QCOMPARE(SettledInOrder(source), Outcomes(log.listing));
    }

    // A dry run keeps nothing, so the source hears of nothing.
    void dryRunTellsTheSourceNothing() {
        const QTemporaryDir work;
        QVERIFY(work.isValid());
        ScriptedStore store;
        MemorySource source(Messages(600), 1, 100);
        RecordingLog log;
        const RunSummary summary = PostNotices(source, store, work.path(), log, {.dryRun = true});
        QCOMPARE(summary.saved, 600);
        QVERIFY(source.settledCalls.empty());
    }
};

QTEST_GUILESS_MAIN(TestNoticeSource)
#include "tst_noticesource.moc"
