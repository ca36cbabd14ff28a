// The manual page and the bash completion of postsw-cli against the program itself: every
// command and option that its --help lists is in both, and the completion offers what each
// place takes.
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "support/cliprogram.h"

using TestSupport::CliProgram;
using TestSupport::CliResult;
using TestSupport::ReadFile;
using TestSupport::RunToEnd;
using TestSupport::WriteFile;

namespace {

// Holds the manual page and the bash completion to what the program's own --help prints, so a
// command or option added to the program fails here until both files have it. Commands and Options
// parse the help text into names; the manual page is searched for those names as bytes, and
// Completed runs the completion in a real bash to compare what it offers. A table of typed command
// lines then covers the values and file names that --help does not list.
const QString kManualPage = QStringLiteral(POSTSW_SOURCE_DIR "/packaging/postsw-cli.1");
const QString kCompletion = QStringLiteral(POSTSW_SOURCE_DIR "/packaging/postsw-cli.bash");

// The lines of a --help section ("Options:", "Commands:") up to the next blank line.
QStringList Section(const QString& help, const QString& heading) {
    // The heading must fill a line of its own. The match begins at the line feed before it, so the
    // section's first line starts heading.size() + 2 further on: 11 for "Commands:", past its 9
    // characters and both line feeds. A missing heading gives an empty list.
    const qsizetype start = help.indexOf(u'\n' + heading + u'\n');
    if (start < 0) {
        return {};
    }
    QStringList lines;
    for (const QString& line : help.mid(start + heading.size() + 2).split(u'\n')) {
        if (line.isEmpty()) {
            break;
        }
        lines << line;
    }
    return lines;
}

// Takes the first word of each line in the section, so every line there must begin with a command;
// a description wrapped onto a second line would be read as one.
QStringList Commands(const CliProgram& cli) {
    QStringList names;
    for (const QString& line : Section(cli.run({"--help"}).out, QStringLiteral("Commands:"))) {
        names << line.trimmed().section(u' ', 0, 0);
    }
    return names;
}

// The options that `args --help` lists, short and long.
QSet<QString> Options(const CliProgram& cli, const QStringList& command) {
    // "  -h, --help" captures "-h, " and "--help". The short form is optional, and the two-space
    // indent keeps out description lines that are indented further.
    static const QRegularExpression option(QStringLiteral("^  (-\\w, )?(--[\\w-]+)"));
    QSet<QString> names;
    for (const QString& line :
         Section(cli.run(command + QStringList{"--help"}).out, QStringLiteral("Options:"))) {
        const QRegularExpressionMatch match = option.match(line);
        if (match.hasMatch()) {
            names << match.captured(2);
            if (match.hasCaptured(1)) {
                // Drops the comma and the blank, leaving "-h".
                names << match.captured(1).chopped(2);
            }
        }
    }
    return names;
}

// What the completion offers for a command line typed up to the cursor, in `folder`.
QStringList Completed(const QString& typed, const QString& folder = QDir::tempPath()) {
    // Sets the variables that bash would set and calls the completion function directly. After the
    // script come $0 and then $1 to $3, so paths need no quoting of their own. A line that is
    // empty or ends in a blank puts the cursor on a new, empty word: "export --format " becomes
    // postsw-cli, export, --format and '', with COMP_CWORD 3, while "ex" gives COMP_CWORD 1.
    const CliResult result = RunToEnd(
        QStringLiteral("bash"),
        {"-c",
         "cd \"$2\" && source \"$1\" && read -ra words <<< \"$3\"; "
         "[[ -z $3 || $3 == *' ' ]] && words+=(''); COMP_WORDS=(postsw-cli \"${words[@]}\"); "
         "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _postsw_cli; printf '%s\\n' \"${COMPREPLY[@]}\"",
         "bash", kCompletion, folder, typed});
    // With nothing to offer, printf still writes one blank line; skipping empty parts turns that
    // into an empty list. Sorting makes the order of COMPREPLY irrelevant.
    QStringList offered = result.out.split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

QSet<QString> AsSet(const QStringList& list) {
    return {list.begin(), list.end()};
}

}  // namespace

class TestCliDocs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(cli_.isReady());
        // If the help could not be parsed, the loops over Commands would run zero times and pass;
        // this stops the whole test first.
        QVERIFY(Commands(cli_).contains(QStringLiteral("post")));
    }

    void manualPageHasEveryCommandAndOption() {
        const QByteArray page = ReadFile(kManualPage);
        // The page writes each hyphen as \-, so --dry-run is searched for as \-\-dry\-run.
        const auto roff = [](const QString& text) {
            return QString(text).replace(u'-', QStringLiteral("\\-")).toUtf8();
        };
        for (const QString& command : Commands(cli_)) {
            QVERIFY2(page.contains(".SS " + command.toUtf8()) ||
                         page.contains(".SS \"" + command.toUtf8()),
                     qPrintable(command));
            QVERIFY2(page.contains("\n.SY \"postsw-cli " + command.toUtf8() + '"'),
                     qPrintable(command + " is not in the SYNOPSIS"));
            for (const QString& option : Options(cli_, {command})) {
                QVERIFY2(page.contains(roff(option)), qPrintable(command + ' ' + option));
            }
        }
        // With no command, Options reads the help of the program itself.
        for (const QString& option : Options(cli_, {})) {
            QVERIFY2(page.contains(roff(option)), qPrintable(option));
        }
        for (const char* section : {"EXIT STATUS", "ENVIRONMENT", "FILES"}) {
            QVERIFY2(page.contains(QByteArray("\n.SH ") + section + '\n'), section);
        }
    }

    void completionOffersEveryCommandAndOption() {
        QStringList commands = Commands(cli_);
        commands.sort();
        QCOMPARE(Completed(QString()), commands);
        QCOMPARE(AsSet(Completed(QStringLiteral("-"))), Options(cli_, {}));
        for (const QString& command : Commands(cli_)) {
            QCOMPARE(AsSet(Completed(command + QStringLiteral(" -"))), Options(cli_, {command}));
        }
    }

    void completionOffersWhatEachPlaceTakes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // Expected lists must be in sorted order, as Completed returns them. A trailing blank in
        // the typed text asks for the next word; without it the last word is still being
        // completed.
        QTest::newRow("a command begun") << "ex" << QStringList{"export"};
        // a.mdb is the option's value and must not be taken for the command, so p is still
        // completed as one.
        QTest::newRow("after --database") << "--database a.mdb p" << QStringList{"post"};
        QTest::newRow("export --format") << "export --format " << QStringList{"csv", "json"};
        QTest::newRow("find --format") << "find --format " << QStringList{"csv", "json", "text"};
        QTest::newRow("report --format")
            << "report --by country --format " << QStringList{"csv", "json", "text"};
        QTest::newRow("report --by") << "report --by " << QStringList{"country", "program"};
        QTest::newRow("post: folders and mbox files")
            << "post " << QStringList{"a.mdb", "b.txt", "notices"};
        QTest::newRow("post --ca-file: any file")
            << "post --ca-file " << QStringList{"a.mdb", "b.txt", "notices"};
        QTest::newRow("watch --settle: a number") << "watch --settle " << QStringList();
        QTest::newRow("makedb: databases") << "makedb " << QStringList{"a.mdb", "notices"};
        QTest::newRow("--database: databases")
            << "export --database " << QStringList{"a.mdb", "notices"};
        QTest::newRow("export --output: any file")
            << "export --output " << QStringList{"a.mdb", "b.txt", "notices"};
    }
    void completionOffersWhatEachPlaceTakes() {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        // These three entries are all that the file rows can be offered: a database, another file
        // and a folder.
        QTemporaryDir folder;
        QVERIFY(folder.isValid() && QDir(folder.path()).mkdir(QStringLiteral("notices")));
        WriteFile(folder.path(), QStringLiteral("a.mdb"), QByteArray());
        WriteFile(folder.path(), QStringLiteral("b.txt"), QByteArray());
        QCOMPARE(Completed(typed, folder.path()), offered);
    }

private:
    // Shared by all the tests, which ask it just for its help.
    CliProgram cli_;
};

QTEST_GUILESS_MAIN(TestCliDocs)
#include "tst_clidocs.moc"
