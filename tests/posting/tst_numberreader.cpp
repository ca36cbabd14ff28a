// Reading copies, fees and handling amounts in the host's regional format, with the plain form
// the service writes as the fallback.
#include <QTest>

#include "posting/numberreader.h"

using namespace Posting;

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestNumberReader : public QObject {
    Q_OBJECT

private slots:
    void readsCurrency_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("tenThousandths");
        const std::optional<qint64> none;
        QTest::newRow("plain") << "en_US"
                               << "25.00" << std::optional<qint64>(250000);
        QTest::newRow("blanks around") << "en_US"
                                       << "   3.5  " << std::optional<qint64>(35000);
        QTest::newRow("grouped") << "en_US"
                                 << "1,234.5" << std::optional<qint64>(12345000);
        QTest::newRow("currency sign") << "en_US"
                                       << "$25.00" << std::optional<qint64>(250000);
        QTest::newRow("negative") << "en_US"
                                  << "-0.0001" << std::optional<qint64>(-1);
        QTest::newRow("half to even down") << "en_US"
                                           << "0.00005" << std::optional<qint64>(0);
        QTest::newRow("half to even up") << "en_US"
                                         << "0.00015" << std::optional<qint64>(2);
        QTest::newRow("above half") << "en_US"
                                    << "0.000051" << std::optional<qint64>(1);
        QTest::newRow("largest") << "en_US"
                                 << "922337203685477.5807"
                                 << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("smallest") << "en_US"
                                  << "-922337203685477.5808"
                                  << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("too large") << "en_US"
                                   << "922337203685477.5808" << none;
        QTest::newRow("rounds past the largest") << "en_US"
                                                 << "922337203685477.58075" << none;
        QTest::newRow("empty") << "en_US"
                               << "" << none;
        QTest::newRow("blank") << "en_US"
                               << "   " << none;
        QTest::newRow("words") << "en_US"
                               << "twenty" << none;
        QTest::newRow("trailing junk") << "en_US"
                                       << "25.00x" << none;
        QTest::newRow("two signs") << "en_US"
                                   << "--5" << none;
        QTest::newRow("bad grouping") << "en_US"
                                      << "1,23.00" << none;
        QTest::newRow("German decimal comma") << "de_DE"
                                              << "25,50" << std::optional<qint64>(255000);
        QTest::newRow("German grouping") << "de_DE"
                                         << "1.234,5" << std::optional<qint64>(12345000);
        QTest::newRow("German euro") << "de_DE"
                                     << "25,00 €" << std::optional<qint64>(250000);
        // A full stop that does not group three digits is the service's decimal point.
        QTest::newRow("German, service's form") << "de_DE"
                                                << "25.00" << std::optional<qint64>(250000);
        QTest::newRow("German, three decimals") << "de_DE"
                                                << "1.000" << std::optional<qint64>(10000000);
    }
    void readsCurrency() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, tenThousandths);
        const std::optional<Currency> amount = NumberReader(QLocale(locale)).readCurrency(text);
        QCOMPARE(amount.has_value(), tenThousandths.has_value());
        if (amount) {
            QCOMPARE(amount->tenThousandths, *tenThousandths);
        }
    }

    void readsCopies_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("copies");
        QTest::newRow("one") << " 1" << std::optional<qint64>(1);
        QTest::newRow("largest") << "32767" << std::optional<qint64>(32767);
        QTest::newRow("smallest") << "-32768" << std::optional<qint64>(-32768);
        QTest::newRow("too many") << "32768" << std::optional<qint64>();
        QTest::newRow("fraction to nearest") << "2.6" << std::optional<qint64>(3);
        QTest::newRow("half to even") << "2.5" << std::optional<qint64>(2);
        QTest::newRow("just above half") << "2.5000001" << std::optional<qint64>(3);
        QTest::newRow("not a number") << "two" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
    }
    void readsCopies() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, copies);
        const std::optional<qint16> read =
            NumberReader(QLocale(QLocale::English)).readInteger16(text);
        QCOMPARE(read.has_value(), copies.has_value());
        if (read) {
            QCOMPARE(qint64(*read), *copies);
        }
    }
};

QTEST_GUILESS_MAIN(TestNumberReader)
#include "tst_numberreader.moc"
