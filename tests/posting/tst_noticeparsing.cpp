// The fixed layout of a notice: the header, the cut colon, and the field of each body line.
#include <QTest>

#include "posting/noticeparsing_p.h"
#include "posting/numberreader_p.h"
#include "support/notices.h"

using namespace Posting;
using namespace Customer;
using TestSupport::Notice;

namespace {

// Tests the way from the bytes of a notice to a customer row, with no files and no store.
// FindNoticeBody looks for the header and cuts the body out behind the next colon; ReadCustomerRow
// then turns the body's lines into fields or gives a reason for failing. RowOf joins the two steps
// for tests that care only about the row. The views made here borrow the bytes, so the array
// behind one must live as long as the body found in it.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}

// The row of a whole notice; an empty row when it cannot be read, with the reason in `failure`.
CustomerRow RowOf(const QByteArray& notice, QString* failure = nullptr) {
    // The search result is not checked here: without a body the text is empty, and the reading
    // fails with a reason of its own.
    const NoticeBody body = FindNoticeBody(View(notice));
    const RowReading reading = ReadCustomerRow(body.text, NumberReader(QLocale::c()));
    // Set on success too, when it is expected to be empty, so a caller can test it without looking
    // at the row.
    if (failure != nullptr) {
        *failure = reading.failure;
    }
    return reading.row.value_or(CustomerRow{});
}

// Only for fields 0 to 10: std::get throws when the field holds a number or an amount.
QString Text(const CustomerRow& row, int field) {
    return std::get<QString>(row[field]);
}

}  // namespace

class TestNoticeParsing : public QObject {
    Q_OBJECT

private slots:
    void findsTheBody_data() {
        QTest::addColumn<QByteArray>("notice");
        QTest::addColumn<int>("search");
        QTest::addColumn<QByteArray>("body");
        // The enum travels as an int, since a test data column needs a type known to Qt's
        // meta-type system.
        const int found = int(NoticeBody::Search::Found);
        QTest::newRow("no header") << QByteArray("Subject: hello\r\nName: x\r\n")
                                   << int(NoticeBody::Search::NoHeader) << QByteArray();
        QTest::newRow("header at the very start")
            << QByteArray("The following shareware has been registered by: A\r\nB:") << found
            << QByteArray(" A\r\nB:");
        // The header may lack its colon. The next one found is then the cut, here the one after X,
        // so the body is " y" and the line label is lost.
        QTest::newRow("colons before the header do not count")
            << QByteArray("To: me\r\nThe following shareware has been registered by\r\n\r\nX: y")
            << found << QByteArray(" y");
        // The second header is plain body text. A search from the end would give "2" instead.
        QTest::newRow("only the first header counts")
            << QByteArray(
                   "The following shareware has been registered by:1 The following "
                   "shareware has been registered by:2")
            << found << QByteArray("1 The following shareware has been registered by:2");
        // The two blanks go but the CR LF before them stays, so trimming the body stops at a line
        // end.
        QTest::newRow("trailing blanks of the body go")
            << QByteArray("The following shareware has been registered by: a\r\n  ") << found
            << QByteArray(" a\r\n");
        QTest::newRow("no colon after the header")
            << QByteArray("The following shareware has been registered by nobody")
            << int(NoticeBody::Search::NoCutColon) << QByteArray();
    }
    void findsTheBody() {
        QFETCH(QByteArray, notice);
        QFETCH(int, search);
        QFETCH(QByteArray, body);
        const NoticeBody found = FindNoticeBody(View(notice));
        QCOMPARE(int(found.search), search);
        // Copied with its length, because a string_view has no closing NUL.
        QCOMPARE(QByteArray(found.text.data(), qsizetype(found.text.size())), body);
    }

    void readsEveryField() {
        QString failure;
        const CustomerRow row = RowOf(Notice().bytes(), &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Leading blanks belong to the stored values. They are kept as they stand behind the
        // colon, or at the start of an address continuation line.
        const QStringList texts = {"  John Smith",
                                   "  71234,567",
                                   "  Acme Software",
                                   "  12 Main Street",
                                   "                Suite 5",
                                   "                Springfield",
                                   "  USA",
                                   "  555-1234",
                                   "  IL",
                                   "  TAVIK",
                                   "  R-1001"};
        for (int field = 0; field < texts.size(); ++field) {
            QCOMPARE(Text(row, field), texts[field]);
        }
        QCOMPARE(std::get<qint16>(row[11]), qint16(1));
        // Amounts are compared as whole ten-thousandths: 25.00 is 250000 and 3.50 is 35000, free
        // of rounding.
        QCOMPARE(std::get<Currency>(row[12]).tenThousandths, 250000);
        QCOMPARE(std::get<Currency>(row[13]).tenThousandths, 35000);
    }

    void valueRules_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trailing blanks go, leading stay") << QByteArray("  Ann   ") << 0 << "  Ann";
        QTest::newRow("second colon ends the value") << QByteArray(" a:b") << 0 << " a";
        // The label's own colon comes first, so the colon that opens this value is the second one
        // and leaves an empty text.
        QTest::newRow("colon right after colon") << QByteArray(": 555") << 7 << "";
        QTest::newRow("brackets inside go too") << QByteArray(" [7[1]2]") << 1 << " 712";
        // Shows the order of the steps. Trimming first gives " [ 71234 ]", and taking out the
        // brackets then leaves "  71234 ". The other way round, the last blank would be lost too.
        QTest::newRow("blank before the bracket stays")
            << QByteArray(" [ 71234 ] ") << 1 << "  71234 ";
        // The last blank goes and the tab before it stays, so a general whitespace trim would be
        // wrong here.
        QTest::newRow("only blanks are trimmed") << QByteArray(" Ann\t ") << 0 << " Ann\t";
        // A line beyond ASCII is decoded whole before it is cut.
        QTest::newRow("Windows-1252 line, second colon")
            << QByteArray(" J\xfcrgen \x80:x") << 0
            << QString::fromUtf8(" J\xc3\xbcrgen \xe2\x82\xac");
        QTest::newRow("UTF-8 line, trailing blanks")
            << QByteArray(" J\xc3\xbcrgen  ") << 0 << QString::fromUtf8(" J\xc3\xbcrgen");
    }
    void valueRules() {
        QFETCH(QByteArray, line);
        QFETCH(int, field);
        QFETCH(QString, stored);
        Notice notice;
        (field == 0 ? notice.name : field == 1 ? notice.memberId : notice.phone) = line;
        // Only fields 0, 1 and 7 can be chosen above; any other number would change the phone line
        // and then check a different field.
        QCOMPARE(Text(RowOf(notice.bytes()), field), stored);
    }

    void addressContinuationLinesAreStoredWhole() {
        Notice notice;
        // This line has no label to cut off, so its colon and the double blank are kept. Only the
        // trailing blanks go.
        notice.address2 = "Street:  2nd floor   ";
        const CustomerRow row = RowOf(notice.bytes());
        QCOMPARE(Text(row, 4), QStringLiteral("Street:  2nd floor"));
    }

    void lineEndsOfEveryHost_data() {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void lineEndsOfEveryHost() {
        QFETCH(QByteArray, lineEnd);
        Notice notice;
        notice.lineEnd = lineEnd;
        QString failure;
        QCOMPARE(RowOf(notice.bytes(), &failure), RowOf(Notice().bytes()));
        // Two unreadable notices would both give an empty row and compare equal, so the empty
        // reason is what proves that this one was read.
        QVERIFY(failure.isEmpty());
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("notice");
        QTest::addColumn<QString>("reason");
        Notice words;
        words.copies = "  two";
        Notice tooMany;
        // A number, but above 32,767, the most a qint16 can hold.
        tooMany.copies = "  40000";
        Notice noFee;
        // An empty fee is an error and is not taken as zero.
        noFee.fee = "";
        QByteArray eighteenLines = "The following shareware has been registered by:";
        for (int i = 2; i <= 18; ++i) {
            eighteenLines += "\r\nLine: " + QByteArray::number(i);
        }
        QTest::newRow("copies not a number") << words.bytes() << "line 17";
        QTest::newRow("copies out of range") << tooMany.bytes() << "line 17";
        QTest::newRow("fee empty") << noFee.bytes() << "line 18";
        QTest::newRow("18 lines") << eighteenLines << "18 lines";
    }
    void failures() {
        QFETCH(QByteArray, notice);
        QFETCH(QString, reason);
        const NoticeBody body = FindNoticeBody(View(notice));
        const RowReading reading = ReadCustomerRow(body.text, NumberReader(QLocale::c()));
        // One bad value withholds the whole row; no partly filled row comes back.
        QVERIFY(!reading.row);
        QVERIFY2(reading.failure.contains(reason), qPrintable(reading.failure));
    }
};

QTEST_GUILESS_MAIN(TestNoticeParsing)
#include "tst_noticeparsing.moc"
