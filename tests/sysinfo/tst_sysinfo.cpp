// Tests of SysInfo: the display formats under several locales, the path and version readers,
// and the facts this host reports.
#include "sysinfo/aboutinfo.h"
#include "sysinfo/formats_p.h"
#include "sysinfo/sysinfo_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace SysInfo;

namespace {

// Fixed locales keep the expected texts the same whatever the language settings of the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Spelled as a count, so that a row shows padding and digits adding up to the width of the field.
QString Spaces(int count) {
    return QString(count, u' ');
}

}  // namespace

// The tests down to percentFree feed fixed values to the formatters and readers; those after it
// ask the host, so they check properties or compare with what Qt reports.
class TestSysInfo : public QObject {
    Q_OBJECT

private slots:
    void formatNumberField_data();
    void formatNumberField();
    void formatFileSize_data();
    void formatFileSize();
    void formatFreeMemory_data();
    void formatFreeMemory();
    void formatPercent_data();
    void formatPercent();
    void formatVersions_data();
    void formatVersions();
    void formatFileTime_data();
    void formatFileTime();
    void pathOrUnknown_data();
    void pathOrUnknown();
    void parseVersion_data();
    void parseVersion();
    void percentFree_data();
    void percentFree();
    void pathsOfThisHost_data();
    void pathsOfThisHost();
    void modulePathIsThisProgram();
    void currentDirFollowsTheProcess();
    void freeFactsOfThisHost();
    void aboutInfoOfThisHost();
};

// The field is 11 characters wide and filled with spaces on the left. 1,000 takes 5 characters, so
// 6 spaces go before it.
void TestSysInfo::formatNumberField_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << kEnglish << Spaces(10) + "0";
    QTest::newRow("512") << qint64(512) << kEnglish << Spaces(8) + "512";
    QTest::newRow("1,000") << qint64(1000) << kEnglish << Spaces(6) + "1,000";
    QTest::newRow("seven digits") << qint64(1234567) << kEnglish << Spaces(2) + "1,234,567";
    // Nine digits and two separators make exactly 11 characters, so no space is left.
    QTest::newRow("nine digits fill the field") << qint64(999999999) << kEnglish << "999,999,999";
    // 13 characters: a number too long for the field is neither cut nor replaced.
    QTest::newRow("ten digits shown whole") << qint64(1234567890) << kEnglish << "1,234,567,890";
    QTest::newRow("today's free memory shown whole")
        << qint64(25'769'803'776) << kEnglish << "25,769,803,776";
    // The minus sign takes a place of the field: 6 characters and 5 spaces.
    QTest::newRow("negative") << qint64(-1000) << kEnglish << Spaces(5) + "-1,000";
    // The sign makes this 12 characters, one more than the field, though the digits alone would
    // fit.
    QTest::newRow("minus a hundred million shown whole")
        << qint64(-100000000) << kEnglish << "-100,000,000";
    // This value has no positive counterpart in qint64, so a formatter that simply negates its
    // input would overflow here.
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << kEnglish << "-9,223,372,036,854,775,808";
    // Only the separator follows the locale; the width and the grouping stay as they are.
    QTest::newRow("German full stops") << qint64(1234567) << kGerman << Spaces(2) + "1.234.567";
    QTest::newRow("German nine digits") << qint64(123456789) << kGerman << "123.456.789";
    QTest::newRow("German below a thousand") << qint64(999) << kGerman << Spaces(8) + "999";
    // The C locale leaves separators out unless asked; the mask always asks.
    QTest::newRow("C locale still groups") << qint64(1000) << QLocale::c() << Spaces(6) + "1,000";
    // India groups by two above the thousands; the mask groups by three.
    QTest::newRow("Indian locale groups by three")
        << qint64(10000000) << QLocale(QLocale::English, QLocale::India) << " 10,000,000";
}

void TestSysInfo::formatNumberField() {
    QFETCH(qint64, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumberField(value, locale), expected);
}

void TestSysInfo::formatFileSize_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // The number field would put eight spaces before 999; a file size drops them.
    QTest::newRow("999 without leading spaces") << qint64(999) << kEnglish << "999 bytes.";
    QTest::newRow("empty file") << qint64(0) << kEnglish << "0 bytes.";
    QTest::newRow("1,000") << qint64(1000) << kEnglish << "1,000 bytes.";
    QTest::newRow("German megabyte") << qint64(1048576) << kGerman << "1.048.576 bytes.";
    // 13 characters, and a size above 32 bits.
    QTest::newRow("beyond the field") << qint64(4294967296) << kEnglish << "4,294,967,296 bytes.";
}

void TestSysInfo::formatFileSize() {
    QFETCH(qint64, bytes);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(FormatFileSize(bytes, locale), expected);
}

void TestSysInfo::formatFreeMemory_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // Unlike a file size, free memory keeps the padding of the number field, so 512 stands behind
    // eight spaces.
    QTest::newRow("512 keeps its eight spaces")
        << qint64(512) << kEnglish << Spaces(8) + "512 bytes.";
    // The full stop between the groups counts towards the width: 65.536 has 6 characters and gets
    // 5 spaces.
    QTest::newRow("German") << qint64(65536) << kGerman << Spaces(5) + "65.536 bytes.";
    QTest::newRow("more than the field")
        << qint64(17179869184) << kEnglish << "17,179,869,184 bytes.";
}

void TestSysInfo::formatFreeMemory() {
    QFETCH(qint64, bytes);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(FormatFreeMemory(bytes, locale), expected);
}

void TestSysInfo::formatPercent_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("expected");

    // One space goes before the number whatever its length; the percentages are not aligned to a
    // width.
    QTest::newRow("all free") << 100 << " 100%";
    QTest::newRow("five") << 5 << " 5%";
    QTest::newRow("none free") << 0 << " 0%";
}

void TestSysInfo::formatPercent() {
    QFETCH(int, percent);
    QFETCH(QString, expected);
    QCOMPARE(FormatPercent(percent), expected);
}

void TestSysInfo::formatVersions_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<QString>("dos");
    QTest::addColumn<QString>("windows");

    // Each row serves both formatters. The mode changes the Windows text alone, so the DOS text
    // has to be the same with and without it.
    QTest::newRow("DOS 6.22, standard mode") << 6 << 22 << false << "6.22"
                                             << "6.22";
    QTest::newRow("DOS 5.0 keeps its zero") << 5 << 0 << false << "5.0"
                                            << "5.0";
    QTest::newRow("Windows 3.10, standard mode") << 3 << 10 << false << "3.10"
                                                 << "3.10";
    QTest::newRow("Windows 3.10, enhanced mode") << 3 << 10 << true << "3.10"
                                                 << "3.10 in 386-enhanced mode.";
    // A minor of 4 reads 12.4 and not 12.04.
    QTest::newRow("minor not padded") << 12 << 4 << true << "12.4"
                                      << "12.4 in 386-enhanced mode.";
}

void TestSysInfo::formatVersions() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, enhanced);
    QFETCH(QString, dos);
    QFETCH(QString, windows);
    const Version version{major, minor};
    QCOMPARE(FormatDosVersion(version), dos);
    QCOMPARE(FormatWindowsVersion(version, enhanced), windows);
}

void TestSysInfo::formatFileTime_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // A Tuesday. Day and month both have one digit, so a leading zero in the date would show.
    const QDate date(2024, 3, 5);
    // 15:07 turns into 3:07 PM: the hour is not padded, the minute is.
    QTest::newRow("afternoon") << QDateTime(date, QTime(15, 7)) << kEnglish
                               << "Tuesday, March 5, 2024 / 3:07 PM.";
    // Hour 0 has to read 12 AM, which a plain remainder by 12 would give as 0.
    QTest::newRow("just after midnight")
        << QDateTime(date, QTime(0, 5)) << kEnglish << "Tuesday, March 5, 2024 / 12:05 AM.";
    // Hour 12 stays 12 but already belongs to PM.
    QTest::newRow("noon") << QDateTime(date, QTime(12, 0)) << kEnglish
                          << "Tuesday, March 5, 2024 / 12:00 PM.";
    // The seconds are dropped, not rounded; rounding up would show midnight of the next day.
    QTest::newRow("last minute of the day")
        << QDateTime(date, QTime(23, 59, 59)) << kEnglish << "Tuesday, March 5, 2024 / 11:59 PM.";
    // Names and order of the date follow the locale, while the time keeps its 12 hours with AM and
    // PM.
    QTest::newRow("German date, same clock")
        << QDateTime(date, QTime(9, 30)) << kGerman << "Dienstag, 5. März 2024 / 9:30 AM.";
}

void TestSysInfo::formatFileTime() {
    QFETCH(QDateTime, time);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(FormatFileTime(time, locale), expected);
}

void TestSysInfo::pathOrUnknown_data() {
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing") << QString() << "<Unknown>";
    // A buffer of zero characters has a length, so a test for an empty string alone would take it
    // for a path.
    QTest::newRow("only code 0") << QString(255, QChar(u'\0')) << "<Unknown>";
    QTest::newRow("exact path") << "C:\\WINDOWS\\SYSTEM"
                                << "C:\\WINDOWS\\SYSTEM";
    // 8 characters of path and 247 zeros fill a buffer of 255.
    QTest::newRow("buffer padding dropped")
        << QString("/usr/lib") + QString(247, QChar(u'\0')) << "/usr/lib";
    // The path ends at the first zero character. Trimming zeros from the end would not do, as text
    // follows them here.
    QTest::newRow("nothing of the buffer behind the path")
        << QString("C:\\WINDOWS") + QChar(u'\0') + "STALE"
        << "C:\\WINDOWS";
}

void TestSysInfo::pathOrUnknown() {
    QFETCH(QString, reported);
    QFETCH(QString, expected);
    QCOMPARE(PathOrUnknown(reported), expected);
}

void TestSysInfo::parseVersion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");

    // Two numbers are read, 6 and 1; the rest of the release name is ignored.
    QTest::newRow("Linux kernel release") << "6.1.0-18-amd64" << true << 6 << 1;
    QTest::newRow("Windows kernel") << "10.0.19045" << true << 10 << 0;
    // A missing minor reads as 0.
    QTest::newRow("major only") << "12" << true << 12 << 0;
    // The parts are whole numbers, so the minor is 10; read as a decimal fraction, 3.10 would
    // become 3.1.
    QTest::newRow("two-digit minor") << "3.10" << true << 3 << 10;
    QTest::newRow("dot without minor") << "5." << true << 5 << 0;
    // Text without a number at its start gives no version. The zeros in this row and the next are
    // placeholders that the test does not compare.
    QTest::newRow("Qt's unknown product") << "unknown" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
}

void TestSysInfo::parseVersion() {
    QFETCH(QString, text);
    QFETCH(bool, known);
    QFETCH(int, major);
    QFETCH(int, minor);
    const std::optional<Version> version = ParseVersion(text);
    // On a mismatch QCOMPARE leaves the function, so the lines below reach into the version only
    // when there is one.
    QCOMPARE(version.has_value(), known);
    if (known) {
        QCOMPARE(version->major, major);
        QCOMPARE(version->minor, minor);
    }
}

void TestSysInfo::percentFree_data() {
    QTest::addColumn<qint64>("free");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("expected");  // -1: no percentage

    QTest::newRow("half") << qint64(50) << qint64(100) << 50;
    // 200 / 3 is 66.67, and the fraction is dropped.
    QTest::newRow("rounded down") << qint64(2) << qint64(3) << 66;
    // In binary floating point 0.29 * 100 comes out just below 29 and would be cut to 28.
    QTest::newRow("exact in decimal, not in binary") << qint64(29) << qint64(100) << 29;
    QTest::newRow("all") << qint64(8) << qint64(8) << 100;
    // 150 of 100 is held at 100, so a result stays between 0 and 100.
    QTest::newRow("more free than there is") << qint64(150) << qint64(100) << 100;
    QTest::newRow("none") << qint64(0) << qint64(100) << 0;
    // A total of 0 would mean dividing by zero, so there is no percentage.
    QTest::newRow("nothing to count") << qint64(5) << qint64(0) << -1;
    QTest::newRow("negative free") << qint64(-1) << qint64(100) << -1;
    // 3 * 2^61 still fits in qint64, but 100 times that does not, so multiplying first in 64 bits
    // would overflow. The total is 2^63 - 1, which gives 75.
    QTest::newRow("huge counts") << qint64(3) * (qint64(1) << 61)
                                 << std::numeric_limits<qint64>::max() << 75;
}

void TestSysInfo::percentFree() {
    QFETCH(qint64, free);
    QFETCH(qint64, total);
    QFETCH(int, expected);
    const std::optional<int> percent = PercentFree(free, total);
    // -1 can stand for a missing value because a real percentage is not negative.
    QCOMPARE(percent.value_or(-1), expected);
}

void TestSysInfo::pathsOfThisHost_data() {
    QTest::addColumn<QString>("path");

    // The paths are read while the rows are built, so a failure message names the folder of this
    // host.
    QTest::newRow("system directory") << GetSystemDir();
    QTest::newRow("Windows directory") << GetWindowsDir();
}

void TestSysInfo::pathsOfThisHost() {
    QFETCH(QString, path);
    QVERIFY2(!path.contains(QChar(u'\0')), qPrintable(path));
    // The text for an unknown path is not absolute, so it fails here as well.
    QVERIFY2(QFileInfo(path).isAbsolute() && QFileInfo(path).isDir(), qPrintable(path));
}

void TestSysInfo::modulePathIsThisProgram() {
    const QString path = GetModulePath();
    QCOMPARE(path, QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    QVERIFY(QFileInfo(path).isFile());
}

void TestSysInfo::currentDirFollowsTheProcess() {
    const QString before = QDir::currentPath();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString shown = GetCurrentDir();
    // Goes back before the comparison: a failed QCOMPARE leaves the function, and the later tests
    // would then run in a folder that is about to be removed.
    QVERIFY(QDir::setCurrent(before));
    // The temporary folder may be reached through a symbolic link, so both sides are resolved
    // before they are compared.
    QCOMPARE(QFileInfo(shown).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
}

void TestSysInfo::freeFactsOfThisHost() {
#ifndef Q_OS_LINUX
    QSKIP("Which facts a host can supply is checked on Linux");
#endif
    // A missing value turns into 0 and fails like a full disk.
    QVERIFY(GetFreeSpace().value_or(0) > 0);
    for (const Resource which : {Resource::System, Resource::User, Resource::Gdi}) {
        const std::optional<int> percent = GetFreeSystemResources(which);
        QVERIFY(percent.has_value());
        QVERIFY2(*percent >= 0 && *percent <= 100, qPrintable(QString::number(*percent)));
    }
    QVERIFY(GetDosVersion().has_value());
    QVERIFY(GetWindowsVersion().has_value());
    // The C library of glibc lies in the real library folder, so finding it shows that the right
    // folder was reported and not just an existing one.
    QVERIFY2(QFileInfo::exists(GetSystemDir() + "/libc.so.6"), qPrintable(GetSystemDir()));
}

void TestSysInfo::aboutInfoOfThisHost() {
    const AboutInfo info = ReadAboutInfo(kEnglish);
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QCOMPARE(info.moduleId, QDir::toNativeSeparators(program.filePath()));
    // The size is built without padding, unlike the free memory further down.
    QCOMPARE(info.moduleSize, FormatNumber(program.size(), kEnglish) + " bytes.");
    QCOMPARE(info.moduleDate, FormatFileTime(program.lastModified(), kEnglish));
    QCOMPARE(info.currentDir, QDir::toNativeSeparators(QDir::currentPath()));

    // Covers the texts that have no exact expectation above: each must say something, if only that
    // it is unknown, and carry no zero characters from a buffer.
    for (const QString& text :
         {info.moduleId, info.moduleSize, info.moduleDate, info.dosVersion, info.windowsVersion,
          info.windowsDir, info.systemDir, info.currentDir, info.freeMemory, info.systemResources,
          info.userResources, info.gdiResources}) {
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains(QChar(u'\0')), qPrintable(text));
    }
    // A known amount has at least the 11 characters of the number field and the 7 of " bytes.", so
    // 18 in all; a shorter text would have lost its padding.
    QVERIFY2(info.freeMemory == "<Unknown>" ||
                 (info.freeMemory.size() >= 11 + 7 && info.freeMemory.endsWith(" bytes.")),
             qPrintable(info.freeMemory));
}

// Runs with a QCoreApplication, which the program path needs, and without a display.
QTEST_GUILESS_MAIN(TestSysInfo)
#include "tst_sysinfo.moc"
