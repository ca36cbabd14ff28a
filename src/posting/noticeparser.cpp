/*
 * Posts one notice file in a single pass on the calling thread: it finds the body, writes it to
 * the work file, reads the row from it and saves that row field by field. The first step that
 * fails ends the pass and leaves its outcome in the log entry. Whatever the outcome, the entry
 * then goes to the log, either appended or passed over.
 */
#include "posting/noticeparser.h"

#include <string>

#include "posting/customerstore.h"
#include "posting/noticefile.h"
#include "posting/noticereader.h"
#include "posting/runlog.h"
#include "posting/workfile.h"

namespace Posting {
namespace {

QString TextOf(const CustomerRow& row, const char* field) {
    // `field` must name a text field of the table: std::get throws when the value is of another
    // type.
    return std::get<QString>(row[size_t(FieldIndex(QLatin1StringView(field)))]);
}

NoticeFields FieldsOf(const CustomerRow& row) {
    return {TextOf(row, "Registration_ID"), TextOf(row, "Compuserve_ID"), TextOf(row, "Program"),
            TextOf(row, "Name")};
}

void Post(RunLogEntry& entry, const NoticeRead& read, const ParseSetup& setup) {
    const auto fail = [&entry](QString reason) {
        entry.outcome = RunLogEntry::Outcome::Failed;
        entry.reason = std::move(reason);
    };
    if (read.failed()) {
        return fail(read.failure);
    }
    const QByteArray& bytes = read.bytes;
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
    QString failure;
    // The work file is replaced before the row is read, so it also holds the body of a notice
    // whose fields turn out to be unreadable.
    if (!setup.workFile.replaceContent(workContent, &failure)) {
        return fail(failure);
    }
    CustomerStore& store = setup.store;
    // A return before saveRow leaves this row pending; the next notice's addRow drops it.
    store.addRow();
    const RowReading reading = ReadCustomerRow(body.text, setup.numbers);
    if (!reading.row) {
        return fail(reading.failure);
    }
    // Set before the store is touched, so that duplicates and failed saves also carry the notice's
    // fields.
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
    NoticeRead read;
    ReadNoticeFile(path, &read);
    PostNotice(path, read, setup);
}

void PostNotice(const QString& path, const NoticeRead& read, const ParseSetup& setup) {
    // The entry starts as a success, and Post changes the outcome only when something else
    // happens.
    RunLogEntry entry{RunLogEntry::Outcome::Parsed, path, QString(), std::nullopt};
    Post(entry, read, setup);
    if (entry.shown()) {
        setup.log.append(entry);
    } else {
        setup.log.passOver(entry);
    }
}

}  // namespace Posting
