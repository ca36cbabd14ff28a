// Amounts as exact decimals: the text they are written as, and the text a database gives back.
#include <QTest>

#include <limits>

#include "customer/amount.h"

using Customer::Currency;
using Customer::DecimalText;
using Customer::ReadDecimalText;

// Checks the two conversions between decimal text and an amount held as a whole number of
// ten-thousandths in a qint64. ReadDecimalText is given accepted, rounded, extreme and malformed
// text; DecimalText is then given amounts whose exact text is known, and that text is read back.
// Each _data method fills the table from which the method of the same name fetches one row per
// run, so a new case needs just a new row.
class TestAmount : public QObject {
    Q_OBJECT

private slots:
    void readDecimalText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("tenThousandths");
        QTest::newRow("as a server gives it") << QByteArray("25.0000") << true << qint64(250000);
        QTest::newRow("negative") << QByteArray("-3.5000") << true << qint64(-35000);
        QTest::newRow("no decimals") << QByteArray("7") << true << qint64(70000);
        QTest::newRow("decimals alone") << QByteArray(".5") << true << qint64(5000);
        QTest::newRow("a point and no decimals") << QByteArray("5.") << true << qint64(50000);
        // A fifth decimal is half a unit, and a tie goes to the even neighbour: 0.00005 is 0.5
        // units and becomes 0, while 0.00015 is 1.5 units and becomes 2.
        QTest::newRow("half to even, down") << QByteArray("0.00005") << true << qint64(0);
        QTest::newRow("half to even, up") << QByteArray("0.00015") << true << qint64(2);
        // 0.51 units is past the tie, so the digits after the fifth decimal must count too.
        QTest::newRow("more than half") << QByteArray("0.000051") << true << qint64(1);
        QTest::newRow("the largest")
            << QByteArray("922337203685477.5807") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("the smallest")
            << QByteArray("-922337203685477.5808") << true << std::numeric_limits<qint64>::min();
        // One unit more than a qint64 holds. The same digits are valid with a minus sign, as the
        // row above shows, so the limit depends on the sign.
        QTest::newRow("past the largest")
            << QByteArray("922337203685477.5808") << false << qint64(0);
        // From here on the text is refused; the 0 just fills the column and is not compared.
        QTest::newRow("not a number") << QByteArray("NaN") << false << qint64(0);
        QTest::newRow("empty") << QByteArray() << false << qint64(0);
        QTest::newRow("a sign alone") << QByteArray("-") << false << qint64(0);
        QTest::newRow("a plus sign") << QByteArray("+1") << false << qint64(0);
        QTest::newRow("an exponent") << QByteArray("1e5") << false << qint64(0);
        QTest::newRow("grouped") << QByteArray("1,000.00") << false << qint64(0);
        QTest::newRow("a blank") << QByteArray(" 1.00") << false << qint64(0);
    }
    void readDecimalText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(qint64, tenThousandths);
        const std::optional<Currency> amount = ReadDecimalText(text);
        QCOMPARE(amount.has_value(), read);
        if (read) {
            QCOMPARE(amount->tenThousandths, tenThousandths);
        }
    }

    // What DecimalText writes reads back as the same amount.
    void decimalTextReadsBack_data() {
        QTest::addColumn<qint64>("tenThousandths");
        QTest::addColumn<QByteArray>("text");
        // At least two decimals are written and up to four where the amount needs them: 250000
        // gives 25.00, 1234 gives 0.1234.
        QTest::newRow("whole") << qint64(250000) << QByteArray("25.00");
        QTest::newRow("four decimals") << qint64(1234) << QByteArray("0.1234");
        QTest::newRow("negative") << qint64(-35000) << QByteArray("-3.50");
        QTest::newRow("the smallest")
            << std::numeric_limits<qint64>::min() << QByteArray("-922337203685477.5808");
    }
    void decimalTextReadsBack() {
        QFETCH(qint64, tenThousandths);
        QFETCH(QByteArray, text);
        QCOMPARE(DecimalText(Currency{tenThousandths}), text);
        // QCOMPARE leaves the method on a mismatch, so here the text is what DecimalText wrote and
        // this closes the round trip.
        QCOMPARE(ReadDecimalText(text)->tenThousandths, tenThousandths);
    }
};

QTEST_GUILESS_MAIN(TestAmount)
#include "tst_amount.moc"
