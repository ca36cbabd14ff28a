/*
 * Settles where the customer database and the work file lie, from explicit settings first and
 * otherwise from one question: may the program's folder hold data? KeepsDataBesideProgram answers
 * it for the default path, the reported source and the work folder, so the three agree. Finding a
 * location only reads settings and builds paths; folders are made by MakeWorkFolder and
 * MakeOwnFolder alone. LocationForDisplay works on the finished string and masks the password of a
 * server URI.
 */
#include "store/databaselocation.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace Store {
namespace {

const QString kDatabaseFile = QStringLiteral("tavik.mdb");
const QString kIniFile = QStringLiteral("postsw.ini");

// The user's own folder of a kind, named after the program. Both programs share it, so it is
// not the running program's name that Qt would add.
QString UserFolder(QStandardPaths::StandardLocation kind) {
    return QDir(QStandardPaths::writableLocation(kind)).filePath(QStringLiteral("postsw"));
}

// The folders of programs that the file-system hierarchy keeps free of data.
bool IsSystemProgramFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    // Links are resolved first, so a /bin that points to /usr/bin still matches. A folder that
    // does not exist gives an empty path, which matches none. The comparison is exact:
    // /usr/bin/tools does not count as a system folder.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const char* root : {"", "/usr", "/usr/local"}) {
        for (const char* programs : {"/bin", "/sbin", "/games"}) {
            if (canonical == QLatin1String(root) + QLatin1String(programs)) {
                return true;
            }
        }
    }
#else
    Q_UNUSED(folder);
#endif
    return false;
}

QString NativePath(const QString& folder, const QString& name) {
    // An absolute name is kept as it is; only a relative one is joined to the folder.
    return QDir::toNativeSeparators(QDir(folder).absoluteFilePath(name));
}

}  // namespace

QString DatabaseSetting::describeSource() const {
    switch (source) {
        case LocationSource::Option:
            return QStringLiteral("the option --database");
        case LocationSource::Environment:
            return QStringLiteral("the environment variable POSTSW_DATABASE");
        case LocationSource::IniFile:
            return iniFile;
        case LocationSource::DefaultBesideProgram:
            return QStringLiteral("the default, beside the program");
        case LocationSource::DefaultForUser:
            break;
    }
    return QStringLiteral(
        "the default: your own data folder, since the program's folder is shared");
}

DatabaseSetting FindDatabaseLocation(const QString& programFolder, const QString& option) {
    // An empty option counts as not given, and the same holds for the variable and the ini key
    // below.
    if (!option.isEmpty()) {
        return {option, LocationSource::Option, {}};
    }
    const QString fromEnvironment = qEnvironmentVariable("POSTSW_DATABASE");
    if (!fromEnvironment.isEmpty()) {
        return {fromEnvironment, LocationSource::Environment, {}};
    }
    const QStringList iniFiles = IniFiles(programFolder);
    // Read backwards, because IniFiles lists the file with the highest rank last. A missing file
    // simply yields an empty value and the search goes on.
    for (auto ini = iniFiles.crbegin(); ini != iniFiles.crend(); ++ini) {
        const QString fromIni =
            QSettings(*ini, QSettings::IniFormat).value(QStringLiteral("database")).toString();
        if (!fromIni.isEmpty()) {
            // A URI must not go through NativePath, which would take it for a relative file name
            // and put the ini file's folder in front.
            return {
                IsServerLocation(fromIni) ? fromIni : NativePath(QFileInfo(*ini).path(), fromIni),
                LocationSource::IniFile, *ini};
        }
    }
    return {DefaultDatabasePath(programFolder),
            KeepsDataBesideProgram(programFolder) ? LocationSource::DefaultBesideProgram
                                                  : LocationSource::DefaultForUser,
            {}};
}

QString DatabaseLocation(const QString& programFolder, const QString& option) {
    return FindDatabaseLocation(programFolder, option).location;
}

bool KeepsDataBesideProgram(const QString& programFolder) {
    // Root may write nearly everywhere, so the write test alone would let data into /usr/bin.
    return QFileInfo(programFolder).isWritable() && !IsSystemProgramFolder(programFolder);
}

QString DefaultDatabasePath(const QString& programFolder) {
    return NativePath(KeepsDataBesideProgram(programFolder)
                          ? programFolder
                          : UserFolder(QStandardPaths::GenericDataLocation),
                      kDatabaseFile);
}

QString WorkFolder(const QString& programFolder) {
    return KeepsDataBesideProgram(programFolder)
               ? programFolder
               : QDir::toNativeSeparators(UserFolder(QStandardPaths::GenericCacheLocation));
}

QString MakeWorkFolder(const QString& programFolder) {
    const QString folder = WorkFolder(programFolder);
    // The result is not passed on: the path comes back even when the folder could not be made.
    MakeOwnFolder(folder);
    return folder;
}

bool MakeOwnFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) {
        return true;
    }
    // Parents are made first, by recursion, until one exists; a root folder is its own parent,
    // which ends the climb. For a/b/c with only a present, b is made, then c. The permissions
    // apply to new folders only, and those already there keep theirs.
    const QString parent = info.absolutePath();
    // Another program may make it at the same moment.
    return (parent == info.absoluteFilePath() || MakeOwnFolder(parent)) &&
           (QDir().mkdir(info.absoluteFilePath(),
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
            QFileInfo(folder).isDir());
}

QStringList IniFiles(const QString& programFolder) {
    return {NativePath(programFolder, kIniFile),
            NativePath(UserFolder(QStandardPaths::GenericConfigLocation), kIniFile)};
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
    // The search for '@' must stop at the end of the host part, since a path or query may hold one
    // too. With ann:pw@db/x after the scheme, the slash is the end, the '@' before it closes the
    // user information, and the text between the first colon and that '@' is replaced, leaving
    // ann:***@db/x.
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
        // A colon after the '@' leads the port, so a URI with a user but no password stays
        // unchanged.
        if (colon >= 0 && colon < at) {
            shown.replace(colon + 1, at - colon - 1, QStringLiteral("***"));
        }
    }
    // A password may also come as a parameter.
    const qsizetype query = shown.indexOf(u'?');
    // Searched in the masked copy, whose positions may have shifted from those in location.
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
