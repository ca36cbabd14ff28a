// Tests of the two shows of control characters: each row gives a text, its escaped form for a
// terminal and its pictured form for a text widget.
#include <QTest>

#include "textutil/controlchars.h"

using namespace TextUtil;

// Qt Test runs shows once per row of shows_data. One table feeds both functions, so a row also
// fixes where their results agree and where they part.
class TstControlChars : public QObject {
    Q_OBJECT

private slots:
    void shows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("pictured");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // The text holds single backslashes; the doubling is C++ spelling. As they stay single,
        // the escaped form can't be turned back: the \n of \notices looks just like an escaped
        // newline.
        QTest::newRow("printable, backslash kept single") << "C:\\notices\\a b.plx"
                                                          << "C:\\notices\\a b.plx"
                                                          << "C:\\notices\\a b.plx";
        QTest::newRow("letters beyond ASCII") << "Müller ½ € 日本 \u00A0\U0001F600"
                                              << "Müller ½ € 日本 \u00A0\U0001F600"
                                              << "Müller ½ € 日本 \u00A0\U0001F600";
        QTest::newRow("a line that fakes the next") << "a.plx ! ! !\nParsed b.plx"
                                                    << "a.plx ! ! !\\nParsed b.plx"
                                                    << "a.plx ! ! !\u240AParsed b.plx";
        QTest::newRow("named escapes") << "\r\t\x1b[2J"
                                       << "\\r\\t\\e[2J"
                                       << "\u240D\u2409\u241B[2J";
        // Built from a QChar because a char literal ends at its first NUL when it becomes a
        // QString, which would make this a second empty row.
        QTest::newRow("NUL") << QString(QChar(0)) << "\\x00"
                             << "\u2400";
        // The picture is U+2400 plus the code, so 0x1f gives U+241F. DEL, in the next row, falls
        // outside that sum and has U+2421.
        QTest::newRow("other C0 controls") << "\x01\x07\x08\x0b\x0c\x1f"
                                           << "\\x01\\x07\\x08\\x0b\\x0c\\x1f"
                                           << "\u2401\u2407\u2408\u240B\u240C\u241F";
        QTest::newRow("DEL") << "a\x7f"
                             << "a\\x7f"
                             << "a\u2421";
        QTest::newRow("C1 controls, NEL and CSI among them") << "\u0080\u0085\u009b2J\u009f"
                                                             << "\\u0080\\u0085\\u009b2J\\u009f"
                                                             << "\u2426\u2426\u24262J\u2426";
        QTest::newRow("line and paragraph separators") << "a\u2028b\u2029c"
                                                       << "a\\u2028b\\u2029c"
                                                       << "a\u2426b\u2426c";
        // Qt's text documents use these two characters internally to begin and end a frame, so the
        // pictured form swaps them for U+FFFD.
        QTest::newRow("frame marks, only for a text widget") << "a\uFDD0b\uFDD1c"
                                                             << "a\uFDD0b\uFDD1c"
                                                             << "a\uFFFDb\uFFFDc";
        // Guards the ends of the ranges: blank follows 0x1f, ~ precedes DEL, U+00A0 follows
        // U+009F, and U+2027 and U+202A enclose the two separators.
        QTest::newRow("neighbours of the controls stay") << " ~\u00A0\u2027\u202A"
                                                         << " ~\u00A0\u2027\u202A"
                                                         << " ~\u00A0\u2027\u202A";
    }
    void shows() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QFETCH(QString, pictured);
        QCOMPARE(EscapeControlChars(text), escaped);
        QCOMPARE(PictureControlChars(text), pictured);
    }
};

QTEST_GUILESS_MAIN(TstControlChars)
#include "tst_controlchars.moc"
