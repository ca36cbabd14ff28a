/*
 * Makes registration mails from an index alone. NoticeBytes seeds a Picker with the index, draws
 * every variable part from its one sequence, lists the mail line by line and joins the lines with
 * CR LF. The lines after the registration header stand in a fixed order, which RunLimit relies on
 * when it reads fields by position. WriteNoticeFolder pairs those bytes with NoticeFileName, so
 * other code can find a notice's file again from its index.
 */
#include "noticegenerator.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstdint>

namespace Bench {
namespace {

// Picks are hashed from the notice's index, so that a notice is the same in every folder that
// holds it and the run order does not matter.
class Picker {
public:
    // Adding 1 keeps notice 0 from starting with a state of zero. The product may wrap around,
    // which is well defined for unsigned numbers.
    explicit Picker(int index) : state_(0x9E3779B97F4A7C15ull * (uint64_t(index) + 1)) {}

    // This is the SplitMix64 generator: the state moves on by a fixed odd constant, and the shifts
    // and multiplications scatter its bits. The result is bits 16 to 47 of the mixed value. It
    // needs no library generator, whose distributions may differ between platforms.
    uint32_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 16);
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t below(uint32_t n) { return next() % n; }
    // True for draws below the percentage: chance(30) holds for 0 to 29.
    bool chance(uint32_t percent) { return below(100) < percent; }

    // Takes one draw and returns a reference into the table passed in, so the table must outlive
    // the use. The size comes from the type, so a table can grow without a change here, though
    // that alters the notices.
    template <typename T, size_t n>
    const T& from(const std::array<T, n>& items) {
        return items[below(uint32_t(n))];
    }

private:
    uint64_t state_;
};

// Some names come in the Windows code page of the machine that saved the mail.
constexpr std::array<const char*, 24> kFirstNames = {
    "John",  "Mary",      "Robert", "Linda",  "Michael", "Susan",  "David",       "Karen",
    "James", "Patricia",  "Peter",  "Helga",  "Jean",    "Ingrid", "Fran\xe7ois", "Ren\xe9",
    "Paul",  "Elizabeth", "Thomas", "Sandra", "Hiroshi", "Anna",   "Bj\xf6rn",    "Carlos"};
// The literal with \xed is split because a hex escape takes in all hex digits that follow, and the
// "a" after it is one.
constexpr std::array<const char*, 24> kLastNames = {"Smith",
                                                    "Johnson",
                                                    "Williams",
                                                    "Brown",
                                                    "Jones",
                                                    "Miller",
                                                    "Davis",
                                                    "Wilson",
                                                    "Anderson",
                                                    "Taylor",
                                                    "Thomas",
                                                    "Moore",
                                                    "M\xfcller",
                                                    "Schmidt",
                                                    "Dubois",
                                                    "Rossi",
                                                    "O'Connor",
                                                    "Nakamura",
                                                    "Garc\xed"
                                                    "a",
                                                    "Lindqvist",
                                                    "Van Dyke",
                                                    "Kowalski",
                                                    "Nguyen",
                                                    "Clark"};
// The empty entries are weights: three in twelve leave the company blank in about a quarter of the
// notices.
constexpr std::array<const char*, 12> kCompanies = {"",
                                                    "",
                                                    "",
                                                    "Acme Software Inc.",
                                                    "Northwind Traders",
                                                    "Blue Ridge Consulting",
                                                    "Smith & Sons Ltd.",
                                                    "Widget Works",
                                                    "University of Michigan",
                                                    "Data Systems GmbH",
                                                    "Lakeside Medical Group",
                                                    "Harbor Freight Lines"};
constexpr std::array<const char*, 12> kStreets = {
    "Main Street", "Oak Avenue",       "Elm Street",   "Lakeview Drive",
    "Park Road",   "High Street",      "Hauptstrasse", "Rue de la Paix",
    "Maple Lane",  "Sunset Boulevard", "Church Road",  "King St."};

// City, postal line, region, country and phone prefix are drawn as one, so that an address agrees
// with itself. The region is empty where the notice's State/Prov line should have no value.
struct Place {
    const char* city;
    const char* postal;
    const char* region;
    const char* country;
    const char* phonePrefix;
};
// Each phone prefix ends with its own blank, because the number is appended directly.
constexpr std::array<Place, 10> kPlaces = {{
    {"Springfield", "IL 62701", "IL", "USA", "(217) "},
    {"Columbus", "OH 43215", "OH", "USA", "(614) "},
    {"Seattle", "WA 98101", "WA", "USA", "(206) "},
    {"Austin", "TX 78701", "TX", "USA", "(512) "},
    {"Toronto", "ON M5H 2N2", "ON", "Canada", "(416) "},
    {"London", "SW1A 1AA", "", "United Kingdom", "+44 171 "},
    {"M\xfcnchen", "D-80331", "Bayern", "Germany", "+49 89 "},
    {"Paris", "F-75001", "", "France", "+33 1 "},
    {"Sydney", "NSW 2000", "NSW", "Australia", "+61 2 "},
    {"Boston", "MA 02108", "MA", "USA", "(617) "},
}};

// The price is in whole cents, so that multiplying by the copies and adding the handling stays
// exact. The code begins the registration ID.
struct Program {
    const char* name;
    const char* code;
    int priceCents;
};
constexpr std::array<Program, 6> kPrograms = {{
    {"TAVIK", "TAV", 2500},
    {"TAVIK Pro", "TVP", 4900},
    {"PostSW", "PSW", 1500},
    {"DiskCat", "DCT", 2995},
    {"WinLabel", "WLB", 1995},
    {"Form Filler", "FFL", 9900},
}};
constexpr std::array<int, 4> kHandlingCents = {0, 250, 350, 500};
constexpr std::array<const char*, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 6> kComments = {
    "Great program, I use it every day.",
    "Please send the disk to the address above.",
    "Our office needs the network version as well; please tell me the price.",
    "Registered at last after two months of use - thank you for the fine work.",
    "Ship by air mail if possible.",
    "I had trouble with the printing under Windows for Workgroups 3.11, is that fixed?"};

// Writes cents with two decimals: 2995 gives "29.95" and 5 gives "0.05", where the padding keeps
// the zero. The amount must not be negative, as the remainder would bring a minus sign of its own.
QByteArray Amount(int cents) {
    return QByteArray::number(cents / 100) + '.' +
           QByteArray::number(cents % 100).rightJustified(2, '0');
}

// The service pads every label to the same column.
QByteArray Labelled(const char* label, const QByteArray& value) {
    // The value begins at column 14, and callers put two blanks before theirs. That makes 16, the
    // indent of the unlabelled city and postal lines. A label longer than 14 would not be cut but
    // would push its value to the right.
    return QByteArray(label).leftJustified(14, ' ') + value;
}

}  // namespace

// All draws share one sequence, so adding, removing or moving one changes the draws after it, and
// with them the bytes of the notices. Figures from before and after such a change no longer
// measure the same input.
QByteArray NoticeBytes(int index) {
    Picker pick(index);
    const Program& program = pick.from(kPrograms);
    const Place& place = pick.from(kPlaces);
    const QByteArray memberId = '[' + QByteArray::number(70000 + pick.below(30000)) + ',' +
                                QByteArray::number(100 + pick.below(3900)) + ']';
    // The index makes this ID distinct whatever else is drawn: notice 42 for code "TAV" gets
    // "TAV-100042".
    const QByteArray registrationId =
        QByteArray(program.code) + '-' + QByteArray::number(100000 + index);
    // About 85 in 100 notices are for one copy, the rest for 2 to 10. The second draw is made only
    // for the rest.
    const int copies = pick.chance(85) ? 1 : 2 + int(pick.below(9));
    const int handling = pick.from(kHandlingCents);
    const QByteArray name = QByteArray(pick.from(kFirstNames)) + ' ' + pick.from(kLastNames);
    const QByteArray street = QByteArray::number(1 + pick.below(9999)) + ' ' + pick.from(kStreets);
    // Days stop at 28 so that the date exists in every month; the years run from 1993 to 1996.
    const QByteArray date = QByteArray(pick.from(kDays)) + ", " +
                            QByteArray::number(1 + pick.below(28)).rightJustified(2, '0') + ' ' +
                            pick.from(kMonths) + " 199" + QByteArray::number(3 + pick.below(4)) +
                            ' ' + QByteArray::number(pick.below(24)).rightJustified(2, '0') + ':' +
                            QByteArray::number(pick.below(60)).rightJustified(2, '0') + ":00 EST";
    // Some value lines keep the blanks of a fixed-width form behind them.
    const QByteArray pad = pick.chance(30) ? QByteArray(int(pick.below(20)), ' ') : QByteArray();

    QList<QByteArray> lines = {
        "From: CompuServe Shareware Registration [76711,1]",
        "To: Program Author [75300,2045]",
        "Date: " + date,
        "Subject: SWREG #" + QByteArray::number(index) + ": " + program.name + " registered",
        "Message-Id: <" + QByteArray::number(19960000 + index) + "_76711.1_FHB" +
            QByteArray::number(pick.below(90) + 10) + "-1@CompuServe.COM>",
    };
    // The optional line moves the body down by one in some notices, so a reader has to search for
    // the header and cannot count lines from the top.
    if (pick.chance(40)) {
        lines << "X-Mailer: CompuServe Information Manager 2.0";
    }
    // The empty line ends the mail's own headers. From the "registered by:" line on, RunLimit
    // counts lines: the name is two below it and the handling eighteen, so a line added or removed
    // between them shifts the fields. Three copies at 2995 cents with 350 handling give a fee of
    // 89.85 and a total of 93.35.
    lines << ""
          << "The following shareware has been registered by:"
          << "" << Labelled("Name:", "  " + name + pad) << Labelled("User ID:", "  " + memberId)
          << Labelled("Company:", "  " + QByteArray(pick.from(kCompanies)) + pad)
          << Labelled("Address:", "  " + street) << QByteArray(16, ' ') + place.city
          << QByteArray(16, ' ') + place.postal + pad
          << Labelled("Country:", "  " + QByteArray(place.country))
          << Labelled("Phone:", "  " + QByteArray(place.phonePrefix) +
                                    QByteArray::number(200 + pick.below(800)) + '-' +
                                    QByteArray::number(1000 + pick.below(9000)))
          << "-----------------------------------"
          << Labelled("State/Prov:", "  " + QByteArray(place.region)) << ""
          << Labelled("Program:", "  " + QByteArray(program.name))
          << Labelled("Reg ID:", "  " + registrationId) << ""
          << Labelled("Copies:", "  " + QByteArray::number(copies))
          << Labelled("Fee:", "  " + Amount(program.priceCents * copies))
          << Labelled("Handling:", "  " + Amount(handling)) << ""
          << Labelled("Total:", "  " + Amount(program.priceCents * copies + handling)) << "";
    const int comments = int(pick.below(4));
    const uint32_t firstComment = pick.below(uint32_t(kComments.size()));
    for (int i = 0; i < comments; ++i) {
        // Takes neighbouring comments and wraps at the end of the table: a start of 5 with three
        // comments gives 5, 0 and 1. At most three of the six are used, so none repeats within a
        // notice.
        lines << QByteArray("Comment:      ") + kComments[(firstComment + i) % kComments.size()];
    }
    lines << ""
          << "Please ship the registered version and the printed manual by mail."
          << "Questions about this registration: GO SWREG, or mail 76711,1.";
    QByteArray text;
    // Every line gets its CR LF, the last one too.
    for (const QByteArray& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

QString NoticeFileName(int index) {
    // Pads with zeros to six digits: 42 gives "SW000042.plx". Up to 999999 the order of the names
    // is thus the order of the indexes; larger numbers make longer names.
    return QStringLiteral("SW%1.plx").arg(index, 6, 10, QLatin1Char('0'));
}

bool WriteNoticeFolder(const QString& folder, int count, QString* error) {
    const QDir dir(folder);
    for (int i = 0; i < count; ++i) {
        // Opening for writing alone empties a file that is already there, so a longer old notice
        // leaves nothing behind.
        QFile file(dir.filePath(NoticeFileName(i)));
        const QByteArray bytes = NoticeBytes(i);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            // Stops at the first failure; the files written before it stay in the folder.
            return false;
        }
    }
    return true;
}

}  // namespace Bench
