// The program folder that `cmake --install` makes from this build: what it holds, that it runs
// from where it was put, and that installing again keeps the customers.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "store/storefactory.h"
#include "support/programfolder.h"

using TestSupport::Notice;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

/// Installs this build into `prefix`; on failure `log` holds what cmake said.
[[nodiscard]] bool Install(const QString& prefix, QString* log) {
    QProcess cmake;
    // Merged, so that the log keeps errors next to the output they belong to.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(POSTSW_CMAKE_COMMAND),
                {"--install", QStringLiteral(POSTSW_BUILD_DIR), "--prefix", prefix});
    const bool finished = cmake.waitForFinished(120000);
    *log = QString::fromLocal8Bit(cmake.readAll());
    // Reached when cmake could not start or ran past two minutes; its output may then be empty, so
    // the reason from QProcess is added.
    if (!finished) {
        *log += cmake.errorString();
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
}

/// The rows of the database at `database`; -1 when they cannot be counted.
qint64 Customers(const QString& database) {
    return Store::OpenCustomerStore(database)->rowCount().value_or(-1);
}

// exitCode is meaningful only when finished is true; a program that did not start, timed out or
// crashed leaves finished false.
struct CliRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs the installed postsw-cli as a user would: from another folder and with no database
/// named, so that it must find the one in its own folder.
CliRun RunInstalledCli(const QString& prefix, const QStringList& args) {
    // Declared before the process, so the folder is removed only after the QProcess that works in
    // it is gone.
    QTemporaryDir elsewhere;
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value inherited from the tester's shell would name a database, and the run would no longer
    // have to find its own.
    environment.remove(QStringLiteral("POSTSW_DATABASE"));
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(elsewhere.path());
    cli.start(QDir(prefix).filePath(QStringLiteral(POSTSW_CLI_FILE)), args);
    CliRun run;
    run.finished = cli.waitForFinished(120000) && cli.exitStatus() == QProcess::NormalExit;
    run.exitCode = cli.exitCode();
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    // Adds the reason for a failed start. QProcess gives a text even when nothing went wrong, so
    // err is for failure messages and not for exact comparison.
    run.err = QString::fromLocal8Bit(cli.readAllStandardError()) + cli.errorString();
    return run;
}

}  // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void folderHoldsTheProgramsAndAnEmptyDatabase() {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QString log;
        QVERIFY2(Install(prefix.path(), &log), qPrintable(log));

        const QDir folder(prefix.path());
        // The file names come from the build, as they can differ by platform.
        for (const char* program : {POSTSW_GUI_FILE, POSTSW_CLI_FILE}) {
            const QFileInfo file(folder.filePath(QString::fromUtf8(program)));
            QVERIFY2(file.isFile() && file.isExecutable(), program);
        }
        QCOMPARE(ReadFile(folder.filePath("README.md")),
                 ReadFile(QStringLiteral(POSTSW_SOURCE_DIR "/README.md")));
        // 0 also shows that the database exists and opens, since Customers gives -1 otherwise.
        QCOMPARE(Customers(folder.filePath("tavik.mdb")), 0);
#if defined(Q_OS_LINUX)
        QVERIFY(QFileInfo(folder.filePath("share/icons/hicolor/32x32/apps/postsw.png")).isFile());
        const QByteArray entry = ReadFile(folder.filePath("share/applications/postsw.desktop"));
        // The entry must start the program by its full path in this prefix. The line feeds on both
        // sides make the whole line match, so a longer path or added arguments would fail.
        QVERIFY2(entry.contains("\nExec=" + QFile::encodeName(folder.filePath("postsw")) + '\n'),
                 entry.constData());
        // A bare name, without path or extension, is looked up in the icon theme, where the
        // postsw.png checked above answers to it.
        QVERIFY2(entry.contains("\nIcon=postsw\n"), entry.constData());
#endif
    }

    void installedCliPostsIntoItsFolder() {
        QTemporaryDir prefix;
        QTemporaryDir notices;
        QVERIFY(prefix.isValid() && notices.isValid());
        QString log;
        QVERIFY2(Install(prefix.path(), &log), qPrintable(log));
        const QString notice = WriteFile(notices.path(), "a.plx", Notice().bytes());

        const CliRun run = RunInstalledCli(prefix.path(), {"post", notices.path()});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out,
                 "Parsed " + notice + " ! ! !\nProcessed 1 new customers : 1 total customers\n");
        // The run was given no database, so a row here shows that it used the one in its own
        // folder.
        QCOMPARE(Customers(QDir(prefix.path()).filePath("tavik.mdb")), 1);
    }

    void secondInstallKeepsTheDatabase() {
        QTemporaryDir prefix;
        QTemporaryDir notices;
        QVERIFY(prefix.isValid() && notices.isValid());
        QString log;
        QVERIFY2(Install(prefix.path(), &log), qPrintable(log));
        // One customer is posted before the second install; with an empty database, a replacement
        // could go unnoticed.
        WriteFile(notices.path(), "a.plx", Notice().bytes());
        const CliRun run = RunInstalledCli(prefix.path(), {"post", notices.path()});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        const QString database = QDir(prefix.path()).filePath("tavik.mdb");
        // The bytes are taken after the run has ended and before the second install, so any
        // difference below comes from installing.
        const QByteArray posted = ReadFile(database);

        QVERIFY2(Install(prefix.path(), &log), qPrintable(log));
        // Comparing bytes is stricter than the count: a database that was rebuilt with the same
        // row would still fail.
        QCOMPARE(ReadFile(database), posted);
        QCOMPARE(Customers(database), 1);
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
