#include "posting/noticeparser.h"

#include <QFile>
#include <QFileInfo>

#include <string>

#include "posting/customerstore.h"
#include "posting/noticereader.h"
#include "posting/runlog.h"
#include "posting/workfile.h"

namespace Posting {
namespace {

// Notices are short mail messages; anything longer is not one.
constexpr qint64 kMaxNoticeBytes = 32767;

// Reads the whole notice. A file that is gone reads as empty, so it is passed over like any file
// without a notice; every other fault is a failure.
bool ReadNotice(const QString& path, QByteArray* bytes, QString* failure) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) {
            bytes->clear();
            return true;
        }
        *failure = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return false;
    }
    const qint64 size = file.size();
    if (size > kMaxNoticeBytes) {
        *failure = QStringLiteral("the file holds %1 bytes; a notice holds at most %2")
                       .arg(size)
                       .arg(kMaxNoticeBytes);
        return false;
    }
    *bytes = file.read(kMaxNoticeBytes + 1);
    if (bytes->size() > kMaxNoticeBytes || file.error() != QFileDevice::NoError) {
        *failure = bytes->size() > kMaxNoticeBytes
                       ? QStringLiteral("the file grew past %1 bytes while it was read")
                             .arg(kMaxNoticeBytes)
                       : QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return false;
    }
    return true;
}

// What a parse comes to: a saved row, a failure with its reason, or nothing to log.
struct Outcome {
    enum class Kind { Silent, Posted, Failed };
    Kind kind;
    QString reason;

    static Outcome failed(QString reason) { return {Kind::Failed, std::move(reason)}; }
};

Outcome Post(const QString& path, const ParseSetup& setup) {
    QByteArray bytes;
    QString failure;
    if (!ReadNotice(path, &bytes, &failure)) {
        return Outcome::failed(failure);
    }
    const NoticeBody body = FindNoticeBody(std::string_view(bytes.constData(), bytes.size()));
    if (body.search == NoticeBody::Search::NoHeader) {
        return {Outcome::Kind::Silent, {}};
    }
    if (body.search == NoticeBody::Search::NoCutColon) {
        return Outcome::failed(QStringLiteral("no colon follows the notice header"));
    }
    std::string workContent;
    workContent.reserve(body.text.size() + 2);
    workContent.append(body.text).append("\r\n");
    if (!setup.workFile.replaceContent(workContent, &failure)) {
        return Outcome::failed(failure);
    }
    CustomerStore& store = setup.store;
    store.addRow();
    const RowReading reading = ReadCustomerRow(body.text, setup.numbers);
    if (!reading.row) {
        return Outcome::failed(reading.failure);
    }
    for (size_t field = 0; field < kCustomerFields.size(); ++field) {
        const StoreStatus status =
            store.setField(QLatin1String(kCustomerFields[field].name), (*reading.row)[field]);
        if (!status.ok()) {
            return Outcome::failed(status.describe());
        }
    }
    const StoreStatus saved = store.saveRow();
    if (saved.isDuplicateKey()) {
        return {Outcome::Kind::Silent, {}};
    }
    if (!saved.ok()) {
        return Outcome::failed(saved.describe());
    }
    return {Outcome::Kind::Posted, {}};
}

}  // namespace

void ParseNoticeFile(const QString& path, const ParseSetup& setup) {
    const Outcome outcome = Post(path, setup);
    if (outcome.kind == Outcome::Kind::Failed) {
        setup.log.append({RunLogEntry::Outcome::Failed, path, outcome.reason});
    } else if (outcome.kind == Outcome::Kind::Posted) {
        setup.log.append({RunLogEntry::Outcome::Parsed, path, QString()});
    }
}

}  // namespace Posting
