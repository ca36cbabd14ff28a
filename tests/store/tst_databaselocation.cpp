// Where the programs find the customer database, and how a location is shown.
#include <QDir>
#include <QTest>

#include "store/databaselocation.h"
#include "support/programfolder.h"

using TestSupport::ProgramFolder;

class TestDatabaseLocation : public QObject {
    Q_OBJECT

private slots:
    void firstThatIsSetWins_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");  // "@" stands for the program folder
        const QString uri = QStringLiteral("postgresql:///customers?host=/run/pg");
        QTest::newRow("nothing set") << QString() << QString() << QByteArray() << "@/tavik.mdb";
        QTest::newRow("ini, relative path")
            << QString() << QString() << QByteArray("database=data/shop.mdb\n")
            << "@/data/shop.mdb";
        QTest::newRow("ini, URI") << QString() << QString()
                                  << QByteArray("database=\"" + uri.toUtf8() + "\"\n") << uri;
        QTest::newRow("environment over ini")
            << QString() << uri << QByteArray("database=shop.mdb\n") << uri;
        QTest::newRow("option over all")
            << QStringLiteral("/x/y.mdb") << uri << QByteArray("database=shop.mdb\n") << "/x/y.mdb";
    }
    void firstThatIsSetWins() {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        ProgramFolder program;
        if (!ini.isEmpty()) {
            TestSupport::WriteFile(program.path(), QStringLiteral("postsw.ini"), ini);
        }
        if (environment.isEmpty()) {
            qunsetenv("POSTSW_DATABASE");
        } else {
            qputenv("POSTSW_DATABASE", environment.toUtf8());
        }
        expected.replace(u'@', program.path());
        QCOMPARE(Store::DatabaseLocation(program.path(), option),
                 QDir::toNativeSeparators(expected));
        qunsetenv("POSTSW_DATABASE");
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
};

QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "tst_databaselocation.moc"
