// Tests of the folder list: what it shows, and which user actions open a folder.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "support/doubleclick.h"
#include "ui/folderlist_p.h"

namespace {

// One row of the tree, with depth 0 for a top-level item.
struct Row {
    QString text;
    int depth;
};

// The list's rows from top to bottom, each with its indentation level.
QList<Row> Rows(FolderList& list) {
    QList<Row> rows;
    // The iterator visits a parent before its children and includes items in collapsed branches,
    // so the order is that of the fully expanded tree.
    for (QTreeWidgetItemIterator it(&list); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) {
            ++depth;
        }
        rows.append({(*it)->text(0), depth});
    }
    return rows;
}

// Searches all levels for the exact text. Returns null when no row or more than one matches, so a
// test cannot act on an ambiguous row.
QTreeWidgetItem* FindRow(FolderList& list, const QString& text) {
    const auto found = list.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

}  // namespace

// Every test works on a real directory tree that init builds anew. The tests set a start folder
// with setPath, attach a spy, act as a user or caller would, and then compare path, current row
// and number of notices.
class TestFolderList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void showsAncestorsThenSubfolders();
    void opens_data();
    void opens();
    void highlightChangesNothing();
    void refusesWhatIsNoFolder_data();
    void refusesWhatIsNoFolder();

private:
    // Gives the absolute path of a name below the temporary directory, cleaned so that it can be
    // compared as text with what path() returns.
    QString folder(const QString& relative) const {
        return QDir::cleanPath(dir_->path() + '/' + relative);
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

// top/ holds beta, Alpha and gamma/inner, a hidden folder and a file.
void TestFolderList::init() {
    // Runs before every test and every data row. Replacing the pointer destroys the previous
    // QTemporaryDir, which removes its folder from disk.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // beta is made before Alpha, so the sorted order expected later does not simply follow
    // creation. The hidden folder and the file must not appear as rows.
    for (const char* sub : {"top/beta", "top/Alpha", "top/gamma/inner", "top/.hidden"}) {
        QVERIFY(QDir(dir_->path()).mkpath(QString::fromLatin1(sub)));
    }
    QFile file(folder("top/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestFolderList::showsAncestorsThenSubfolders() {
    FolderList list;
    QVERIFY(list.setPath(folder("top")));

    const QList<Row> rows = Rows(list);
    const QStringList ancestors = folder("top").split('/', Qt::SkipEmptyParts);
    // One row for the root, one for each part of the path including top itself, and three
    // subfolders. For /tmp/x/top that is 1 + 3 + 3 = 7.
    QCOMPARE(rows.size(), 1 + ancestors.size() + 3);
    QCOMPARE(rows[0].text, QDir::toNativeSeparators(QDir::rootPath()));
    for (int i = 0; i < ancestors.size(); ++i) {
        QCOMPARE(rows[1 + i].text, ancestors[i]);
        QCOMPARE(rows[1 + i].depth, 1 + i);
    }
    // Since row 0 is the root, the number of path parts is also the index and depth of the open
    // folder. With /tmp/x/top it is row 3, and its subfolders are rows 4 to 6 at depth 4.
    const int open = ancestors.size();
    QCOMPARE(list.currentItem()->text(0), QStringLiteral("top"));
    QStringList subfolders;
    for (int i = open + 1; i < rows.size(); ++i) {
        subfolders << rows[i].text;
        QCOMPARE(rows[i].depth, open + 1);
    }
    QCOMPARE(subfolders, QStringList({"Alpha", "beta", "gamma"}));
}

void TestFolderList::opens_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("opened");

    QTest::newRow("double-click a subfolder") << "top"
                                              << "beta" << false << "top/beta";
    QTest::newRow("double-click an ancestor") << "top/gamma/inner"
                                              << "top" << false << "top";
    // Start and result are the same here, so this row expects no notice.
    QTest::newRow("double-click the open folder") << "top/gamma"
                                                  << "gamma" << false << "top/gamma";
    QTest::newRow("Enter on a subfolder") << "top/gamma"
                                          << "inner" << true << "top/gamma/inner";
    QTest::newRow("Enter on an ancestor") << "top/gamma"
                                          << "top" << true << "top";
}

void TestFolderList::opens() {
    QFETCH(QString, start);
    QFETCH(QString, row);
    QFETCH(bool, byKey);
    QFETCH(QString, opened);

    FolderList list;
    // The window has to be tall enough to show the rows without scrolling, because the
    // double-click goes to a position in the viewport.
    list.resize(300, 600);
    QVERIFY(list.setPath(folder(start)));
    list.show();
    // Key events need an active window, so exposure alone is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&list));
    QSignalSpy changes(&list, &FolderList::pathChanged);

    QTreeWidgetItem* item = FindRow(list, row);
    QVERIFY(item);
    if (byKey) {
        // Making the row current only highlights it; the Return key is what opens it.
        list.setCurrentItem(item);
        QTest::keyClick(&list, Qt::Key_Return);
    } else {
        TestSupport::DoubleClick(list.viewport(), list.visualItemRect(item).center());
    }

    QCOMPARE(list.path(), folder(opened));
    QCOMPARE(changes.size(), opened == start ? 0 : 1);
    QCOMPARE(list.currentItem()->text(0), QFileInfo(folder(opened)).fileName());
    // The rows give names only; the open folder's whole path is the list's tooltip.
    QCOMPARE(list.toolTip(), QDir::toNativeSeparators(folder(opened)));
}

void TestFolderList::highlightChangesNothing() {
    FolderList list;
    list.resize(300, 600);
    QVERIFY(list.setPath(folder("top")));
    list.show();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    QSignalSpy changes(&list, &FolderList::pathChanged);

    QTreeWidgetItem* beta = FindRow(list, QStringLiteral("beta"));
    // A single click highlights beta and Down moves on to gamma. The open folder stays top
    // throughout, so browsing the rows is separate from opening one.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(beta).center());
    QTest::keyClick(&list, Qt::Key_Down);

    QCOMPARE(list.currentItem()->text(0), QStringLiteral("gamma"));
    QCOMPARE(list.path(), folder("top"));
    QCOMPARE(changes.size(), 0);
}

void TestFolderList::refusesWhatIsNoFolder_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("missing folder") << "top/missing";
    QTest::newRow("file") << "top/notes.txt";
    QTest::newRow("empty path") << "";
}

void TestFolderList::refusesWhatIsNoFolder() {
    QFETCH(QString, target);
    FolderList list;
    QVERIFY(list.setPath(folder("top/beta")));
    QSignalSpy changes(&list, &FolderList::pathChanged);

    // The empty target is passed as it is, because folder("") would give the temporary directory
    // itself, which exists and would be no case for refusal.
    QVERIFY(!list.setPath(target.isEmpty() ? target : folder(target)));
    // A refused path leaves the earlier folder, its highlighted row and the notice count
    // untouched.
    QCOMPARE(list.path(), folder("top/beta"));
    QCOMPARE(list.currentItem()->text(0), QStringLiteral("beta"));
    QCOMPARE(changes.size(), 0);
}

QTEST_MAIN(TestFolderList)
#include "tst_folderlist.moc"
