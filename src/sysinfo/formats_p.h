// The display formats of the About window's values: pure functions of a value and a locale, so
// that each text can be checked without a window or a particular host.
#pragma once

#include "sysinfo/sysinfo_p.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace SysInfo {

/// `value` with the mask "###,###,##0": ASCII digits in groups of three joined by the locale's
/// group separator, no leading zeros or spaces, a leading "-" when negative.
QString FormatNumber(qint64 value, const QLocale& locale = QLocale::system());

/// FormatNumber right-justified in a field of 11 characters. A number whose text is longer than
/// the field is returned whole, longer than 11 characters, never cut.
QString FormatNumberField(qint64 value, const QLocale& locale = QLocale::system());

/// A file size: FormatNumber followed by " bytes.".
QString FormatFileSize(qint64 bytes, const QLocale& locale = QLocale::system());

/// Free memory: FormatNumberField, leading spaces kept, followed by " bytes.".
QString FormatFreeMemory(qint64 bytes, const QLocale& locale = QLocale::system());

/// A free-resource percentage: a space, the number and "%".
QString FormatPercent(int percent);

/// A file time: the locale's long date, " / ", the time as "h:mm AM/PM", then ".". AM and PM are
/// always these capitals, whatever the locale.
QString FormatFileTime(const QDateTime& time, const QLocale& locale = QLocale::system());

/// The "DOS version" row: major, ".", minor, neither padded.
QString FormatDosVersion(const Version& version);

/// The "Windows version" row: as FormatDosVersion, then " in 386-enhanced mode." only when
/// `enhanced`; without it nothing follows, not even a full stop.
QString FormatWindowsVersion(const Version& version, bool enhanced);

}  // namespace SysInfo
