// postsw-cli where the system gets in the way: a disk that fills up under an export; a device,
// a FIFO or a descriptor as the file of --output; a stdout that cannot be written; a folder
// that may be listed but not searched; a database that may only be read.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/cliprogram.h"
#include "support/ordinaryuser.h"
#include "support/smallfilesystem.h"
#include "support/storerows.h"

using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::Notice;
using TestSupport::OrdinaryUser;
using TestSupport::ProgramFolder;
using TestSupport::ReadFile;
using TestSupport::SmallFileSystem;
using TestSupport::WriteFile;

namespace {

// Runs the bash `script` in `folder`, with the program as $0 and `argument` as $1, as a user
// types a command line with its redirections.
CliResult RunInShell(const CliProgram& cli, const QString& script, const QString& folder,
                     const QString& argument = QString()) {
    return TestSupport::RunToEnd(QStringLiteral("bash"),
                                 {"-c", QStringLiteral("cd \"$2\" || exit 125\n") + script,
                                  cli.executable(), argument, folder});
}

mode_t FileType(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

void SetPermissions(const QString& path, QFileDevice::Permissions permissions) {
    QVERIFY2(QFile::setPermissions(path, permissions), qPrintable(path));
}

// A folder whose owner may do anything in it, and everyone else read and search it.
constexpr QFileDevice::Permissions kOthersRead = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther;

// The rows the database holds, as a count.
qint64 RowsIn(const CliProgram& cli) {
    const CliResult count =
        RunInShell(cli, QStringLiteral("sqlite3 \"$1\" 'SELECT count(*) FROM Customer'"),
                   cli.folder().path(), cli.folder().databasePath());
    return count.exitCode == 0 ? count.out.trimmed().toLongLong() : -1;
}

}  // namespace

class TestCliFaults : public QObject {
    Q_OBJECT

private slots:
    // A disk that fills up part way: the old file stays as it was, no temporary file is left,
    // and the reason is said once, with exit 1.
    void exportOntoAFullDiskKeepsTheOldFile_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("json") << "json";
    }
    void exportOntoAFullDiskKeepsTheOldFile() {
        QFETCH(QString, format);
        const SmallFileSystem disk(128 * 1024);
        if (!disk.whyNotMounted().isEmpty()) {
            QSKIP(qPrintable(disk.whyNotMounted()));
        }
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        QVERIFY(TestSupport::InsertNumberedRows(cli.folder().databasePath(), 5000));
        const QString output = WriteFile(disk.path(), "customers.out", "an earlier export\r\n");

        const CliResult result = cli.run({"export", "--format", format, "--output", output});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, "postsw-cli: cannot write " + output +
                                 ", it is left as it was: No space left on device\n");
        QCOMPARE(ReadFile(output), QByteArray("an earlier export\r\n"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"customers.out"});
    }

    // A device node of the test's own making is written into, as `cat > NODE` would, and is
    // still that device afterwards.
    void exportIntoADeviceNode_data() {
        QTest::addColumn<uint>("minor");  // of the memory devices: 3 null, 7 full
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a null device") << 3u << 0 << QString();
        QTest::newRow("a full device") << 7u << 1 << "No space left on device";
    }
    void exportIntoADeviceNode() {
        QFETCH(uint, minor);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        QVERIFY(TestSupport::InsertNumberedRows(cli.folder().databasePath(), 100));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString node = folder.filePath(QStringLiteral("node"));
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, minor)) != 0) {
            QSKIP("this machine does not allow making a device node");
        }

        const CliResult result = cli.run({"export", "--output", node});
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.err, reason.isEmpty()
                                 ? QString()
                                 : "postsw-cli: cannot write " + node + ": " + reason + "\n");
        QCOMPARE(FileType(node), mode_t(S_IFCHR));
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"node"});
    }

    // A FIFO, /dev/stdout wherever it goes, and a process substitution each get the whole
    // export, as stdout would.
    void exportThroughAFifoOrADescriptor_data() {
        QTest::addColumn<QString>("script");  // writes the export into the file "copy"
        QTest::newRow("a FIFO with a reader")
            << "mkfifo fifo; cat fifo > copy & \"$0\" export --output fifo; status=$?; wait; "
               "test -p fifo && exit $status";
        QTest::newRow("/dev/stdout onto a pipe")
            << "set -o pipefail; \"$0\" export --output /dev/stdout | cat > copy";
        QTest::newRow("/dev/stdout onto a file") << "\"$0\" export --output /dev/stdout > copy";
        QTest::newRow("a process substitution")
            << "\"$0\" export --output >(gzip > copy.gz); status=$?; wait $!; "
               "gzip -dc copy.gz > copy && exit $status";
    }
    void exportThroughAFifoOrADescriptor() {
        QFETCH(QString, script);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        // More than a pipe holds, so that the program waits for its reader part way.
        QVERIFY(TestSupport::InsertNumberedRows(cli.folder().databasePath(), 3000));
        const CliResult plain = cli.run({"export"});
        QCOMPARE(plain.exitCode, 0);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        const CliResult result = RunInShell(cli, script, folder.path());
        QVERIFY2(result.exitCode == 0 && result.err.isEmpty(), qPrintable(result.err));
        QCOMPARE(ReadFile(folder.filePath(QStringLiteral("copy"))), plain.out.toUtf8());
    }

    // A stdout that cannot be written is said once on stderr and fails the command; the rows
    // that a run committed before it stopped stay committed.
    void stdoutThatCannotBeWritten_data() {
        QTest::addColumn<QString>("script");  // $1 is a folder of notices
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("No space left on device");
        const QString closed = QStringLiteral("Bad file descriptor");
        QTest::newRow("export onto /dev/full") << "\"$0\" export > /dev/full" << 2 << full;
        QTest::newRow("export closed") << "\"$0\" export >&-" << 2 << closed;
        QTest::newRow("post onto /dev/full") << "\"$0\" post \"$1\" > /dev/full" << 1 << full;
        QTest::newRow("post --json onto /dev/full")
            << "\"$0\" post --json \"$1\" > /dev/full" << 1 << full;
        QTest::newRow("post closed") << "\"$0\" post \"$1\" >&-" << 1 << closed;
        QTest::newRow("watch onto /dev/full")
            << "timeout 60 \"$0\" watch \"$1\" > /dev/full" << 1 << full;
    }
    void stdoutThatCannotBeWritten() {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        CliProgram cli;
        QVERIFY(cli.isReady());
        QVERIFY(cli.folder().makeDatabase());
        QVERIFY(TestSupport::InsertNumberedRows(cli.folder().databasePath(), 3000));
        ProgramFolder notices;
        TestSupport::WriteNotices(notices.path(), 1200);

        const CliResult result = RunInShell(cli, script, notices.path(), notices.path());
        QCOMPARE(result.exitCode, exitCode);
        const QString said = "postsw-cli: cannot write the output: " + reason + "\n";
        QVERIFY2(result.err.count(said) == 1, qPrintable(result.err));
        QVERIFY2(!result.err.contains(QStringLiteral("stopped by")), qPrintable(result.err));
        if (!script.contains(QStringLiteral("export"))) {
            const QRegularExpressionMatch counts =
                QRegularExpression(QStringLiteral("files: (\\d+) saved")).match(result.err);
            QVERIFY2(counts.hasMatch(), qPrintable(result.err));
            QCOMPARE(RowsIn(cli), 3000 + counts.captured(1).toLongLong());
        }
        QVERIFY(!QFile::exists(cli.folder().path() + QStringLiteral("/cis2db.txt")));
    }

    // A folder that may be listed but not searched lists its notices but opens none: each is
    // a failure with the reason, never "not a notice". One that cannot be listed says why.
    void aFolderThatCannotBeSearched() {
        CliProgram cli;
        QVERIFY(cli.isReady());
        const OrdinaryUser user;
        QVERIFY(user.isReady());
        ProgramFolder shared;
        QVERIFY(shared.makeDatabase());
        QVERIFY(OrdinaryUser::MayReach(cli.executable()) && user.give(shared.path()) &&
                user.give(shared.databasePath()));
        ProgramFolder notices;
        const QString notice = WriteFile(notices.path(), "a.plx", Notice().bytes());
        QVERIFY(OrdinaryUser::MayReach(notice));
        const auto post = [&] {
            return user.run(cli.executable(),
                            {"--database", shared.databasePath(), "post", notices.path()});
        };

        SetPermissions(notices.path(), kOthersRead & ~QFileDevice::ExeOther);
        const CliResult unsearchable = post();
        QCOMPARE(unsearchable.exitCode, 1);
        QCOMPARE(unsearchable.out, "< < < ERROR PARSING " + notice.toUpper() +
                                       " > > >\nProcessed 0 new customers : 0 total customers\n");
        QCOMPARE(unsearchable.err, notice + ": cannot read the file: Permission denied\n" +
                                       "1 files: 0 saved, 0 duplicate, 1 failed, 0 not a notice\n");

        SetPermissions(notices.path(), kOthersRead & ~QFileDevice::ReadOther);
        const CliResult unlistable = post();
        QCOMPARE(unlistable.exitCode, 2);
        QCOMPARE(unlistable.err,
                 "postsw-cli: cannot list the folder " + notices.path() + ": Permission denied\n");

        SetPermissions(notices.path(), kOthersRead);
        const CliResult searchable = post();
        QCOMPARE(searchable.exitCode, 0);
        QVERIFY2(searchable.out.endsWith("Processed 1 new customers : 1 total customers\n"),
                 qPrintable(searchable.out + searchable.err));
    }

    // A database copied alone onto a read-only mount, or a file the user may only read in a
    // folder the user may not write, with the side files that a run left beside it: export and
    // copy read it, find and report too, and post fails every notice with the reason that it
    // is read-only.
    void aDatabaseThatCanOnlyBeRead_data() {
        QTest::addColumn<bool>("onAMount");
        QTest::newRow("a read-only mount") << true;
        QTest::newRow("a file the user may only read") << false;
    }
    void aDatabaseThatCanOnlyBeRead() {
        QFETCH(bool, onAMount);
        const SmallFileSystem disk(1024 * 1024);
        if (onAMount && !disk.whyNotMounted().isEmpty()) {
            QSKIP(qPrintable(disk.whyNotMounted()));
        }
        CliProgram cli;
        QVERIFY(cli.isReady());
        const OrdinaryUser user;
        QVERIFY(user.isReady());
        ProgramFolder folder;
        QVERIFY(folder.makeDatabase());
        ProgramFolder notices;
        TestSupport::WriteNotices(notices.path(), 3);
        QVERIFY(OrdinaryUser::MayReach(cli.executable()) &&
                OrdinaryUser::MayReach(folder.databasePath()) &&
                OrdinaryUser::MayReach(notices.path() + QStringLiteral("/n00000.plx")));
        QCOMPARE(cli.run({"--database", folder.databasePath(), "post", notices.path()}).exitCode,
                 0);
        const CliResult written = cli.run({"--database", folder.databasePath(), "export"});
        QCOMPARE(written.exitCode, 0);
        QCOMPARE(written.out.count(u'\n'), 4);
        QString database = folder.databasePath();
        if (onAMount) {
            database = disk.path() + QStringLiteral("/tavik.mdb");
            QVERIFY(QFile::copy(folder.databasePath(), database));
            QVERIFY(disk.remountReadOnly());
        }
        ProgramFolder copyFolder;
        QVERIFY(copyFolder.makeDatabase());
        QVERIFY(user.give(copyFolder.path()) && user.give(copyFolder.databasePath()));
        const auto run = [&](const QStringList& args) {
            return onAMount ? cli.run(args) : user.run(cli.executable(), args);
        };

        const CliResult exported = run({"--database", database, "export"});
        QVERIFY2(exported.exitCode == 0 && exported.err.isEmpty(), qPrintable(exported.err));
        QCOMPARE(exported.out, written.out);
        const CliResult copied = run({"copy", database, copyFolder.databasePath()});
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err));
        QCOMPARE(copied.out, "Copied 3 new customers : 3 total customers\n");
        const CliResult found = run({"--database", database, "find", "SMITH"});
        QVERIFY2(found.exitCode == 0 && found.err.isEmpty(), qPrintable(found.err));
        QCOMPARE(found.out.count(QStringLiteral("John Smith")), 3);
        const CliResult reported = run({"--database", database, "report", "--format", "csv"});
        QVERIFY2(reported.exitCode == 0, qPrintable(reported.err));
        QVERIFY(reported.out.endsWith(QStringLiteral("Total,3,3,75.00,10.50,85.50\r\n")));
        const CliResult posted = run({"--database", database, "post", notices.path()});
        QCOMPARE(posted.exitCode, 1);
        QVERIFY2(posted.err.startsWith("postsw-cli: no customer database is open: the database " +
                                       database + " is read-only\n"),
                 qPrintable(posted.err));
        QCOMPARE(posted.out.count(QStringLiteral("ERROR PARSING")), 3);
    }
};

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_clifaults.moc"
