// Where the customer database is: a file path (the SQLite store) or a PostgreSQL connection URI.
// The window and the command line read the same settings. Where the program's folder is the
// user's own, the default database and the work file lie beside the program; where it is shared
// (a system install, a package), each user has them in their own folders.
#pragma once

#include <QString>
#include <QStringList>

namespace Store {

// What set the database location.
enum class LocationSource { Option, Environment, IniFile, DefaultBesideProgram, DefaultForUser };

struct DatabaseSetting {
    QString location;
    LocationSource source = LocationSource::DefaultBesideProgram;
    QString iniFile;  // the postsw.ini that named the location, for LocationSource::IniFile

    /// Where the location came from, as a user reads it: "the option --database", "the
    /// environment variable POSTSW_DATABASE", the ini file's path, or which default.
    QString describeSource() const;
};

/// The location given by the first of these that is set: `option` (the command line's
/// --database), the environment variable POSTSW_DATABASE, the key `database` of the user's
/// postsw.ini, then of the program's (see IniFiles); otherwise DefaultDatabasePath. A relative
/// file path in an ini file is taken from that file's folder; one given otherwise, from the
/// current folder.
DatabaseSetting FindDatabaseLocation(const QString& programFolder,
                                     const QString& option = QString());

/// FindDatabaseLocation's location alone.
QString DatabaseLocation(const QString& programFolder, const QString& option = QString());

/// True when a program in `programFolder` keeps its default database and its work file beside
/// itself: the user may write into the folder, and it is none of the system's folders of
/// programs (such as /usr/bin), which hold no data even for root.
bool KeepsDataBesideProgram(const QString& programFolder);

/// The default customer database: tavik.mdb beside the program, or in the user's data folder
/// (on Linux ~/.local/share/postsw) when the program's folder is shared.
QString DefaultDatabasePath(const QString& programFolder);

/// Where the parser's work file goes: the program's folder, or the user's cache folder (on
/// Linux ~/.cache/postsw) when the program's folder is shared.
QString WorkFolder(const QString& programFolder);

/// WorkFolder, made for the user alone when it is their cache folder and not there yet.
QString MakeWorkFolder(const QString& programFolder);

/// Makes `folder` with the parents it lacks, each made for its owner alone (0700), as the
/// user's data and cache folders should be; true when it is there.
bool MakeOwnFolder(const QString& folder);

/// The postsw.ini files that may name the database, the program's first and the user's (on
/// Linux ~/.config/postsw/postsw.ini) last: a later one wins.
QStringList IniFiles(const QString& programFolder);

/// True for a postgresql:// or postgres:// URI.
bool IsServerLocation(const QString& location);

/// The location as it may be shown or logged: a URI's password replaced by "***".
QString LocationForDisplay(const QString& location);

}  // namespace Store
