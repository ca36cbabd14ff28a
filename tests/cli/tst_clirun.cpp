// postsw-cli post over a big folder, as a person at a terminal and a script see it: the progress
// line, a stop on SIGINT or SIGTERM, and a kill part way.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <signal.h>

#include <functional>

#include "support/cliprogram.h"
#include "support/pseudoterminal.h"

using TestSupport::CliProgram;
using TestSupport::Notice;
using TestSupport::ProgramFolder;
using TestSupport::PseudoTerminal;

namespace {

constexpr int kBigFolder = 20000;
// How long the reader leaves the program's stdout alone between two reads.
constexpr int kReaderPauseMs = 150;

struct SlowRun {
    QString out;
    QString err;  // stderr, or what reached the terminal
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    qint64 elapsedMs = 0;
};

// Runs the program to its end, reading its stdout one pipe-full at a time with a pause between,
// so that a run over the big folder takes seconds on any machine: the program waits for its
// reader as it would for a slow terminal. `step` sees the output so far after every read.
SlowRun RunSlowly(QProcess& process, PseudoTerminal* terminal,
                  const std::function<void(const QByteArray& out)>& step = {}) {
    SlowRun run;
    QByteArray out;
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    const auto take = [&] {
        out += process.readAllStandardOutput();
        err += terminal ? terminal->readAvailable() : process.readAllStandardError();
    };
    while (!process.waitForFinished(0) && clock.elapsed() < 120000) {
        take();
        if (step) {
            step(out);
        }
        QThread::msleep(kReaderPauseMs);
    }
    process.waitForFinished();
    take();
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(err);
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.elapsedMs = clock.elapsed();
    return run;
}

// The screen a terminal would show for `text`: a carriage return goes back to the start of the
// line, and what follows writes over what was there.
QStringList Screen(const QString& text) {
    QStringList lines{QString()};
    qsizetype column = 0;
    for (const QChar c : text) {
        if (c == u'\r') {
            column = 0;
        } else if (c == u'\n') {
            lines << QString();
            column = 0;
        } else {
            QString& line = lines.last();
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    for (QString& line : lines) {
        line = line.trimmed();
    }
    lines.removeAll(QString());
    return lines;
}

qsizetype ParsedLines(const QString& out) {
    return out.count(QStringLiteral("\nParsed ")) +
           (out.startsWith(QStringLiteral("Parsed ")) ? 1 : 0);
}

qint64 RowsIn(const ProgramFolder& folder) {
    return folder.openStore()->rowCount().value_or(-1);
}

}  // namespace

class TestCliRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(big_.isValid());
        TestSupport::WriteNotices(big_.path(), kBigFolder);
    }

    // The line shows where a person watches and nowhere else, unless asked for. It is wiped
    // before every other text, so that no line of the log or the counts ends in a piece of it.
    void progressLineOnATerminalOnly_data() {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("stdoutToo");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("shown");
        QTest::newRow("terminal") << true << false << QStringList() << true;
        QTest::newRow("terminal for stdout too") << true << true << QStringList() << true;
        QTest::newRow("pipe") << false << false << QStringList() << false;
        QTest::newRow("terminal, --quiet") << true << false << QStringList{"--quiet"} << false;
        QTest::newRow("pipe, --progress") << false << false << QStringList{"--progress"} << true;
    }
    void progressLineOnATerminalOnly() {
        QFETCH(bool, terminal);
        QFETCH(bool, stdoutToo);
        QFETCH(QStringList, options);
        QFETCH(bool, shown);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        PseudoTerminal pty;
        QVERIFY(pty.isOpen());
        QProcess process;
        if (terminal) {
            pty.attach(process, stdoutToo ? PseudoTerminal::Streams::StdoutAndStderr
                                          : PseudoTerminal::Streams::Stderr);
        }
        QVERIFY(cli.start(process, QStringList{"post"} + options + QStringList{big_.path()}));
        const SlowRun run = RunSlowly(process, terminal ? &pty : nullptr);
        QCOMPARE(run.exitCode, 0);
        // Long enough that the line would have shown on a terminal.
        QVERIFY2(run.elapsedMs > 1500, qPrintable(QString::number(run.elapsedMs)));
        const QRegularExpression line(
            QStringLiteral("\\r[0-9]+ of %1 files, [0-9]+ a second, [0-9]+:[0-9]{2} left")
                .arg(kBigFolder));
        QCOMPARE(run.err.contains(line), shown);
        QStringList log;
        for (int i = 0; i < kBigFolder; ++i) {
            log << QStringLiteral("Parsed %1/n%2.plx ! ! !")
                       .arg(big_.path())
                       .arg(i, 5, 10, QLatin1Char('0'));
        }
        log << QStringLiteral("Processed %1 new customers : %1 total customers").arg(kBigFolder);
        const QString counts =
            QStringLiteral("%1 files: %1 saved, 0 duplicate, 0 failed, 0 not a notice")
                .arg(kBigFolder);
        if (stdoutToo) {
            QCOMPARE(Screen(run.err), log + QStringList{counts});
        } else {
            QCOMPARE(Screen(run.out), log);
            QCOMPARE(Screen(run.err), QStringList{counts});
        }
        if (!shown) {
            QCOMPARE(run.err, counts + (terminal ? "\r\n" : "\n"));
        }
    }

    // Stopped part way, the run commits what it saved and reports it as every run does; the
    // next run posts the rest.
    void aSignalStopsAfterTheNoticeInHand_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGINT") << int(SIGINT) << 130 << "SIGINT";
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << "SIGTERM";
    }
    void aSignalStopsAfterTheNoticeInHand() {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QFETCH(QString, name);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        QProcess process;
        QVERIFY(cli.start(process, {"post", big_.path()}));
        bool sent = false;
        const SlowRun stopped = RunSlowly(process, nullptr, [&](const QByteArray& out) {
            if (!sent && out.contains("Parsed ")) {
                kill(pid_t(process.processId()), signal);
                sent = true;
            }
        });
        QVERIFY(sent);
        QCOMPARE(stopped.exitStatus, QProcess::NormalExit);
        QCOMPARE(stopped.exitCode, exitCode);
        const qint64 rows = RowsIn(cli.folder());
        QVERIFY2(rows > 0 && rows < kBigFolder, qPrintable(QString::number(rows)));
        QCOMPARE(ParsedLines(stopped.out), rows);
        QVERIFY(stopped.out.endsWith(
            QStringLiteral("Processed %1 new customers : %1 total customers\n").arg(rows)));
        QVERIFY2(stopped.err.endsWith(
                     QStringLiteral("postsw-cli: stopped by %1; posting the folder again posts "
                                    "the rest\n%2 of %3 files: %2 saved, 0 duplicate, 0 failed, "
                                    "0 not a notice\n")
                         .arg(name)
                         .arg(rows)
                         .arg(kBigFolder)),
                 qPrintable(stopped.err));
        QVERIFY(!QFile::exists(cli.folder().path() + QStringLiteral("/cis2db.txt")));

        QProcess again;
        QVERIFY(cli.start(again, {"post", big_.path()}));
        const SlowRun rest = RunSlowly(again, nullptr);
        QCOMPARE(rest.exitCode, 0);
        QCOMPARE(ParsedLines(rest.out), kBigFolder - rows);
        QVERIFY(
            rest.out.endsWith(QStringLiteral("Processed %1 new customers : %2 total customers\n")
                                  .arg(kBigFolder - rows)
                                  .arg(kBigFolder)));
    }

    // A stopped run's JSON says so, and its counts are of the files done before the stop.
    void aStoppedRunSaysSoInItsJson() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        QProcess process;
        QVERIFY(cli.start(process, {"post", "--json", big_.path()}));
        bool sent = false;
        const SlowRun stopped = RunSlowly(process, nullptr, [&](const QByteArray& out) {
            if (!sent && out.contains("\"outcome\":\"saved\"")) {
                kill(pid_t(process.processId()), SIGTERM);
                sent = true;
            }
        });
        QVERIFY(sent);
        QCOMPARE(stopped.exitCode, 143);
        const QStringList lines = stopped.out.trimmed().split(u'\n');
        const QJsonObject summary =
            QJsonDocument::fromJson(lines.last().toUtf8()).object().value("summary").toObject();
        const qint64 rows = RowsIn(cli.folder());
        QVERIFY2(rows > 0 && rows < kBigFolder, qPrintable(QString::number(rows)));
        QCOMPARE(summary.value("stopped").toBool(false), true);
        QCOMPARE(summary.value("listed").toInteger(), kBigFolder);
        QCOMPARE(summary.value("saved").toInteger(), rows);
        QCOMPARE(lines.size() - 1, rows);
    }

    // The program is held writing its lines to a reader that takes none: the first Ctrl+C asks
    // it to stop, the second ends it there and then, and the database is whole all the same.
    void aSecondInterruptEndsTheProgramAtOnce() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        QProcess process;
        QVERIFY(cli.start(process, {"post", big_.path()}));
        // Once the pipe is full the program waits for it, and its rows stop growing.
        QVERIFY(process.waitForReadyRead(20000));
        QElapsedTimer clock;
        clock.start();
        qint64 rows = RowsIn(cli.folder());
        for (int still = 0; still < 3 && clock.elapsed() < 20000;) {
            QThread::msleep(100);
            const qint64 now = RowsIn(cli.folder());
            still = now == rows ? still + 1 : 0;
            rows = now;
        }
        QVERIFY(rows > 0 && rows < kBigFolder);
        const auto pid = pid_t(process.processId());
        kill(pid, SIGINT);
        QThread::msleep(300);  // without reading: a wait for the end would drain the pipe
        kill(pid, SIGINT);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QProcess again;
        QVERIFY(cli.start(again, {"post", big_.path()}));
        const SlowRun rest = RunSlowly(again, nullptr);
        QCOMPARE(rest.exitCode, 0);
        QCOMPARE(RowsIn(cli.folder()), kBigFolder);
    }

    // Frozen at some moment of the run and killed there, the program has already written a
    // line for every row it committed: none is left in an output buffer.
    void aKillLeavesALineForEveryCommittedRow() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        // Into a file, not a pipe: a program blocked on a full pipe sits between a commit and its
        // lines for as long as the reader is slow, which is the reader's fault, not the program's.
        const QString outFile = cli.folder().path() + QStringLiteral("/out.txt");
        QProcess process;
        process.setStandardOutputFile(outFile);
        QVERIFY(cli.start(process, {"post", big_.path()}));
        const auto written = [&outFile] {
            QFile file(outFile);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(written().contains(QStringLiteral("Parsed ")), 10000);
        const auto pid = pid_t(process.processId());
        qint64 rows = -1;
        qsizetype lines = -1;
        // A moment between a commit and its lines is possible, but brief: another moment does.
        for (int attempt = 0; attempt < 10; ++attempt) {
            kill(pid, SIGSTOP);
            rows = RowsIn(cli.folder());
            lines = ParsedLines(written());
            if (rows == lines || attempt == 9) {
                break;
            }
            kill(pid, SIGCONT);
            QThread::msleep(20);
        }
        kill(pid, SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        QVERIFY2(rows > 0 && rows < kBigFolder, qPrintable(QString::number(rows)));
        QCOMPARE(lines, rows);
    }

private:
    ProgramFolder big_;
};

QTEST_GUILESS_MAIN(TestCliRun)
#include "tst_clirun.moc"
