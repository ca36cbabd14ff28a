// PostgreSQL's own programs as the test server runs them: from the newest server installed, and,
// when the tests run as root (as CI does), as the postgres system user, since the server refuses
// to run as root.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

struct ToolResult {
    bool ok = false;
    QString out;
    QString err;
};

/// The folder of initdb, pg_ctl, postgres and psql, or empty with the reason in `error`.
QString PgBinDir(QString* error);

/// A TCP port on 127.0.0.1 that nothing listens on now, or 0. Someone else may take it before
/// the caller binds it, so a caller tries again with another one when that happens.
int FreeLoopbackPort();

/// The last `count` lines of the text file at `path`, for a failure message; empty when it
/// cannot be read.
QString LastLines(const QString& path, int count = 20);

/// Whether the server has to run as another user than this process.
bool ServerNeedsOwnUser();

/// Gives `path` to the server's user when it runs as one of its own.
bool HandToServerUser(const QString& path, QString* error);

/// Starts `program` in `workDir` as this process's user and returns at once; false when it
/// could not be started.
bool StartTool(QProcess& process, const QString& program, const QStringList& args,
               const QString& workDir);

/// Runs `program` to its end in `workDir`, as the server's user when `asServerUser`.
ToolResult RunTool(const QString& program, const QStringList& args, const QString& workDir,
                   bool asServerUser, const QByteArray& input = {});

}  // namespace TestSupport
