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

QString TextOf(const CustomerRow& row, const char* field) {
    return std::get<QString>(row[size_t(FieldIndex(QLatin1StringView(field)))]);
}

NoticeFields FieldsOf(const CustomerRow& row) {
    return {TextOf(row, "Registration_ID"), TextOf(row, "Compuserve_ID"), TextOf(row, "Program"),
            TextOf(row, "Name")};
}

void Post(RunLogEntry& entry, const ParseSetup& setup) {
    const auto fail = [&entry](QString reason) {
        entry.outcome = RunLogEntry::Outcome::Failed;
        entry.reason = std::move(reason);
    };
    QByteArray bytes;
    QString failure;
    if (!ReadNotice(entry.path, &bytes, &failure)) {
        return fail(failure);
    }
    const NoticeBody body = FindNoticeBody(std::string_view(bytes.constData(), bytes.size()));
    if (body.search == NoticeBody::Search::NoHeader) {
        entry.outcome = RunLogEntry::Outcome::NotANotice;
        return;
    }
    if (body.search == NoticeBody::Search::NoCutColon) {
        return fail(QStringLiteral("no colon follows the notice header"));
    }
    std::string workContent;
    workContent.reserve(body.text.size() + 2);
    workContent.append(body.text).append("\r\n");
    if (!setup.workFile.replaceContent(workContent, &failure)) {
        return fail(failure);
    }
    CustomerStore& store = setup.store;
    store.addRow();
    const RowReading reading = ReadCustomerRow(body.text, setup.numbers);
    if (!reading.row) {
        return fail(reading.failure);
    }
    entry.notice = FieldsOf(*reading.row);
    for (size_t field = 0; field < kCustomerFields.size(); ++field) {
        const StoreStatus status =
            store.setField(QLatin1String(kCustomerFields[field].name), (*reading.row)[field]);
        if (!status.ok()) {
            return fail(status.describe());
        }
    }
    const StoreStatus saved = store.saveRow();
    if (saved.isDuplicateKey()) {
        entry.outcome = RunLogEntry::Outcome::Duplicate;
    } else if (!saved.ok()) {
        fail(saved.describe());
    }
}

}  // namespace

void ParseNoticeFile(const QString& path, const ParseSetup& setup) {
    RunLogEntry entry{RunLogEntry::Outcome::Parsed, path, QString(), std::nullopt};
    Post(entry, setup);
    if (entry.shown()) {
        setup.log.append(entry);
    } else {
        setup.log.passOver(entry);
    }
}

}  // namespace Posting
