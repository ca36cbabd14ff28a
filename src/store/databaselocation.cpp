#include "store/databaselocation.h"

#include <QDir>
#include <QSettings>

namespace Store {

QString DefaultDatabasePath(const QString& programFolder) {
    return QDir::toNativeSeparators(QDir(programFolder).filePath(QStringLiteral("tavik.mdb")));
}

QString DatabaseLocation(const QString& programFolder, const QString& option) {
    if (!option.isEmpty()) {
        return option;
    }
    const QString fromEnvironment = qEnvironmentVariable("POSTSW_DATABASE");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const QSettings ini(QDir(programFolder).filePath(QStringLiteral("postsw.ini")),
                        QSettings::IniFormat);
    const QString fromIni = ini.value(QStringLiteral("database")).toString();
    if (!fromIni.isEmpty()) {
        return IsServerLocation(fromIni)
                   ? fromIni
                   : QDir::toNativeSeparators(QDir(programFolder).absoluteFilePath(fromIni));
    }
    return DefaultDatabasePath(programFolder);
}

bool IsServerLocation(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString LocationForDisplay(const QString& location) {
    if (!IsServerLocation(location)) {
        return location;
    }
    // The user information ends at the last '@' before the host part; a password may hold
    // any character, so nothing of it is parsed beyond that.
    const qsizetype schemeEnd = location.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = location.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = location.indexOf(stop, schemeEnd);
        if (at >= 0 && at < authorityEnd) {
            authorityEnd = at;
        }
    }
    QString shown = location;
    const qsizetype at = location.lastIndexOf(u'@', authorityEnd - 1);
    if (at >= schemeEnd) {
        const qsizetype colon = location.indexOf(u':', schemeEnd);
        if (colon >= 0 && colon < at) {
            shown.replace(colon + 1, at - colon - 1, QStringLiteral("***"));
        }
    }
    // A password may also come as a parameter.
    const qsizetype query = shown.indexOf(u'?');
    if (query >= 0) {
        QStringList parameters = shown.mid(query + 1).split(u'&');
        for (QString& parameter : parameters) {
            if (parameter.startsWith(QLatin1String("password="), Qt::CaseInsensitive)) {
                parameter = QStringLiteral("password=***");
            }
        }
        shown = shown.left(query + 1) + parameters.join(u'&');
    }
    return shown;
}

}  // namespace Store
