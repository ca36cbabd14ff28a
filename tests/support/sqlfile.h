// A database file as another program sees it, through Qt SQL.
#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

/// Runs `statements` on the database file at `path` through a connection of its own, as another
/// program would; false when one fails.
[[nodiscard]] bool ExecuteOnFile(const QString& path, const QStringList& statements);

/// The first row of `sql` on the database file at `path`, its columns joined by '|', as psql's
/// unaligned output gives it; "<error: ...>" when it fails.
QString QueryOnFile(const QString& path, const QString& sql);

}  // namespace TestSupport
