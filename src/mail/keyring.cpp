/*
 * Reads or writes one password as a blocking call: each function sets up a QtKeychain job under
 * the same service name and waits for it in a nested event loop, where the thread's other events
 * still run.
 */
#include "mail/keyring.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace Mail {
namespace {

const QString kService = QStringLiteral("PostSW");

// QtKeychain answers through a signal; the command line waits for it.
void RunToItsEnd(QKeychain::Job& job) {
    // The job lives on the caller's stack and is asked for its error and text after the loop, so
    // it must not delete itself.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

}  // namespace

std::optional<QString> KeyringPassword(const QString& key) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    RunToItsEnd(job);
    if (job.error() != QKeychain::NoError) {
        return std::nullopt;
    }
    return job.textData();
}

bool KeepInKeyring(const QString& key, const QString& password, QString* error) {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(password);
    RunToItsEnd(job);
    if (job.error() != QKeychain::NoError) {
        *error = QStringLiteral("the keyring cannot keep the password: %1").arg(job.errorString());
        return false;
    }
    return true;
}

}  // namespace Mail
