// Reading copies, fees and handling amounts: the service's form under every locale first, the
// host's regional format only for what that form cannot read. Each table row gives what one text
// reads as under each of five locales that differ in decimal point and group separator.
#include <QTest>

#include <array>

#include "posting/numberreader_p.h"

using namespace Posting;
using namespace Customer;

namespace {

using Reading = std::optional<qint64>;
const Reading no;

// C and en_US group with a comma, de_DE with a full stop before a decimal comma, fr_FR with a
// narrow no-break space before a decimal comma, de_CH with an apostrophe before a full stop.
void AddLocaleColumns() {
    QTest::addColumn<QString>("text");
    for (const char* locale : {"C", "en_US", "de_DE", "fr_FR", "de_CH"}) {
        QTest::addColumn<Reading>(locale);
    }
}

void Row(const char* tag, const QString& text, Reading c, Reading enUS, Reading deDE, Reading frFR,
         Reading deCH) {
    QTest::newRow(tag) << text << c << enUS << deDE << frFR << deCH;
}

void Everywhere(const char* tag, const QString& text, Reading value) {
    Row(tag, text, value, value, value, value, value);
}

QString Shown(const QString& locale, const Reading& reading) {
    return locale + QStringLiteral(": ") +
           (reading ? QString::number(*reading) : QStringLiteral("no number"));
}

// Reads the row's text under each locale; a failure names the locale.
template <typename Read>
void CheckEveryLocale(Read read) {
    QFETCH(QString, text);
    QFETCH(Reading, C);
    QFETCH(Reading, en_US);
    QFETCH(Reading, de_DE);
    QFETCH(Reading, fr_FR);
    QFETCH(Reading, de_CH);
    const std::array<std::pair<QString, Reading>, 5> expected = {
        {{"C", C}, {"en_US", en_US}, {"de_DE", de_DE}, {"fr_FR", fr_FR}, {"de_CH", de_CH}}};
    for (const auto& [locale, reading] : expected) {
        QCOMPARE(Shown(locale, read(NumberReader(QLocale(locale)), text)), Shown(locale, reading));
    }
}

}  // namespace

class TestNumberReader : public QObject {
    Q_OBJECT

private slots:
    // In ten-thousandths.
    void readsCurrency_data() {
        AddLocaleColumns();
        Everywhere("plain", "25.00", 250000);
        Everywhere("blanks around", "   3.5  ", 35000);
        // Under de_DE these once read a thousand times too much.
        Everywhere("three decimals", "1.500", 15000);
        Everywhere("three decimals below one", "0.075", 750);
        Everywhere("two digits, three decimals", "12.345", 123450);
        Everywhere("service's grouping", "1,234.50", 12345000);
        Everywhere("comma before three digits groups", "1,500", 15000000);
        Everywhere("grouping, no decimals", "1,234,567", 12345670000);
        Everywhere("negative", "-0.0001", -1);
        Everywhere("half to even down", "0.00005", 0);
        Everywhere("half to even up", "0.00015", 2);
        Everywhere("above half", "0.000051", 1);
        Everywhere("largest", "922337203685477.5807", std::numeric_limits<qint64>::max());
        Everywhere("smallest", "-922337203685477.5808", std::numeric_limits<qint64>::min());
        Everywhere("too large", "922337203685477.5808", no);
        Everywhere("rounds past the largest", "922337203685477.58075", no);
        Everywhere("grouped too large", "922,337,203,685,477.5808", no);
        Everywhere("empty", "", no);
        Everywhere("blank", "   ", no);
        Everywhere("words", "twenty", no);
        Everywhere("trailing junk", "25.00x", no);
        Everywhere("two signs", "--5", no);
        Everywhere("short group", "1,23.00", no);
        Everywhere("first group too long", "1234,567.00", no);
        // Where the locales differ: the text, then its reading under C, en_US, de_DE, fr_FR, de_CH.
        Row("decimal comma", "25,00", no, no, 250000, 250000, no);
        Row("regional half to even", "2,00015", no, no, 20002, 20002, no);
        Row("full stop grouping", "1.234,5", no, no, 12345000, no, no);
        Row("narrow space grouping", "1\u202F234,5", no, no, no, 12345000, no);
        Row("apostrophe grouping", "1\u2019234.5", no, no, no, no, 12345000);
        Row("dollar sign", "$25.00", no, 250000, no, no, no);
        Row("euro sign after", "25,00 €", no, no, 250000, 250000, no);
        Row("franc sign", "CHF 1\u2019000.00", no, no, no, no, 10000000);
    }
    void readsCurrency() {
        CheckEveryLocale([](const NumberReader& numbers, const QString& text) {
            const std::optional<Currency> amount = numbers.readCurrency(text);
            return amount ? Reading(amount->tenThousandths) : no;
        });
    }

    void readsCopies_data() {
        AddLocaleColumns();
        Everywhere("one", " 1", 1);
        Everywhere("largest", "32767", 32767);
        Everywhere("smallest", "-32768", -32768);
        Everywhere("too many", "32768", no);
        Everywhere("grouped", "32,767", 32767);
        Everywhere("grouped too many", "32,768", no);
        Everywhere("three decimals", "1.000", 1);
        Everywhere("fraction to nearest", "2.6", 3);
        Everywhere("half to even", "2.5", 2);
        Everywhere("just above half", "2.5000001", 3);
        Everywhere("not a number", "two", no);
        Everywhere("empty", "", no);
        Row("decimal comma", "2,5", no, no, 2, 2, no);
        Row("full stop grouping", "1.234,5", no, no, 1234, no, no);
    }
    void readsCopies() {
        CheckEveryLocale([](const NumberReader& numbers, const QString& text) {
            const std::optional<qint16> copies = numbers.readInteger16(text);
            return copies ? Reading(*copies) : no;
        });
    }
};

QTEST_GUILESS_MAIN(TestNumberReader)
#include "tst_numberreader.moc"
