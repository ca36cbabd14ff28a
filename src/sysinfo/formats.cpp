// The display formats of the About window's values.
#include "sysinfo/formats_p.h"

namespace SysInfo {

namespace {

constexpr qsizetype kFieldWidth = 11;

}  // namespace

QString FormatNumber(qint64 value, const QLocale& locale) {
    // The mask always groups by three, so neither the locale's own group sizes nor its option
    // to leave out separators (the C locale's default) may apply; only its separator does.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : value;
    QString text = QString::number(magnitude);
    const QString separator = locale.groupSeparator();
    for (qsizetype pos = text.size() - 3; pos > 0; pos -= 3) {
        text.insert(pos, separator);
    }
    return value < 0 ? u'-' + text : text;
}

QString FormatNumberField(qint64 value, const QLocale& locale) {
    return FormatNumber(value, locale).rightJustified(kFieldWidth, u' ', false);
}

QString FormatFileSize(qint64 bytes, const QLocale& locale) {
    return FormatNumber(bytes, locale) + QStringLiteral(" bytes.");
}

QString FormatFreeMemory(qint64 bytes, const QLocale& locale) {
    return FormatNumberField(bytes, locale) + QStringLiteral(" bytes.");
}

QString FormatPercent(int percent) {
    return u' ' + QString::number(percent) + u'%';
}

QString FormatFileTime(const QDateTime& time, const QLocale& locale) {
    const int hour = time.time().hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const QString clock = QStringLiteral("%1:%2 %3")
                              .arg(hour12)
                              .arg(time.time().minute(), 2, 10, QChar(u'0'))
                              .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    return locale.toString(time.date(), QLocale::LongFormat) + QStringLiteral(" / ") + clock + u'.';
}

QString FormatDosVersion(const Version& version) {
    return QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
}

QString FormatWindowsVersion(const Version& version, bool enhanced) {
    const QString number = FormatDosVersion(version);
    return enhanced ? number + QStringLiteral(" in 386-enhanced mode.") : number;
}

}  // namespace SysInfo
