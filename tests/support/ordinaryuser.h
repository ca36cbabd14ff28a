// An ordinary user to run the programs as, with a home folder of the test's own: the tests run
// as root in CI, and file permissions do not bind root. Root's tests run the program as
// `nobody` through runuser; anyone else's run it as themselves. POSIX only.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/cliprogram.h"

namespace TestSupport {

class OrdinaryUser {
public:
    OrdinaryUser();

    /// Whether the home folder is in place and the user can reach it.
    [[nodiscard]] bool isReady() const { return ready_; }
    QString home() const { return home_.path(); }

    /// Lets the user read and search `path`, which is in the temporary folder, and the folders
    /// above it up to the temporary folder, as they may anyway on a machine where temporary
    /// folders are not private; for root's tests, whose temporary folders are made for their
    /// owner alone. False when a folder above the temporary folder keeps others out.
    [[nodiscard]] static bool MayReach(const QString& path);
    /// Gives `path` to the user, so that they may write into it.
    [[nodiscard]] bool give(const QString& path) const;

    /// Runs `program` as the user, with nothing of the test's environment but HOME (their own
    /// home), PATH, LANG and `environment` ("NAME=value"), to its end as RunToEnd runs it.
    CliResult run(const QString& program, const QStringList& args,
                  const QStringList& environment = {}) const;
    /// The command line that runs `program` so, for a QProcess the caller drives.
    QStringList commandLine(const QString& program, const QStringList& args,
                            const QStringList& environment = {}) const;

private:
    QTemporaryDir home_;
    bool ready_ = false;
};

}  // namespace TestSupport
