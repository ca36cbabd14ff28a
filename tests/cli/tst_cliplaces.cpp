// Where a user's data lives: beside the program in a folder of their own, in their own folders
// when the program's folder is shared.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "support/cliprogram.h"
#include "support/ordinaryuser.h"

using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::Notice;
using TestSupport::OrdinaryUser;
using TestSupport::ProgramFolder;
using TestSupport::WriteFile;

namespace {

// Qt reports the mode's owner bits as the Owner flags and the rights of the asking process as the
// User flags, so an exact comparison with permissions() needs both sets. One group or other bit
// more makes it fail.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// The program's folder made read-only for as long as this lives.
class ReadOnlyFolder {
public:
    // Mode 0555: nobody may write, the owner included, yet the program in the folder can still be
    // found and started.
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    // Gives the owner write access back, without which the folder's entries could not be removed.
    // The mode becomes 0700, whatever it was before.
    ~ReadOnlyFolder() { QFile::setPermissions(path_, kOwnerOnly); }

private:
    QString path_;
};

}  // namespace

// One test has another user run the program from a folder they cannot write; the other runs it
// from a folder of its own and checks what it says about its locations.
class TestCliPlaces : public QObject {
    Q_OBJECT

private slots:
    // The steps share one home folder and build on each other: where, a post that finds no
    // database, makedb, a first post, then a repeat.
    void sharedProgramFolderKeepsEachUsersDataInTheirOwn() {
        CliProgram cli;
        OrdinaryUser user;
        ProgramFolder notices;
        QVERIFY(cli.isReady() && user.isReady());
        const QString notice = WriteFile(notices.path(), "a.plx", Notice().bytes());
        // Checked up front, so that a path closed to the other user fails here and not as puzzling
        // output further down.
        QVERIFY(OrdinaryUser::MayReach(cli.executable()) && OrdinaryUser::MayReach(notice));
        // Must stay a named object, since a temporary would restore the rights at the semicolon.
        // Declared after cli, it is destroyed first, while the folder still exists.
        const ReadOnlyFolder readOnly(cli.folder().path());
        const QString program = cli.executable();
        // Spelled out from the user's home, because QStandardPaths would answer for the account
        // running the test.
        const QString data = user.home() + "/.local/share/postsw";
        const QString database = data + "/tavik.mdb";

        const CliResult where = user.run(program, {"where"});
        QCOMPARE(where.exitCode, 0);
        QCOMPARE(where.out, "database: " + database +
                                "\nfrom: the default: your own data folder, since the program's "
                                "folder is shared\nwork file: " +
                                user.home() +
                                "/.cache/postsw/cis2db.txt\nini files: " + cli.folder().path() +
                                "/postsw.ini, " + user.home() + "/.config/postsw/postsw.ini\n");

        // Nothing is made until the user asks, and the reason tells how to ask.
        const CliResult missing = user.run(program, {"post", notices.path()});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.startsWith("postsw-cli: no customer database is open: no database "
                                        "file " +
                                        database + "; make one with: postsw-cli makedb " +
                                        database + "\n"),
                 qPrintable(missing.err));
        // The failed post must not have created the database as a side effect.
        QVERIFY(!QFileInfo::exists(database));

        const CliResult made = user.run(program, {"makedb"});
        QCOMPARE(made.exitCode, 0);
        QCOMPARE(made.out, "Made " + database + "\n");
        QCOMPARE(QFileInfo(data).permissions(), kOwnerOnly);

        const CliResult posted = user.run(program, {"post", notices.path()});
        QCOMPARE(posted.exitCode, 0);
        QCOMPARE(posted.out,
                 "Parsed " + notice + " ! ! !\nProcessed 1 new customers : 1 total customers\n");
        // The same notice again adds no row and prints no "Parsed" line, so the total stays at 1.
        const CliResult again = user.run(program, {"post", notices.path()});
        QCOMPARE(again.out, QStringLiteral("Processed 0 new customers : 1 total customers\n"));
        // A missing folder has no permissions at all, so this also proves that the cache folder
        // was made, while the work file in it is gone.
        QCOMPARE(QFileInfo(user.home() + "/.cache/postsw").permissions(), kOwnerOnly);
        QVERIFY(!QFileInfo::exists(user.home() + "/.cache/postsw/cis2db.txt"));
        QCOMPARE(QDir(cli.folder().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"postsw-cli"});
    }

    // The program's folder of the user's own: as ever, beside the program, unless an ini file
    // says otherwise; --version says the same as `where`.
    void versionAndWhereTellTheLocationAndWhy_data() {
        QTest::addColumn<QStringList>("args");
        // Empty means that no ini file is written.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");  // "@/" stands for the program's folder
        QTest::newRow("--version") << QStringList{"--version"} << QByteArray()
                                   << "postsw-cli 1.0\ndatabase: @/tavik.mdb\nfrom: the default, "
                                      "beside the program\n";
        // The relative shop.mdb is expected beside the ini file, in the program's folder.
        QTest::newRow("where, from the ini file")
            << QStringList{"where"} << QByteArray("database = shop.mdb\n")
            << "database: @/shop.mdb\nfrom: @/postsw.ini\nwork file: @/cis2db.txt\n";
        // Only s3cret turns into ***; user, host and database name stay readable.
        QTest::newRow("a password is masked")
            << QStringList{"--database", "postgresql://ann:s3cret@db/shop", "--version"}
            << QByteArray()
            << "postsw-cli 1.0\ndatabase: postgresql://ann:***@db/shop\nfrom: the option "
               "--database\n";
    }
    void versionAndWhereTellTheLocationAndWhy() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        CliProgram cli;
        QVERIFY(cli.isReady());
        if (!ini.isEmpty()) {
            WriteFile(cli.folder().path(), "postsw.ini", ini);
        }
        const CliResult result = cli.run(args);
        QCOMPARE(result.exitCode, 0);
        // Compares just the beginning, so a row may leave out later lines, as the `where` row does
        // with the ini files. The placeholder includes its slash, so the "@db" in the masked
        // address is left alone.
        QVERIFY2(result.out.startsWith(expected.replace("@/", cli.folder().path() + "/")),
                 qPrintable(result.out));
        QVERIFY(result.err.isEmpty());
    }
};

// Needs no display, as it sets up a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliPlaces)
#include "tst_cliplaces.moc"
