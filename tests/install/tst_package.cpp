// The Debian package as a user meets it: packed from this build by cpack, installed on this
// machine with apt-get, checked by lintian, desktop-file-validate and appstreamcli, used by an
// ordinary user with a home of the test's own, and purged, which leaves the user's data.
// It installs a package, so it runs as root only (as CI does); it is skipped elsewhere.
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "support/cliprogram.h"
#include "support/ordinaryuser.h"

using TestSupport::CliResult;
using TestSupport::Notice;
using TestSupport::OrdinaryUser;
using TestSupport::RunToEnd;
using TestSupport::WriteFile;

namespace {

// The slots run in the order they are declared and share one installed package, one user and one
// notice. initTestCase() takes a lock for the whole machine, then packs, installs and writes the
// notice. The slots after it look at the installed files, run the checkers and start both programs
// as the user. The last one purges and installs again, and it needs the database that an earlier
// slot made. install() and purge() ask dpkg for the state afterwards, so apt-get's exit code alone
// does not decide.
const QString kPackage = QStringLiteral("postsw");
const QString kCli = QStringLiteral("/usr/bin/postsw-cli");

// The package tests of other builds on this machine install the same package.
const QString kLockFile = QDir::tempPath() + QStringLiteral("/postsw-package-test.lock");
// 8 * 60 * 1000 is 480,000 ms, or eight minutes. A second build may have to wait for the whole run
// of the first, since the lock is held until the test object goes.
constexpr int kLockWaitMs = 8 * 60 * 1000;

// The comparison is exact. A package that was removed but left its configuration files ("deinstall
// ok config-files") counts as not installed, and so does an unknown one, for which dpkg-query
// prints nothing on standard output.
bool IsInstalled() {
    const CliResult status =
        RunToEnd(QStringLiteral("dpkg-query"), {"--show", "--showformat=${Status}", kPackage});
    return status.out == QStringLiteral("install ok installed");
}

// apt-get as a packager's script runs it: no questions, and a wait for the lock that other
// programs on the machine may hold.
CliResult AptGet(const QStringList& args) {
    // env sets the variable for apt-get and leaves this process's environment alone. The caller's
    // words come last: {"purge", "postsw"} ends as apt-get -y -q -o DPkg::Lock::Timeout=120 purge
    // postsw. The timeout is in seconds.
    return RunToEnd(QStringLiteral("env"),
                    QStringList{"DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q", "-o",
                                "DPkg::Lock::Timeout=120"} +
                        args);
}

// The second arg() puts both texts in at once, so a "%3" within the program's standard output is
// not taken for a place to fill.
QString Reported(const CliResult& result) {
    return QStringLiteral("exit %1\n%2%3").arg(result.exitCode).arg(result.out, result.err);
}

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Both reasons to skip are tested before the lock, so an ordinary test run neither waits
        // nor changes the machine.
        if (geteuid() != 0) {
            QSKIP(
                "the package test installs the package on this machine, so it runs as root "
                "only (as CI does)");
        }
        if (QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty()) {
            QSKIP("the package test needs a Debian system with apt-get");
        }
        // The lock must be held before IsInstalled() is asked below. Without it, a package that
        // another run is still testing would look like a leftover and be purged under that run.
        QVERIFY2(lock_.tryLock(kLockWaitMs), qPrintable("another package test holds " + kLockFile));
        QVERIFY(packed_.isValid() && OrdinaryUser::MayReach(packed_.path()));
        const CliResult cpack = RunToEnd(QStringLiteral(POSTSW_CPACK_COMMAND),
                                         {"-G", "DEB", "-B", packed_.path(), "--config",
                                          QStringLiteral(POSTSW_BUILD_DIR "/CPackConfig.cmake")});
        QVERIFY2(cpack.exitCode == 0, qPrintable(Reported(cpack)));
        // With a version of 1.2.0 this is postsw_1.2.0-1_amd64.deb. cpack can succeed and still
        // write another name, so the file is looked for, and cpack's output is shown if it is
        // absent.
        deb_ = packed_.filePath(QStringLiteral("postsw_" POSTSW_VERSION "-1_amd64.deb"));
        QVERIFY2(QFileInfo(deb_).isFile(), qPrintable(cpack.out));
        // What a run that was stopped part way left installed goes first.
        if (IsInstalled()) {
            QVERIFY(purge());
        }
        QVERIFY(install());
        QVERIFY(user_.isReady() && notices_.isValid());
        // The returned path is kept because the post command prints it back, and the test compares
        // that line in full.
        notice_ = WriteFile(notices_.path(), "a.plx", Notice().bytes());
        QVERIFY(OrdinaryUser::MayReach(notice_));
    }

    void cleanupTestCase() {
        // QtTest calls this even when initTestCase() failed or skipped. A run that does not hold
        // the lock must leave the package alone, as it may belong to another run.
        if (lock_.isLocked() && IsInstalled()) {
            QVERIFY(purge());
        }
    }

    void filesAreWhereDebianLooks_data() {
        QTest::addColumn<QString>("path");
        for (const char* path :
             {"/usr/bin/postsw", "/usr/bin/postsw-cli", "/usr/share/man/man1/postsw.1.gz",
              "/usr/share/man/man1/postsw-cli.1.gz",
              "/usr/share/bash-completion/completions/postsw-cli",
              "/usr/share/icons/hicolor/scalable/apps/postsw.svg",
              "/usr/share/icons/hicolor/256x256/apps/postsw.png", "/usr/share/doc/postsw/copyright",
              "/usr/share/doc/postsw/README.md"}) {
            QTest::newRow(path) << QString::fromLatin1(path);
        }
    }
    void filesAreWhereDebianLooks() {
        QFETCH(QString, path);
        // isFile() follows links: a link to a file passes, while a folder or a dangling link
        // fails.
        QVERIFY(QFileInfo(path).isFile());
    }

    void checkersFindNoFault_data() {
        QTest::addColumn<QStringList>("command");
        // This row lacks its last word, the package file, which the test adds; the other two
        // checkers read installed files. With --fail-on error a warning leaves the exit code at 0,
        // so warnings are left to the scan of the output.
        QTest::newRow("lintian") << QStringList{"lintian", "--fail-on", "error",
                                                "--no-tag-display-limit"};
        QTest::newRow("desktop-file-validate")
            << QStringList{"desktop-file-validate", "/usr/share/applications/postsw.desktop"};
        QTest::newRow("appstreamcli validate")
            << QStringList{"appstreamcli", "validate", "--no-net",
                           "/usr/share/metainfo/org.postsw.PostSW.metainfo.xml"};
    }
    void checkersFindNoFault() {
        QFETCH(QStringList, command);
        if (command.first() == QStringLiteral("lintian")) {
            command << deb_;
        }
        const CliResult checked = RunToEnd(command.first(), command.mid(1));
        QVERIFY2(checked.exitCode == 0, qPrintable(Reported(checked)));
        // No error, and no warning but those the README gives with their reasons.
        static const QRegularExpression finding(QStringLiteral("^[EW]: \\S+: (\\S+)"),
                                                QRegularExpression::MultilineOption);
        // From "W: postsw: initial-upload-closes-no-bugs" the pattern captures the last word,
        // which is the one tag let through. Lines that start with another letter, such as "I:", do
        // not match.
        for (auto found = finding.globalMatch(checked.out); found.hasNext();) {
            const QString tag = found.next().captured(1);
            QVERIFY2(tag == QStringLiteral("initial-upload-closes-no-bugs"),
                     qPrintable(checked.out));
        }
    }

    void ordinaryUserMakesADatabasePostsAndExports() {
        // makedb is given no path, so this also pins down the default place under the user's home.
        const QString database = user_.home() + "/.local/share/postsw/tavik.mdb";
        const CliResult made = user_.run(kCli, {"makedb"});
        QVERIFY2(made.exitCode == 0, qPrintable(Reported(made)));
        QCOMPARE(made.out, "Made " + database + "\n");

        const CliResult posted = user_.run(kCli, {"post", notices_.path()});
        QVERIFY2(posted.exitCode == 0, qPrintable(Reported(posted)));
        QCOMPARE(posted.out,
                 "Parsed " + notice_ + " ! ! !\nProcessed 1 new customers : 1 total customers\n");

        const CliResult exported = user_.run(kCli, {"export", "--format", "json"});
        QVERIFY2(exported.exitCode == 0, qPrintable(Reported(exported)));
        // One row is one line, hence the single line feed. The two spaces before the name and the
        // number are part of the values and must survive the export.
        QVERIFY2(exported.out.startsWith(
                     "{\"Name\":\"  John Smith\",\"Compuserve_ID\":\"  71234,567\"") &&
                     exported.out.count(u'\n') == 1,
                 qPrintable(exported.out));
    }

    // The window paints itself into its surface, which the painting log of Qt's widgets tells.
    void windowOpens() {
        QProcess window;
        // Qt writes its logging to standard error by default, so the channels are merged into the
        // one log that is searched.
        window.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList command = user_.commandLine(
            QStringLiteral("/usr/bin/postsw"), {},
            {"QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=qt.widgets.painting=true"});
        window.start(command.first(), command.mid(1));
        QVERIFY2(window.waitForStarted(), qPrintable(window.errorString()));
        QByteArray log;
        const auto painted = [&] {
            // readAll() gives just what has arrived since the last call. The pieces are collected,
            // since the two texts may come in different reads.
            log += window.readAll();
            return log.contains("of top level frmPostSW") && log.contains("needing flush");
        };
        // A program that exits early ends the wait too, instead of using up the 30 seconds. The
        // check after it tells the two endings apart.
        QTRY_VERIFY2_WITH_TIMEOUT(painted() || window.state() == QProcess::NotRunning,
                                  log.right(2000).constData(), 30000);
        QVERIFY2(window.state() == QProcess::Running, log.right(2000).constData());
        window.terminate();
        QVERIFY(window.waitForFinished(10000));
    }

    void purgeLeavesTheUsersDataAndTheNextRunFindsTheDuplicate() {
        QVERIFY(purge());
        QVERIFY(!QFileInfo::exists(kCli));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/share/doc/postsw")));
        QVERIFY(QFileInfo(user_.home() + "/.local/share/postsw/tavik.mdb").isFile());

        QVERIFY(install());
        // The database outlived the purge and already holds this notice, so nothing is new, the
        // total stays at 1, and the tally on standard error counts one duplicate.
        const CliResult again = user_.run(kCli, {"post", notices_.path()});
        QVERIFY2(again.exitCode == 0, qPrintable(Reported(again)));
        QCOMPARE(again.out, QStringLiteral("Processed 0 new customers : 1 total customers\n"));
        QVERIFY2(again.err.endsWith("1 files: 0 saved, 1 duplicate, 0 failed, 0 not a notice\n"),
                 qPrintable(again.err));
    }

private:
    // Problems are logged and returned as false, because QVERIFY() expands to a plain return and
    // does not fit a function with a result. deb_ holds a slash, which makes apt-get take it for a
    // file and not for a package name.
    [[nodiscard]] bool install() const {
        const CliResult installed = AptGet({"install", deb_});
        if (installed.exitCode != 0 || !IsInstalled()) {
            qWarning("cannot install %s: %s", qPrintable(deb_), qPrintable(Reported(installed)));
            return false;
        }
        return true;
    }
    // purge takes the package's configuration files too, which plain remove would leave behind.
    [[nodiscard]] static bool purge() {
        const CliResult purged = AptGet({"purge", kPackage});
        if (purged.exitCode != 0 || IsInstalled()) {
            qWarning("cannot purge the package: %s", qPrintable(Reported(purged)));
            return false;
        }
        return true;
    }

    // Declared first and so destroyed last: the lock is let go after the temporary folders have
    // been removed.
    QLockFile lock_{kLockFile};
    QTemporaryDir packed_;
    QString deb_;
    OrdinaryUser user_;
    QTemporaryDir notices_;
    QString notice_;
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
