#include "ui/windowsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The name the settings went under before: on Linux a folder of their own beside the program's
// folder of settings, that differed from it in case alone.
const QString kOlderName = QStringLiteral("PostSW");

// Copies every key of the older settings into `settings`, and removes the older file once they
// are safely written.
void TakeOver(const QString& olderFile, QSettings& settings) {
    {
        const QSettings older(QSettings::NativeFormat, QSettings::UserScope, kOlderName,
                              QCoreApplication::applicationName());
        for (const QString& key : older.allKeys()) {
            settings.setValue(key, older.value(key));
        }
    }
    settings.sync();
    if (settings.status() == QSettings::NoError && QFileInfo::exists(settings.fileName())) {
        QFile::remove(olderFile);
        QDir().rmdir(QFileInfo(olderFile).path());  // only when nothing else is left there
    }
}

}  // namespace

void UseWindowSettings() {
    QCoreApplication::setOrganizationName(QStringLiteral("postsw"));
    QSettings settings;
    const QString olderFile = QSettings(QSettings::NativeFormat, QSettings::UserScope, kOlderName,
                                        QCoreApplication::applicationName())
                                  .fileName();
    // Settings that are there already win; and where the two names are one place (a file system
    // that ignores case, the Windows registry), there is nothing to take over.
    if (QFileInfo::exists(settings.fileName()) || !QFileInfo::exists(olderFile)) {
        return;
    }
    TakeOver(olderFile, settings);
}
