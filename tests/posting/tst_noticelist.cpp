// The listing of a run: which files of a folder it takes and in which order. The names are kept
// as bytes and compared without making texts where they are ASCII, so the order must still be
// QDir's sort ignoring case in every corner where bytes and texts could part.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "posting/noticelist.h"
#include "support/notices.h"

using Posting::ListedName;
using Posting::NoticeList;

namespace {

QStringList Names(const NoticeList& list) {
    QStringList names;
    for (qsizetype i = 0; i < list.size(); ++i) {
        names << list.name(i);
    }
    return names;
}

}  // namespace

class TestNoticeList : public QObject {
    Q_OBJECT

private slots:
    void nameOrderIgnoringCase_data() {
        QTest::addColumn<QStringList>("expected");
        // Lower case first: '_' sorts before letters only once they are lowered.
        QTest::newRow("case folded before comparing") << QStringList{"_x.plx", "Bx.plx", "cx.plx"};
        QTest::newRow("case only: upper first") << QStringList{"A.plx", "a.plx"};
        QTest::newRow("full stop before digits") << QStringList{"ab.plx", "AB1.plx"};
        QTest::newRow("beyond ASCII after it, folded too") << QStringList{
            "zeta.plx", QString::fromUtf8("\xc3\x89mile.plx"),
            QString::fromUtf8("\xc3\xa9mile.plx"), QString::fromUtf8("\xc3\xa9mile2.plx")};
        QTest::newRow("beyond ASCII: case-folded")
            << QStringList{QString::fromUtf8("\xc3\xa4x.plx"), QString::fromUtf8("\xc3\x96x.plx"),
                           QString::fromUtf8("\xc3\xbcx.plx")};
        QTest::newRow("extension in any case") << QStringList{"a.PLX", "b.Plx", "c.plx"};
    }
    void nameOrderIgnoringCase() {
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (qsizetype i = expected.size() - 1; i >= 0; --i) {
            TestSupport::WriteFile(folder.path(), expected[i], "x");
        }
        QCOMPARE(Names(NoticeList::Of(folder.path())), expected);
    }

    // A watch hands the run the names it found, in any order: they come in the listing's order,
    // and one that is not UTF-8 stays marked as such.
    void givenNamesTakeTheListingsOrder() {
        const QString undecodable = QStringLiteral("b\uFFFD.plx");
        const NoticeList list = NoticeList::Of(QList<ListedName>{
            {QStringLiteral("c.plx")}, {undecodable, false}, {QStringLiteral("A.plx")}});
        QCOMPARE(Names(list), (QStringList{"A.plx", undecodable, "c.plx"}));
        QCOMPARE((QList<bool>{list.decodable(0), list.decodable(1), list.decodable(2)}),
                 (QList<bool>{true, false, true}));
    }

    void onlyVisibleOrdinaryNoticeFiles() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestSupport::WriteFile(folder.path(), QStringLiteral("notice.plx"), "x");
        TestSupport::WriteFile(folder.path(), QStringLiteral(".hidden.plx"), "x");
        TestSupport::WriteFile(folder.path(), QStringLiteral("notice.txt"), "x");
        TestSupport::WriteFile(folder.path(), QStringLiteral("plx"), "x");
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.plx")));
        QStringList expected{"notice.plx"};
#ifdef Q_OS_UNIX
        // A link counts as what it leads to.
        const QByteArray at = QFile::encodeName(folder.path()) + '/';
        QCOMPARE(::symlink("notice.plx", at + "link-to-file.plx"), 0);
        QCOMPARE(::symlink("folder.plx", at + "link-to-folder.plx"), 0);
        QCOMPARE(::symlink("gone", at + "broken-link.plx"), 0);
        QCOMPARE(::mkfifo(at + "pipe.plx", 0600), 0);
        expected.prepend(QStringLiteral("link-to-file.plx"));
#endif
        QCOMPARE(Names(NoticeList::Of(folder.path())), expected);
    }

    // A Maildir's messages are the files of cur/ and new/ as one list; a folder that cannot be
    // listed adds none.
    void filesOfSeveralFoldersInOneOrder() {
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(first.isValid() && second.isValid());
        for (const char* name : {"b", "A.plx", ".hidden"}) {
            TestSupport::WriteFile(first.path(), QString::fromLatin1(name), "x");
        }
        for (const char* name : {"c", "b", "a"}) {
            TestSupport::WriteFile(second.path(), QString::fromLatin1(name), "x");
        }
        const NoticeList list = NoticeList::FilesOf(
            {first.path(), first.path() + QStringLiteral("/missing"), second.path()});
        QCOMPARE(Names(list), (QStringList{"a", "A.plx", "b", "b", "c"}));
        QList<int> folders;
        for (qsizetype i = 0; i < list.size(); ++i) {
            folders << list.folderOf(i);
        }
        QCOMPARE(folders, (QList<int>{2, 0, 0, 2, 2}));
    }

    void folderThatCannotBeListedIsEmpty() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(NoticeList::Of(folder.path() + QStringLiteral("/missing")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNoticeList)
#include "tst_noticelist.moc"
