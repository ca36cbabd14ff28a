// Where the customer database is: a file path (the SQLite store) or a PostgreSQL connection URI.
// The window and the command line read the same settings.
#pragma once

#include <QString>

namespace Store {

/// The location given by the first of these that is set: `option` (the command line's
/// --database), the environment variable POSTSW_DATABASE, the key `database` of postsw.ini in
/// `programFolder`; otherwise tavik.mdb in `programFolder`. A relative file path in postsw.ini
/// is taken from `programFolder`; one given otherwise, from the current folder.
QString DatabaseLocation(const QString& programFolder, const QString& option = QString());

/// The path of the default customer database in `programFolder`.
QString DefaultDatabasePath(const QString& programFolder);

/// True for a postgresql:// or postgres:// URI.
bool IsServerLocation(const QString& location);

/// The location as it may be shown or logged: a URI's password replaced by "***".
QString LocationForDisplay(const QString& location);

}  // namespace Store
