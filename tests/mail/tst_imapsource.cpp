// An IMAP mailbox as a notice source against a real Dovecot: batches by UID, the keywords after
// a batch has settled, the second look that finds nothing to fetch, a server without keywords
// and its record, a new UIDVALIDITY, and the marks of --mark-read and --move-to.
#include <QTemporaryDir>
#include <QTest>

#include "mail/imapsource.h"
#include "support/dovecotserver.h"
#include "support/mailmessages.h"
#include "support/programfolder.h"

using namespace TestSupport;
using Mail::ImapSource;
using Outcome = Posting::RunLogEntry::Outcome;

namespace {

// Each slot starts a server and a record of its own, so the slots do not depend on one another.
// Message(i) carries the notice R-i and gets the UID i in the new INBOX. Run() stands in for a
// posting run: it reads batch after batch and hands settled() an outcome for each notice. The
// tests then call finish() for what could not be marked, ask the server for the flags, and build a
// second ImapSource to see what the next run would still read.
QByteArray Message(int number) {
    Notice notice = Notice().withId("R-" + QByteArray::number(number));
    notice.lineEnd = "\n";
    return PlainMessage(notice.bytes(), "utf-8", Transfer::QuotedPrintable);
}

// A notice's log entry with `outcome`; a failure is the notice's own.
Posting::RunLogEntry Entry(Outcome outcome) {
    Posting::RunLogEntry entry;
    entry.outcome = outcome;
    return entry;
}

// The notices [first, first + count) of `source`, read as the run's reader reads them.
std::vector<Posting::NoticeRead> Read(ImapSource& source, qsizetype first, qsizetype count) {
    // The vector gets its full size before pointers into it are taken. Growing it afterwards would
    // move the elements and leave the pointers dangling.
    std::vector<Posting::NoticeRead> reads(static_cast<size_t>(count));
    std::vector<Posting::NoticeRead*> into;
    for (auto& read : reads) {
        into.push_back(&read);
    }
    source.read(first, into);
    return reads;
}

// What a run does with a source: reads every notice in its batches, then settles them with
// `outcome` of each notice's number in the mailbox. Returns the names read.
QStringList Run(ImapSource& source, const std::function<Outcome(qsizetype)>& outcome) {
    QStringList names;
    // With five notices and two per read, first is 0, 2 and 4 and count is 2, 2 and 1. size() is
    // asked again in each round, so the loop counts on it staying the same while batches settle.
    for (qsizetype first = 0; first < source.size(); first += source.noticesPerRead()) {
        const qsizetype count = std::min(source.noticesPerRead(), source.size() - first);
        const std::vector<Posting::NoticeRead> reads = Read(source, first, count);
        std::vector<Posting::RunLogEntry> entries;
        for (qsizetype i = 0; i < count; ++i) {
            names.append(reads[size_t(i)].name);
            // outcome is given the place in the whole source, while reads and entries count from
            // the start of the batch: i = 1 in the batch from 2 asks for notice 3.
            entries.push_back(Entry(outcome(first + i)));
        }
        // A batch is settled before the next one is read, with the same first it was read with, so
        // entry i belongs to notice first + i.
        source.settled(first, entries);
    }
    return names;
}

}  // namespace

class TestImapSource : public QObject {
    Q_OBJECT

    struct Mailbox {
        // Two sources built from one Mailbox see the same messages and the same record file, which
        // is how a test plays two runs in a row.
        DovecotServer server;
        QTemporaryDir record;

        bool start(DovecotServer::Options options, int messages) {
            QString error;
            if (!server.start(&error, options)) {
                qWarning("%s", qPrintable(error));
                return false;
            }
            // One delivery after another keeps number and UID the same. The tests tell messages
            // apart by either.
            for (int i = 1; i <= messages; ++i) {
                if (!server.deliver(QStringLiteral("INBOX"), Message(i), &error)) {
                    qWarning("%s", qPrintable(error));
                    return false;
                }
            }
            return true;
        }

        // The caller gets a fresh copy, so a test can set retryFailed or moveTo without touching
        // the choices of its next source.
        Mail::ImapChoices choices() const {
            QString error;
            Mail::ImapChoices chosen;
            chosen.address = *Mail::ImapAddress::Parse(server.uri(QStringLiteral("INBOX")), &error);
            chosen.secret.text = DovecotServer::password();
            chosen.caFile = server.caFile();
            chosen.recordPath = record.filePath(QStringLiteral("handled.ini"));
            return chosen;
        }
    };

private slots:
    void marksEachMessageOnceItSettled_data() {
        QTest::addColumn<bool>("keywords");
        QTest::addColumn<DovecotServer::Storage>("storage");
        QTest::newRow("keywords") << true << DovecotServer::Storage::Maildir;
        QTest::newRow("a record beside the database") << false << DovecotServer::Storage::Maildir;
        QTest::newRow("keywords in an mdbox's index") << true << DovecotServer::Storage::Mdbox;
    }
    void marksEachMessageOnceItSettled() {
        QFETCH(bool, keywords);
        QFETCH(DovecotServer::Storage, storage);
        Mailbox mailbox;
        QVERIFY(mailbox.start({.keywords = keywords, .storage = storage}, 3));
        {
            // The inner block ends this source before the flags are fetched and the next source is
            // made, as a finished run would.
            ImapSource source(mailbox.choices());
            QCOMPARE(source.failure(), QString());
            QCOMPARE(source.size(), 3);
            const QStringList names = Run(source, [](qsizetype i) {
                // The place picks the outcome: UID 1 is saved, UID 2 is no notice, UID 3 fails.
                // The array has three entries for the three messages delivered.
                return std::array{Outcome::Saved, Outcome::NotANotice, Outcome::Failed}[size_t(i)];
            });
            QCOMPARE(source.finish().lines(), QStringList());
            // The server picks the UIDVALIDITY, so the name is checked around it: this start, and
            // "/;UID=3" as the end of the third.
            const QString prefix = QStringLiteral("imaps://ann@127.0.0.1:%1/INBOX;UIDVALIDITY=")
                                       .arg(mailbox.server.imapsPort());
            QVERIFY2(names.value(0).startsWith(prefix), qPrintable(names.value(0)));
            QVERIFY(names.value(2).endsWith(u"/;UID=3"));
        }
        const QString flags =
            mailbox.server.fetch(QStringLiteral("INBOX"), QStringLiteral("flags"));
        // One row in three runs without keywords. There the flags must show none of them, and it
        // is the record file that leaves the second look below nothing to read.
        QCOMPARE(flags.contains(u"$PostSWPosted"), keywords);
        QCOMPARE(flags.contains(u"$PostSWNoNotice"), keywords);
        QCOMPARE(flags.contains(u"$PostSWFailed"), keywords);
        QVERIFY(!flags.contains(u"\\Seen"));

        // The second look fetches nothing; --retry-failed takes the failed one again.
        QCOMPARE(ImapSource(mailbox.choices()).size(), 0);
        Mail::ImapChoices retry = mailbox.choices();
        retry.retryFailed = true;
        ImapSource again(retry);
        QCOMPARE(again.size(), 1);
        // The name ends in 3, so it is the failed message that comes back and not one of the
        // settled two.
        QVERIFY(Run(again, [](qsizetype) { return Outcome::Saved; }).value(0).endsWith(u"=3"));
    }

    void aNewUidValidityReadsEverythingAgain() {
        Mailbox mailbox;
        // Without keywords the record alone knows what was handled, so this slot tests how the
        // record is tied to the UIDVALIDITY.
        QVERIFY(mailbox.start({.keywords = false}, 2));
        {
            ImapSource source(mailbox.choices());
            Run(source, [](qsizetype) { return Outcome::Saved; });
        }
        // This shows that the record works while the UIDVALIDITY is unchanged; otherwise the 2
        // further down would prove nothing.
        QCOMPARE(ImapSource(mailbox.choices()).size(), 0);
        QString error;
        // The messages keep the UIDs 1 and 2. Under a new UIDVALIDITY the same number may mean
        // another message, so what the record holds for the old one must not count.
        QVERIFY2(mailbox.server.changeUidValidity(QStringLiteral("INBOX"), 1700000000, &error),
                 qPrintable(error));
        ImapSource source(mailbox.choices());
        QCOMPARE(source.size(), 2);
        QVERIFY(Run(source, [](qsizetype) { return Outcome::Saved; })
                    .value(0)
                    .contains(u";UIDVALIDITY=1700000000/;UID=1"));
    }

    void marksReadAndMovesOnlyWhatIsInTheTable() {
        Mailbox mailbox;
        QVERIFY(mailbox.start({}, 4));
        Mail::ImapChoices choices = mailbox.choices();
        choices.markRead = true;
        choices.moveTo = QStringLiteral("Posted/2026");
        {
            ImapSource source(choices);
            Run(source, [](qsizetype i) {
                // Saved and Duplicate both mean that the notice is in the table, so R-1 and R-2
                // are to be marked read and moved. R-3 and R-4 have to stay unread in INBOX.
                return std::array{Outcome::Saved, Outcome::Duplicate, Outcome::Failed,
                                  Outcome::NotANotice}[size_t(i)];
            });
            const QStringList failures = source.finish().lines();
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        }
        // Dovecot's Maildir spells the hierarchy with full stops.
        const QString moved =
            mailbox.server.fetch(QStringLiteral("Posted.2026"), QStringLiteral("flags body"));
        QVERIFY(moved.contains(u"R-1") && moved.contains(u"R-2"));
        // Two messages were moved, so a count of 2 means that both arrived with the flag.
        QCOMPARE(moved.count(u"\\Seen"), 2);
        QCOMPARE(moved.count(u"$PostSWPosted"), 2);
        const QString stayed =
            mailbox.server.fetch(QStringLiteral("INBOX"), QStringLiteral("flags body"));
        // The moved messages must be gone from here, or the move would have been a mere copy.
        QVERIFY(!stayed.contains(u"R-1") && !stayed.contains(u"R-2"));
        QVERIFY(stayed.contains(u"R-3") && stayed.contains(u"R-4"));
        QVERIFY(!stayed.contains(u"\\Seen"));
    }

    void aDryRunExaminesTheMailbox() {
        Mailbox mailbox;
        QVERIFY(mailbox.start({}, 2));
        Mail::ImapChoices choices = mailbox.choices();
        choices.readOnly = true;
        ImapSource source(choices);
        QCOMPARE(source.size(), 2);
        // The bodies can still be read in a dry run; index 1 is the second message, R-2.
        QVERIFY(Read(source, 0, 2)[1].bytes.contains("R-2"));
        const QString flags =
            mailbox.server.fetch(QStringLiteral("INBOX"), QStringLiteral("flags"));
        // \Recent stays, as only a SELECT takes it away.
        QCOMPARE(flags.count(u"\\Recent"), 2);
        // The three keywords begin with $PostSW, so this one text rules them all out.
        QVERIFY(!flags.contains(u"\\Seen") && !flags.contains(u"$PostSW"));
    }

    void aDatabaseFailureMarksNothing() {
        Mailbox mailbox;
        QVERIFY(mailbox.start({}, 2));
        {
            ImapSource source(mailbox.choices());
            // The outcome is Failed as in the first slot, where the message got $PostSWFailed. The
            // database fault makes the difference: it says nothing about the notice, so the
            // message must be left for the next run.
            Posting::RunLogEntry notCommitted = Entry(Outcome::Failed);
            notCommitted.databaseFault = Customer::StoreError::Busy;
            Read(source, 0, 2);
            source.settled(0, std::vector{notCommitted, notCommitted});
            // Leaving these messages unmarked is intended here, so finish() has nothing to report.
            QCOMPARE(source.finish().lines(), QStringList());
        }
        QVERIFY(!mailbox.server.fetch(QStringLiteral("INBOX"), QStringLiteral("flags"))
                     .contains(u"$PostSW"));
        QCOMPARE(ImapSource(mailbox.choices()).size(), 2);
    }

    void aLostConnectionMarksNothing() {
        Mailbox mailbox;
        QVERIFY(mailbox.start({}, 2));
        {
            ImapSource source(mailbox.choices());
            QCOMPARE(source.size(), 2);
            // The bodies are read while the server still runs, as reading needs the connection.
            QVERIFY(Read(source, 0, 2)[0].bytes.contains("R-1"));
            // Between the commit and the keywords, with two batches that settle: the reason
            // is said once for both.
            mailbox.server.stop();
            // Each call settles a batch of one, the first at 0 and the second at 1. finish() adds
            // them up to the 2 in its text.
            source.settled(0, std::vector{Entry(Outcome::Saved)});
            source.settled(1, std::vector{Entry(Outcome::Saved)});
            QCOMPARE(source.finish().lines(),
                     QStringList{QStringLiteral(
                         "2 messages were not marked: the connection to 127.0.0.1 is lost; the "
                         "next run reads these messages again")});
        }
        QString error;
        // The mailbox outlives the restart. Both messages are offered again, so the loss of the
        // connection left no mark behind.
        QVERIFY2(mailbox.server.restart(&error), qPrintable(error));
        QCOMPARE(ImapSource(mailbox.choices()).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestImapSource)
#include "tst_imapsource.moc"
