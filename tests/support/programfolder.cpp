#include "support/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace TestSupport {

QByteArray Notice::bytes() const {
    const QList<QByteArray> lines = {
        "From: CompuServe Shareware Registration [76711,1]",
        "Subject: SWREG: TAVIK registered",
        "Date: Mon, 03 Jun 1996 10:15:00 EST",
        "",
        "The following shareware has been registered by:",
        "",
        "Name:" + name,
        "User ID:" + memberId,
        "Company:" + company,
        "Address:" + address1,
        address2,
        address3,
        "Country:" + country,
        "Phone:" + phone,
        "-----------------------------------",
        "State/Prov:" + region,
        "",
        "Program:" + program,
        "Reg ID:" + registrationId,
        "",
        "Copies:" + copies,
        "Fee:" + fee,
        "Handling:" + handling,
        "",
        "Please ship the registered version by mail.",
    };
    QByteArray text;
    for (const QByteArray& line : lines) {
        text += line + lineEnd;
    }
    return text;
}

Notice Notice::withId(const QByteArray& id) const {
    Notice copy = *this;
    copy.registrationId = "  " + id;
    return copy;
}

ProgramFolder::ProgramFolder() {
    QVERIFY(dir_.isValid());
}

QString ProgramFolder::databasePath() const {
    return Store::DefaultDatabasePath(path());
}

void ProgramFolder::makeDatabase() const {
    QString error;
    QVERIFY2(Store::CreateCustomerDatabase(databasePath(), &error), qPrintable(error));
}

std::unique_ptr<Posting::CustomerStore> ProgramFolder::openStore() const {
    return Store::OpenCustomerStore(databasePath());
}

std::function<std::unique_ptr<Posting::CustomerStore>()> ProgramFolder::storeOpener() const {
    return [path = databasePath()] { return Store::OpenCustomerStore(path); };
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the fixture %s", qPrintable(path));
    }
    return path;
}

void WriteNotices(const QString& folder, int count, int first) {
    for (int i = first; i < first + count; ++i) {
        WriteFile(folder, QStringLiteral("n%1.plx").arg(i, 5, 10, QLatin1Char('0')),
                  Notice().withId(QByteArray::number(i)).bytes());
    }
}

}  // namespace TestSupport
