// Tests of TextUtil: field edges, stripping in place, refused delimiters and texts past 32,767
// characters.
#include <QTest>

#include "textutil/textutil.h"

using namespace TextUtil;

namespace {

// Longer than a 16-bit position can reach.
constexpr qsizetype kLong = 40000;

}  // namespace

// Each _data slot fills the table for the slot of the same name, which then runs once per row. The
// two stripChar slots without a table check what a row can't express: two calls on one variable,
// and one variable passed as two arguments.
class TstTextUtil : public QObject {
    Q_OBJECT

private slots:
    void extractField_data();
    void extractField();
    void stripChar_data();
    void stripChar();
    void stripChar_bracketsInTurn();
    void stripChar_aliasedArguments();
    void countOccurrences_data();
    void countOccurrences();
    void capitalizeFirst_data();
    void capitalizeFirst();
    void capitalizeWords_data();
    void capitalizeWords();
    void insertField_data();
    void insertField();
};

void TstTextUtil::extractField_data() {
    QTest::addColumn<QString>("text");
    // Qt Test checks a value's type against its column, so rows must give a qsizetype here; a
    // plain 1 is an int and would stop the test. That is the reason for the casts below.
    QTest::addColumn<qsizetype>("fieldNo");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<bool>("foldRuns");
    QTest::addColumn<QString>("expected");

    // Crosses four field numbers with both fold settings, eight rows in all: an empty text gives
    // an empty field whatever is asked, the invalid numbers -1 and 0 included.
    for (qsizetype no : {-1, 0, 1, 2}) {
        for (bool fold : {false, true}) {
            QTest::addRow("empty text, field %lld, fold %d", qlonglong(no), fold)
                << QString() << no << ":" << fold << "";
        }
    }
    // A text without the delimiter has no field 1: the result is empty, not the whole text.
    // CapitalizeWords and InsertField show the same rule in their rows for texts without a
    // delimiter.
    QTest::newRow("no delimiter, field 1") << "abc" << qsizetype(1) << ":" << false << "";
    QTest::newRow("a:b:c field 1") << "a:b:c" << qsizetype(1) << ":" << false << "a";
    QTest::newRow("a:b:c field 2") << "a:b:c" << qsizetype(2) << ":" << false << "b";
    QTest::newRow("a:b:c field 3") << "a:b:c" << qsizetype(3) << ":" << false << "c";
    // Numbers past the last field, zero and negative ones give an empty result, the same as a
    // field that is there but empty. A caller can't tell the two apart from the result.
    QTest::newRow("a:b:c field 4") << "a:b:c" << qsizetype(4) << ":" << false << "";
    QTest::newRow("a:b:c field 0") << "a:b:c" << qsizetype(0) << ":" << false << "";
    QTest::newRow("a:b:c field -1") << "a:b:c" << qsizetype(-1) << ":" << false << "";
    QTest::newRow(":a field 1") << ":a" << qsizetype(1) << ":" << false << "";
    QTest::newRow(":a field 2") << ":a" << qsizetype(2) << ":" << false << "a";
    QTest::newRow("a: field 2") << "a:" << qsizetype(2) << ":" << false << "";
    // Unfolded, a::b has the fields "a", "" and "b", so b is field 3. Folded, the two colons count
    // as one delimiter and b moves up to field 2.
    QTest::newRow("a::b field 2") << "a::b" << qsizetype(2) << ":" << false << "";
    QTest::newRow("a::b field 3") << "a::b" << qsizetype(3) << ":" << false << "b";
    QTest::newRow("a::b field 4") << "a::b" << qsizetype(4) << ":" << false << "";
    QTest::newRow("a::b folded field 2") << "a::b" << qsizetype(2) << ":" << true << "b";
    QTest::newRow("a::b folded field 3") << "a::b" << qsizetype(3) << ":" << true << "";
    // Folding shortens a run at the start of the text but doesn't drop it: field 1 is still the
    // empty text before it, and a is field 2.
    QTest::newRow("::a folded field 1") << "::a" << qsizetype(1) << ":" << true << "";
    QTest::newRow("::a folded field 2") << "::a" << qsizetype(2) << ":" << true << "a";
    QTest::newRow("::a folded field 3") << "::a" << qsizetype(3) << ":" << true << "";
    QTest::newRow("a:: folded field 2") << "a::" << qsizetype(2) << ":" << true << "";
    QTest::newRow("a:: folded field 3") << "a::" << qsizetype(3) << ":" << true << "";
    QTest::newRow("a:::b folded last field") << "a:::b" << qsizetype(2) << ":" << true << "b";
    // Folding passes over delimiters only, so the blank after the run belongs to the field.
    QTest::newRow("blank after delimiter kept")
        << "key:: value" << qsizetype(2) << ":" << true << " value";
    QTest::newRow("field ends at next delimiter")
        << "key: a:b" << qsizetype(2) << ":" << true << " a";
    // The capital X is no delimiter, so the fields are "aXb" and "c". Matching without regard to
    // case would give "b" as field 2.
    QTest::newRow("case-sensitive delimiter") << "aXbxc" << qsizetype(2) << "x" << false << "c";
    // A delimiter must be exactly one character long. Otherwise the result is empty, even though
    // splitting at "::" would give "c" here.
    QTest::newRow("two-character delimiter refused")
        << "a::b::c" << qsizetype(3) << "::" << false << "";
    QTest::newRow("empty delimiter refused") << "a:b" << qsizetype(1) << "" << false << "";

    const QString head(kLong, 'h');
    const QString tail(kLong, 't');
    // The delimiter stands at index 40000 and the field starts at 40001, so both the search and
    // the cut must work with positions too large for 16 bits.
    QTest::newRow("long text, field after position 32767")
        << head + ":" + tail << qsizetype(2) << ":" << false << tail;
    // Here the field starts early, at index 2, but its closing delimiter is at 40002: this tries
    // the end position and the length rather than the start.
    QTest::newRow("long text, middle field")
        << "a:" + head + ":b" << qsizetype(2) << ":" << false << head;
    QTest::newRow("long run folded")
        << "a" + QString(kLong, ':') + "b" << qsizetype(2) << ":" << true << "b";
}

void TstTextUtil::extractField() {
    QFETCH(QString, text);
    QFETCH(qsizetype, fieldNo);
    QFETCH(QString, delim);
    QFETCH(bool, foldRuns);
    QFETCH(QString, expected);
    QCOMPARE(ExtractField(text, fieldNo, delim, foldRuns), expected);
}

void TstTextUtil::stripChar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("repl");
    QTest::addColumn<QString>("expected");

    QTest::newRow("opening bracket") << "[x]"
                                     << "["
                                     << ""
                                     << "x]";
    QTest::newRow("closing bracket") << "x]"
                                     << "]"
                                     << ""
                                     << "x";
    QTest::newRow("every occurrence") << "a[b[c"
                                      << "["
                                      << ""
                                      << "abc";
    QTest::newRow("no occurrence") << "abc"
                                   << "["
                                   << ""
                                   << "abc";
    QTest::newRow("empty text") << ""
                                << "["
                                << ""
                                << "";
    QTest::newRow("replaced, not removed") << "a-b-c"
                                           << "-"
                                           << "+"
                                           << "a+b+c";
    QTest::newRow("only occurrences") << "[[["
                                      << "["
                                      << ""
                                      << "";
    QTest::newRow("case-sensitive") << "aAa"
                                    << "a"
                                    << ""
                                    << "A";
    // Text just put in must not be searched again: with "-" turned into "<->", a search that
    // started over would find its own dash for ever. Two dashes in, two replacements out.
    QTest::newRow("repl holds find") << "a-b-c"
                                     << "-"
                                     << "<->"
                                     << "a<->b<->c";
    QTest::newRow("repl doubles find") << "--"
                                       << "-"
                                       << "--"
                                       << "----";
    // A find that isn't one character long leaves the text as it was, unlike ExtractField, which
    // answers a bad delimiter with an empty text.
    QTest::newRow("two-character find refused") << "a[]b"
                                                << "[]"
                                                << ""
                                                << "a[]b";
    QTest::newRow("empty find refused") << "abc"
                                        << ""
                                        << "x"
                                        << "abc";

    const QString body(kLong, 'x');
    QString bracketed;
    QString dashed;
    QString plussed;
    // Builds three texts of 80,000 characters in step, so that the expected results come without
    // calling the function under test: bracketed without its brackets is body, and dashed with
    // each dash replaced is plussed.
    for (qsizetype i = 0; i < kLong; ++i) {
        bracketed += "x[";
        dashed += "x-";
        plussed += "x+";
    }
    QTest::newRow("long text, one at the end") << body + "]"
                                               << "]"
                                               << "" << body;
    QTest::newRow("long text, many occurrences") << bracketed << "["
                                                 << "" << body;
    QTest::newRow("long text, many replaced") << dashed << "-"
                                              << "+" << plussed;
}

void TstTextUtil::stripChar() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, repl);
    QFETCH(QString, expected);

    // StripChar both returns the result and writes it back into its first argument. The order of
    // the two checks matters: text holds the expected value only after the call in the first one.
    QCOMPARE(StripChar(text, find, repl), expected);
    QCOMPARE(text, expected);
}

// The parser strips both brackets from one variable, relying on the first call's write-back.
void TstTextUtil::stripChar_bracketsInTurn() {
    QString value = "[12345,678]";
    StripChar(value, "[", "");
    // Checked between the calls, so that a lost write-back shows up here and not as a wrong end
    // result.
    QCOMPARE(value, "12345,678]");
    StripChar(value, "]", "");
    QCOMPARE(value, "12345,678");
}

// Arguments are references, so a caller may pass the same variable twice.
void TstTextUtil::stripChar_aliasedArguments() {
    QString text = "-";
    // Text and find are one variable, so the function must not read find after it has begun to
    // change text.
    QCOMPARE(StripChar(text, text, ""), "");
    QCOMPARE(text, "");

    text = "a-b";
    // Here the replacement is the text itself. It must be taken as it was before the call: "a" +
    // "a-b" + "b" gives "aa-bb".
    QCOMPARE(StripChar(text, "-", text), "aa-bb");
    QCOMPARE(text, "aa-bb");
}

void TstTextUtil::countOccurrences_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("two delimiters") << "a:b:c"
                                    << ":" << qsizetype(2);
    QTest::newRow("text is the pattern") << ":"
                                         << ":" << qsizetype(1);
    QTest::newRow("none") << "abc"
                          << ":" << qsizetype(0);
    QTest::newRow("empty text") << ""
                                << ":" << qsizetype(0);
    // Matches may overlap: "aa" is found in "aaa" at index 0 and again at 1. Patterns longer than
    // one character are allowed here, unlike the delimiters of the other functions.
    QTest::newRow("overlapping") << "aaa"
                                 << "aa" << qsizetype(2);
    QTest::newRow("pattern longer than text") << "a"
                                              << "aa" << qsizetype(0);
    QTest::newRow("case-sensitive") << "aAa"
                                    << "A" << qsizetype(1);
    QTest::newRow("empty pattern refused") << "abc"
                                           << "" << qsizetype(0);
    // The count itself, 40,000, is too large for a signed 16-bit number. kLong is a qsizetype
    // already and needs no cast.
    QTest::newRow("more than 32767") << QString(kLong, ':') << ":" << kLong;
}

void TstTextUtil::countOccurrences() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(qsizetype, expected);
    QCOMPARE(CountOccurrences(text, pattern), expected);
}

void TstTextUtil::capitalizeFirst_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one letter") << "a"
                                << "A";
    QTest::newRow("word") << "john"
                          << "John";
    QTest::newRow("rest not lowered") << "jOHN"
                                      << "JOHN";
    // Only the very first character counts. The function doesn't look past a blank for the first
    // letter, so callers must trim beforehand if they want that.
    QTest::newRow("leading blank") << " john"
                                   << " john";
    QTest::newRow("leading digit") << "1st"
                                   << "1st";
    QTest::newRow("accented letter") << QString::fromUtf8("émile") << QString::fromUtf8("Émile");
}

void TstTextUtil::capitalizeFirst() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CapitalizeFirst(text), expected);
}

void TstTextUtil::capitalizeWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<QString>("expected");

    // The result ends with a delimiter after the last word too; the rows below keep to this,
    // except where the delimiter is refused.
    QTest::newRow("two words") << "john smith"
                               << " "
                               << "John Smith ";
    // Two blanks make three fields, but reading them folded leaves the third empty. "John ",
    // "Smith " and a lone blank add up to "John Smith  ": the run moves to the end.
    QTest::newRow("two blanks") << "john  smith"
                                << " "
                                << "John Smith  ";
    QTest::newRow("leading blank") << " john"
                                   << " "
                                   << " John ";
    // The word is lost: without a delimiter field 1 is empty, so just the closing delimiter
    // remains.
    QTest::newRow("one word") << "john"
                              << " "
                              << " ";
    QTest::newRow("empty") << ""
                           << " "
                           << " ";
    QTest::newRow("folded commas") << "a,,b"
                                   << ","
                                   << "A,B,,";
    QTest::newRow("two-character delimiter refused") << "john smith"
                                                     << "  "
                                                     << "";
    QTest::newRow("empty delimiter refused") << "john smith"
                                             << ""
                                             << "";

    const QString word(kLong, 'w');
    QTest::newRow("long words") << word + " " + word << " "
                                << "W" + word.mid(1) + " W" + word.mid(1) + " ";
}

void TstTextUtil::capitalizeWords() {
    QFETCH(QString, text);
    QFETCH(QString, delim);
    QFETCH(QString, expected);
    QCOMPARE(CapitalizeWords(text, delim), expected);
}

void TstTextUtil::insertField_data() {
    QTest::addColumn<QString>("newField");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("afterField");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<QString>("expected");

    // The new field goes in behind the field with the given number, counted from 1, and the result
    // gets a closing delimiter, as with CapitalizeWords.
    QTest::newRow("after first") << "X"
                                 << "a,b,c" << qsizetype(1) << ","
                                 << "a,X,b,c,";
    QTest::newRow("after last") << "X"
                                << "a,b,c" << qsizetype(3) << ","
                                << "a,b,c,X,";
    // With no field 0, nothing is inserted, yet the text still comes back changed, with the added
    // delimiter. The same goes for a number past the last field.
    QTest::newRow("after field 0") << "X"
                                   << "a,b,c" << qsizetype(0) << ","
                                   << "a,b,c,";
    QTest::newRow("past the last") << "X"
                                   << "a,b,c" << qsizetype(4) << ","
                                   << "a,b,c,";
    // The empty text after the last comma counts as field 2, so X can follow it: "a,", "," and
    // "X," make "a,,X,".
    QTest::newRow("after empty last") << "X"
                                      << "a," << qsizetype(2) << ","
                                      << "a,,X,";
    QTest::newRow("no delimiter, field 1") << "X"
                                           << "abc" << qsizetype(1) << ","
                                           << ",X,";
    QTest::newRow("no delimiter, field 2") << "X"
                                           << "abc" << qsizetype(2) << ","
                                           << ",";
    // The two commas make three fields, read folded as "a", "b" and "". X follows the first, and
    // the empty third leaves the second comma at the end.
    QTest::newRow("folded run") << "X"
                                << "a,,b" << qsizetype(1) << ","
                                << "a,X,b,,";
    QTest::newRow("two-character delimiter refused") << "X"
                                                     << "a,b" << qsizetype(1) << ",,"
                                                     << "";
    QTest::newRow("empty delimiter refused") << "X"
                                             << "a,b" << qsizetype(1) << ""
                                             << "";

    const QString field(kLong, 'f');
    QTest::newRow("long fields") << "X" << field + "," + field << qsizetype(2) << ","
                                 << field + "," + field + ",X,";
}

void TstTextUtil::insertField() {
    QFETCH(QString, newField);
    QFETCH(QString, text);
    QFETCH(qsizetype, afterField);
    QFETCH(QString, delim);
    QFETCH(QString, expected);
    QCOMPARE(InsertField(newField, text, afterField, delim), expected);
}

// The guiless main makes a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TstTextUtil)
#include "tst_textutil.moc"
