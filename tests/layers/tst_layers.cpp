// The layers of the program: which folders of src/ the files of each folder may include from.
// A file that includes a header of a folder below it in no layer, or a header that is internal
// to another folder (_p.h), turns this suite red, whether or not the build would notice.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What each folder may use besides itself; a folder missing here is in no layer yet.
const QHash<QString, QStringList> kMayUse = {
    {"textutil", {}},
    {"customer", {"textutil"}},
    {"posting", {"customer", "textutil"}},
    {"mail", {"posting", "customer", "textutil"}},
    {"store", {"customer", "textutil"}},
    {"sysinfo", {}},
    {"ui", {"posting", "mail", "customer", "sysinfo", "textutil"}},
    {"cli", {"posting", "mail", "customer", "store", "textutil"}},
    {"app", {"ui", "cli", "store"}},
};

/// Every include of the files under `src` that breaks the layers, one line each.
QStringList LayerBreaks(const QString& src) {
    // Group 1 is the text before the first slash and group 2 the rest: "store/pgsession_p.h" gives
    // store and pgsession_p.h. An include in angle brackets, or of a bare file name, does not
    // match and is not judged. A path that starts with "../" gives ".." as its folder, which no
    // list holds, so it is reported.
    static const QRegularExpression include(
        QStringLiteral(R"re(^\s*#\s*include\s*"([^/"]+)/([^"]+)")re"),
        QRegularExpression::MultilineOption);
    QStringList breaks;
    // Files with other endings are not looked at. Subfolders are searched at any depth, and their
    // files count as part of the top folder.
    QDirIterator files(src,
                       {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString file = QDir(src).relativeFilePath(path);
        // ui/parts/a.cpp belongs to ui. A file that lies directly in src has no slash, so its own
        // name is taken as the folder, and it is reported as being in no layer.
        const QString folder = file.section(u'/', 0, 0);
        // This comes before the lookup below, which would give an empty list for an unknown folder
        // and so report its includes one by one. Such a file gets a single line and its includes
        // are not examined.
        if (!kMayUse.contains(folder)) {
            breaks << QStringLiteral("%1: src/%2 is in no layer").arg(file, folder);
            continue;
        }
        QFile source(path);
        // A file that cannot be read counts as a break, so the suite does not turn green over
        // something it has not seen.
        if (!source.open(QIODevice::ReadOnly)) {
            breaks << QStringLiteral("%1: cannot be read").arg(file);
            continue;
        }
        const QString text = QString::fromUtf8(source.readAll());
        for (const QRegularExpressionMatch& match : include.globalMatch(text)) {
            const QString used = match.captured(1);
            const QString header = used + u'/' + match.captured(2);
            // The table does not list a folder under itself, so this has to come before the
            // lookup. It also lets a folder use its own _p.h headers.
            if (used == folder) {
                continue;
            }
            // An include gives one line at most. The _p.h rule is reached only for a folder that
            // may be used: store/sqlitestore_p.h from ui is reported for the folder,
            // posting/readahead_p.h from ui for being internal.
            if (!kMayUse[folder].contains(used)) {
                breaks << QStringLiteral("%1 includes %2: %3 may not use %4")
                              .arg(file, header, folder, used);
            } else if (header.endsWith(QLatin1String("_p.h"))) {
                breaks << QStringLiteral("%1 includes %2, which is internal to %3")
                              .arg(file, header, used);
            }
        }
    }
    // QDirIterator promises no order, so sorting keeps the message the same from one machine to
    // the next.
    breaks.sort();
    return breaks;
}

}  // namespace

// One test judges the real tree. The other shows that LayerBreaks() does find a break, and that it
// lets permitted includes pass.
class TestLayers : public QObject {
    Q_OBJECT

private slots:
    void sourceTreeKeepsItsLayers() {
        const QStringList breaks = LayerBreaks(QStringLiteral(POSTSW_SOURCE_DIR "/src"));
        QVERIFY2(breaks.isEmpty(), qPrintable(breaks.join(u'\n')));
    }

    // One file planted in a tree of its own, with one include.
    void plantedInclude_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("breaks");
        // In these rows true stands for exactly one line from LayerBreaks() and false for none.
        // The name of each row says what the planted include would mean in the program.
        QTest::newRow("the window calls the store factory") << "ui/planted.cpp"
                                                            << "store/storefactory.h" << true;
        QTest::newRow("the window takes an engine") << "ui/planted.cpp"
                                                    << "store/sqlitestore_p.h" << true;
        QTest::newRow("the model knows the run") << "customer/planted.h"
                                                 << "posting/postingrun.h" << true;
        QTest::newRow("an engine knows the run") << "store/planted.cpp"
                                                 << "posting/runlog.h" << true;
        QTest::newRow("text utilities know a row") << "textutil/planted.cpp"
                                                   << "customer/customerrow.h" << true;
        QTest::newRow("the command line opens a window") << "cli/planted.cpp"
                                                         << "ui/frmpostsw.h" << true;
        QTest::newRow("the window reads ahead itself") << "ui/planted.cpp"
                                                       << "posting/readahead_p.h" << true;
        // fax is not in the table, so this row is reported for its folder, whatever it includes.
        QTest::newRow("a folder in no layer") << "fax/planted.cpp"
                                              << "posting/postingrun.h" << true;
        QTest::newRow("a mailbox opens a store") << "mail/planted.cpp"
                                                 << "store/storefactory.h" << true;
        QTest::newRow("a mailbox is a notice source") << "mail/planted.h"
                                                      << "posting/noticesource.h" << false;
        QTest::newRow("the window posts") << "ui/planted.cpp"
                                          << "posting/postingrun.h" << false;
        QTest::newRow("the command line opens a store") << "cli/planted.cpp"
                                                        << "store/storefactory.h" << false;
        QTest::newRow("the run saves rows") << "posting/planted.cpp"
                                            << "customer/customerstore.h" << false;
        // The same ending is refused in the row for readahead_p.h. Here it passes because file and
        // header share a folder.
        QTest::newRow("a header of its own") << "store/planted.cpp"
                                             << "store/pgsession_p.h" << false;
    }
    void plantedInclude() {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(bool, breaks);
        // Each row gets an empty tree, so the number of breaks can come only from the one planted
        // file.
        QTemporaryDir src;
        QVERIFY(src.isValid());
        // QFile::open() makes no folders, so the layer's folder has to exist first.
        QVERIFY(QDir(src.path()).mkpath(file.section(u'/', 0, 0)));
        QFile planted(src.filePath(file));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        // The angle include must add nothing to the count. The header named in quotes is not
        // created, since LayerBreaks() reads text and does not follow includes.
        planted.write("// planted\n#include <QString>\n\n#include \"" + header.toUtf8() + "\"\n");
        // Closing flushes the buffer. Without it LayerBreaks() could open a file that is still
        // empty and find no break in it.
        planted.close();
        QCOMPARE(LayerBreaks(src.path()).size(), breaks ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
