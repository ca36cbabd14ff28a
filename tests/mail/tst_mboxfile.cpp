// Reading an mbox: its messages in order behind their "From " lines, the quoting of lines that
// start with "From ", the locks of mail programs, and the file left as it was.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include "mail/mboxfile.h"
#include "support/mailmessages.h"
#include "support/programfolder.h"

using namespace TestSupport;

namespace {

QByteArray Separator(int day) {
    return "From swreg@service.example Mon Jun  " + QByteArray::number(day) + " 10:15:00 1996\n";
}

Notice MailNotice(const QByteArray& id) {
    Notice notice = Notice().withId(id);
    notice.lineEnd = "\n";
    return notice;
}

// What each message of `path` from byte `from` on reads as, as "N: text" with N counted from 1
// there.
QByteArrayList ReadAll(const QString& path, qint64 from = 0) {
    Mail::MboxFile mbox(path);
    mbox.scan(from);
    if (!mbox.failure().isEmpty()) {
        return {mbox.failure().toUtf8()};
    }
    QByteArrayList texts;
    Posting::NoticeRead read;
    for (qsizetype i = 0; i < mbox.count(); ++i) {
        mbox.read(i, &read);
        texts.append(QByteArray::number(i + 1) + ": " +
                     (read.failed() ? read.failure.toUtf8() : read.bytes));
    }
    return texts;
}

}  // namespace

class TestMboxFile : public QObject {
    Q_OBJECT

private slots:
    void readsEveryMessageInOrder() {
        QTemporaryDir dir;
        const QByteArray one = MailNotice("R-1").bytes();
        const QByteArray two = MailNotice("R-2").bytes();
        const QString path =
            WriteFile(dir.path(), QStringLiteral("inbox"),
                      Separator(3) + PlainMessage(one, "utf-8", Transfer::QuotedPrintable) + "\n" +
                          Separator(4) + HtmlOnlyMessage("<p>hi</p>\n") + "\n" + Separator(5) +
                          PlainMessage(two, "utf-8", Transfer::Base64) + "\n");
        QCOMPARE(
            ReadAll(path),
            (QByteArrayList{"1: " + one, "2: the message has no text/plain part", "3: " + two}));
        QCOMPARE(Mail::MboxFile::NameOf(path, 3), path + ":3");
    }

    void takesTheQuotingAway_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("read");
        QTest::newRow(">From") << QByteArray(">From the service\n")
                               << QByteArray("From the service\n");
        QTest::newRow(">>From") << QByteArray(">>From the service\n")
                                << QByteArray(">From the service\n");
        QTest::newRow("> alone") << QByteArray("> quoted reply\n")
                                 << QByteArray("> quoted reply\n");
        QTest::newRow(">Fromage") << QByteArray(">Fromage\n") << QByteArray(">Fromage\n");
    }
    void takesTheQuotingAway() {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, read);
        QTemporaryDir dir;
        const QByteArray notice = MailNotice("R-1").bytes();
        const QString path = WriteFile(
            dir.path(), QStringLiteral("inbox"),
            Separator(3) + PlainMessage(notice + written, "utf-8", Transfer::EightBit) + "\n" +
                Separator(4) + PlainMessage(written + notice, "utf-8", Transfer::EightBit));
        QCOMPARE(ReadAll(path), (QByteArrayList{"1: " + notice + read, "2: " + read + notice}));
    }

    void startsWhereTheLastLookEnded() {
        QTemporaryDir dir;
        const QByteArray first = Separator(3) + PlainMessage("one\n", nullptr, Transfer::SevenBit);
        const QString path = WriteFile(
            dir.path(), QStringLiteral("inbox"),
            first + "\n" + Separator(4) + PlainMessage("two\n", nullptr, Transfer::SevenBit));
        QCOMPARE(ReadAll(path, first.size() + 1), QByteArrayList{"1: two\n"});
        Mail::MboxFile mbox(path);
        mbox.scan();
        QCOMPARE(mbox.end(), QFileInfo(path).size());
    }

    // A long mbox is read in parts side by side, each starting at a byte count that may fall
    // inside a message, even on a "From " inside a line; the messages found must be those the
    // file holds, whatever the part starts hit.
    void readsALongFileAsItStands_data() {
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("longMessage");  // the one that is megabytes long; -1: none
        QTest::addColumn<int>("firstRead");    // where the look starts
        for (int shift = 0; shift < 5; ++shift) {
            QTest::addRow("From inside lines, shifted %d", shift) << 8000 + shift << -1 << 0;
        }
        QTest::newRow("a message across parts") << 3000 << 1500 << 0;
        QTest::newRow("the last message across parts") << 3000 << 2999 << 0;
        QTest::newRow("from a later message") << 8000 << -1 << 1234;
    }
    void readsALongFileAsItStands() {
        QFETCH(int, messages);
        QFETCH(int, longMessage);
        QFETCH(int, firstRead);
        QByteArray lines;
        // A part that starts on one of these "From "s finds a message there: the lines after it
        // read as its header lines, up to the next message's "From " line.
        for (int line = 0; line < 12; ++line) {
            lines += " From From From From From From From From\nX-From: From From From From\n";
        }
        QByteArray file;
        qint64 from = 0;
        for (int i = 0; i < messages; ++i) {
            if (i == firstRead) {
                from = file.size();
            }
            const QByteArray body = "message " + QByteArray::number(i) + "\n" +
                                    (i == longMessage ? lines.repeated(7000) : lines);
            file += Separator(3) + PlainMessage(body, nullptr, Transfer::SevenBit) + "\n";
        }
        QVERIFY(file.size() > 8 * 1024 * 1024);
        QTemporaryDir dir;
        const QString path = WriteFile(dir.path(), QStringLiteral("inbox"), file);
        const QByteArrayList read = ReadAll(path, from);
        QCOMPARE(read.size(), messages - firstRead);
        for (int i = firstRead; i < messages; ++i) {
            const QByteArray expected =
                QByteArray::number(i - firstRead + 1) +
                (i == longMessage ? QByteArray(": the message's text holds")
                                  : ": message " + QByteArray::number(i) + "\n");
            QVERIFY2(read[i - firstRead].startsWith(expected), expected.constData());
        }
        Mail::MboxFile mbox(path);
        mbox.scan(from);
        QCOMPARE(mbox.end(), file.size());
    }

    void waitsForAMailProgramsLocks_data() {
        QTest::addColumn<bool>("dotLock");
        QTest::newRow("fcntl") << false;
        QTest::newRow("dot-lock") << true;
    }
    void waitsForAMailProgramsLocks() {
        QFETCH(bool, dotLock);
        QTemporaryDir dir;
        const QString path =
            WriteFile(dir.path(), QStringLiteral("inbox"),
                      Separator(3) + PlainMessage("one\n", nullptr, Transfer::SevenBit));
        const QByteArray before = ReadFile(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        QProcess holder;
        std::thread release;
        if (dotLock) {
            WriteFile(dir.path(), QStringLiteral("inbox.lock"),
                      QByteArray::number(QCoreApplication::applicationPid()));
            release = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                QFile::remove(path + ".lock");
            });
        } else {
            // Another process, since a process never waits for its own fcntl locks.
            holder.start(QStringLiteral("python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'r+')\n"
                                         "fcntl.lockf(f,fcntl.LOCK_EX)\nprint('held',flush=True)\n"
                                         "time.sleep(0.7)"),
                          path});
            QVERIFY(holder.waitForReadyRead(10000));
        }
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(ReadAll(path), QByteArrayList{"1: one\n"});
        QVERIFY2(waited.elapsed() >= 300, "the read waited for the lock");
        if (release.joinable()) {
            release.join();
        }
        holder.waitForFinished();
        QCOMPARE(ReadFile(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QVERIFY(!QFileInfo::exists(path + ".lock"));
    }
};

QTEST_GUILESS_MAIN(TestMboxFile)
#include "tst_mboxfile.moc"
