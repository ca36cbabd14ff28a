// Where the programs find the customer database, and how a location is shown.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "store/databaselocation.h"
#include "support/programfolder.h"

using TestSupport::ProgramFolder;

class TestDatabaseLocation : public QObject {
    Q_OBJECT

private slots:
    // The user's own folders are those of a home of the test's own.
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.filePath("cache")));
    }
    void cleanup() {
        qunsetenv("POSTSW_DATABASE");
        QFile::remove(configFolder() + "/postsw.ini");
    }

    void firstThatIsSetWins_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QByteArray>("programIni");
        QTest::addColumn<QByteArray>("userIni");
        QTest::addColumn<QString>("expected");  // "@" stands for the program folder, "~" for
                                                // the user's config folder of the program
        QTest::addColumn<QString>("source");
        const QString uri = QStringLiteral("postgresql:///customers?host=/run/pg");
        const QString programIni = QStringLiteral("@/postsw.ini");
        const QString userIni = QStringLiteral("~/postsw.ini");
        QTest::newRow("nothing set")
            << QString() << QString() << QByteArray() << QByteArray() << "@/tavik.mdb"
            << "the default, beside the program";
        QTest::newRow("program's ini, relative path")
            << QString() << QString() << QByteArray("database=data/shop.mdb\n") << QByteArray()
            << "@/data/shop.mdb" << programIni;
        QTest::newRow("program's ini, URI")
            << QString() << QString() << QByteArray("database=\"" + uri.toUtf8() + "\"\n")
            << QByteArray() << uri << programIni;
        QTest::newRow("user's ini, relative path")
            << QString() << QString() << QByteArray() << QByteArray("database=own.mdb\n")
            << "~/own.mdb" << userIni;
        QTest::newRow("user's ini over the program's")
            << QString() << QString() << QByteArray("database=shop.mdb\n")
            << QByteArray("database=/srv/own.mdb\n") << "/srv/own.mdb" << userIni;
        QTest::newRow("user's ini without the key")
            << QString() << QString() << QByteArray("database=shop.mdb\n")
            << QByteArray("other=1\n") << "@/shop.mdb" << programIni;
        QTest::newRow("environment over the ini files")
            << QString() << uri << QByteArray("database=shop.mdb\n")
            << QByteArray("database=own.mdb\n") << uri
            << "the environment variable POSTSW_DATABASE";
        QTest::newRow("option over all")
            << QStringLiteral("/x/y.mdb") << uri << QByteArray("database=shop.mdb\n")
            << QByteArray("database=own.mdb\n") << "/x/y.mdb"
            << "the option --database";
    }
    void firstThatIsSetWins() {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QByteArray, programIni);
        QFETCH(QByteArray, userIni);
        QFETCH(QString, expected);
        QFETCH(QString, source);
        ProgramFolder program;
        if (!programIni.isEmpty()) {
            TestSupport::WriteFile(program.path(), QStringLiteral("postsw.ini"), programIni);
        }
        if (!userIni.isEmpty()) {
            TestSupport::WriteFile(configFolder(), QStringLiteral("postsw.ini"), userIni);
        }
        if (!environment.isEmpty()) {
            qputenv("POSTSW_DATABASE", environment.toUtf8());
        }
        const auto placed = [&](QString path) {
            return QDir::toNativeSeparators(
                path.replace(u'@', program.path()).replace(u'~', configFolder()));
        };
        const Store::DatabaseSetting setting = Store::FindDatabaseLocation(program.path(), option);
        QCOMPARE(setting.location, placed(expected));
        QCOMPARE(setting.describeSource(), placed(source));
        QCOMPARE(Store::IniFiles(program.path()),
                 QStringList({placed("@/postsw.ini"), placed("~/postsw.ini")}));
    }

    // A folder of programs that the system keeps free of data holds none even where root may
    // write into it; a folder of the user's own holds the default database and the work file.
    void userFoldersWhereTheProgramsFolderIsNotTheirs_data() {
        QTest::addColumn<QString>("programFolder");  // "@" stands for a temporary folder
        QTest::addColumn<bool>("beside");
        QTest::newRow("a folder of the user's own") << "@" << true;
#ifdef Q_OS_UNIX
        QTest::newRow("/usr/bin") << "/usr/bin" << false;
        QTest::newRow("/bin, a link to it on merged systems") << "/bin" << false;
#endif
    }
    void userFoldersWhereTheProgramsFolderIsNotTheirs() {
        QFETCH(QString, programFolder);
        QFETCH(bool, beside);
        ProgramFolder temporary;
        programFolder.replace(u'@', temporary.path());
        QCOMPARE(Store::KeepsDataBesideProgram(programFolder), beside);
        const Store::DatabaseSetting setting = Store::FindDatabaseLocation(programFolder);
        const QString native = QDir::toNativeSeparators(programFolder);
        if (beside) {
            QCOMPARE(setting.location, QDir::toNativeSeparators(programFolder + "/tavik.mdb"));
            QCOMPARE(Store::WorkFolder(programFolder), native);
        } else {
            QCOMPARE(setting.location,
                     QDir::toNativeSeparators(home_.filePath("data/postsw/tavik.mdb")));
            QCOMPARE(setting.describeSource(),
                     "the default: your own data folder, since the program's folder is shared");
            QCOMPARE(Store::WorkFolder(programFolder),
                     QDir::toNativeSeparators(home_.filePath("cache/postsw")));
        }
    }

    void passwordIsMaskedForDisplay_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password")
            << "postgresql://ann:s3cr%40t:x@db.example:5432/shop?sslmode=require"
            << "postgresql://ann:***@db.example:5432/shop?sslmode=require";
        QTest::newRow("password parameter")
            << "postgres://db/shop?user=ann&password=s3cret&sslmode=verify-full"
            << "postgres://db/shop?user=ann&password=***&sslmode=verify-full";
        QTest::newRow("no password") << "postgresql://ann@db/shop"
                                     << "postgresql://ann@db/shop";
        QTest::newRow("a file") << "/home/ann/pass:word@x.mdb"
                                << "/home/ann/pass:word@x.mdb";
    }
    void passwordIsMaskedForDisplay() {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QCOMPARE(Store::LocationForDisplay(location), shown);
    }

private:
    QString configFolder() const {
        return home_.filePath("config/postsw");
    }

    QTemporaryDir home_;
};

QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "tst_databaselocation.moc"
