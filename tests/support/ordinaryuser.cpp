/*
 * Runs programs without root's rights. For root, the constructor opens the way to the home folder
 * and gives that folder to `nobody`, and commandLine puts runuser in front; for anyone else these
 * steps change nothing. run carries out what commandLine builds, so both give a program the same
 * user and environment.
 */
#include "support/ordinaryuser.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {
namespace {

const passwd* Nobody() {
    return getpwnam("nobody");
}

bool IsRoot() {
    return geteuid() == 0;
}

}  // namespace

OrdinaryUser::OrdinaryUser() {
    // Each step needs the one before: a folder that exists, then a way to it, then its ownership.
    ready_ = home_.isValid() && MayReach(home_.path()) && give(home_.path());
    if (!ready_) {
        qWarning("cannot make a home folder for an ordinary user in %s", qPrintable(home()));
    }
}

bool OrdinaryUser::MayReach(const QString& path) {
    if (!IsRoot()) {
        return true;
    }
    // Only what the tests made in the temporary folder is opened up; a folder above it that
    // others may not search stays as it is, and the user cannot reach the path.
    const QString temporary = QDir(QDir::tempPath()).canonicalPath();
    // Both paths are canonical, so that a symbolic link cannot spoil the prefix test. A path that
    // does not exist gives an empty text and is refused.
    QString folder = QFileInfo(path).canonicalFilePath();
    if (!folder.startsWith(temporary + u'/')) {
        qWarning("%s is not in the temporary folder %s", qPrintable(path), qPrintable(temporary));
        return false;
    }
    // For /tmp/a/b this changes b and then a, and stops before /tmp. Read permission is added to
    // each, search permission to folders alone; the other mode bits are kept.
    for (; folder != temporary; folder = QFileInfo(folder).path()) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0 ||
            ::chmod(QFile::encodeName(folder).constData(),
                    (status.st_mode & 07777) | S_IRGRP | S_IROTH |
                        (S_ISDIR(status.st_mode) ? S_IXGRP | S_IXOTH : 0)) != 0) {
            return false;
        }
    }
    // Goes on from the temporary folder itself up to the root, and only looks. Search permission
    // for others is enough here, as passing through a folder does not need the right to list it.
    for (; folder != QDir::rootPath(); folder = QFileInfo(folder).path()) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0 ||
            (status.st_mode & S_IXOTH) == 0) {
            qWarning("others may not search %s", qPrintable(folder));
            return false;
        }
    }
    return true;
}

bool OrdinaryUser::give(const QString& path) const {
    if (!IsRoot()) {
        return true;
    }
    // getpwnam's result lies in storage that a later call may overwrite, so it is used at once and
    // not kept.
    const passwd* nobody = Nobody();
    return nobody != nullptr &&
           ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

QStringList OrdinaryUser::commandLine(const QString& program, const QStringList& args,
                                      const QStringList& environment) const {
    QStringList command;
    // The \"--\" ends runuser's own options, so that the -i below reaches env.
    if (IsRoot()) {
        command << QStringLiteral("runuser") << QStringLiteral("-u") << QStringLiteral("nobody")
                << QStringLiteral("--");
    }
    // env -i starts from an empty environment. The caller's entries come after the defaults, so
    // that one of the same name, such as PATH, wins.
    command << QStringLiteral("env") << QStringLiteral("-i") << QStringLiteral("HOME=") + home()
            << QStringLiteral("PATH=/usr/bin:/bin") << QStringLiteral("LANG=C.UTF-8") << environment
            << program << args;
    return command;
}

CliResult OrdinaryUser::run(const QString& program, const QStringList& args,
                            const QStringList& environment) const {
    const QStringList command = commandLine(program, args, environment);
    return RunToEnd(command.first(), command.mid(1));
}

}  // namespace TestSupport
