/*
 * Splits posting into a part without outside effects and a part that has them. PrepareNotice
 * parses what was read into the same PreparedNotice, and PostNotice then replaces the work file,
 * saves the row through the batch and logs the result. A notice must be prepared before it is
 * posted, and its bytes must stay unchanged in between, because the body is a view of them.
 */
#include "posting/noticeposting_p.h"

#include "posting/batch_p.h"
#include "posting/runlog.h"
#include "posting/workfile_p.h"

namespace Posting {
namespace {

NoticeFields FieldsOf(const Customer::CustomerRow& row) {
    return {Customer::KeyOf(row), std::get<QString>(row[Customer::FieldAt("Name")])};
}

void Post(RunLogEntry& entry, const PreparedNotice& notice, const PostSetup& setup) {
    const auto fail = [&entry](QString reason) {
        entry.outcome = RunLogEntry::Outcome::Failed;
        entry.reason = std::move(reason);
    };
    // Tested before the body: after a failed read the body is still at its default, NoHeader, and
    // the fault would be passed over as a file that is no notice.
    if (notice.read.failed()) {
        return fail(notice.read.failure);
    }
    if (notice.body.search == NoticeBody::Search::NoHeader) {
        entry.outcome = RunLogEntry::Outcome::NotANotice;
        return;
    }
    if (notice.body.search == NoticeBody::Search::NoCutColon) {
        return fail(QStringLiteral("no colon follows the notice header"));
    }
    QString failure;
    if (!setup.workFile.replaceContent(notice.workContent, &failure)) {
        return fail(failure);
    }
    const RowReading& reading = notice.reading;
    if (!reading.row) {
        return fail(reading.failure);
    }
    // Set before the save, so that a duplicate or a failed save is logged with these fields too.
    entry.notice = notice.fields;
    const Customer::StoreStatus saved = setup.batch.saveRow(*reading.row);
    if (saved.isDuplicateKey()) {
        entry.outcome = RunLogEntry::Outcome::Duplicate;
    } else if (!saved.ok()) {
        fail(saved.describe());
        // A row-level error concerns this notice alone; any other is also recorded as a fault of
        // the database.
        if (!saved.isRowLevel()) {
            entry.databaseFault = saved.error;
        }
    }
}

}  // namespace

void PrepareNotice(const NumberReader& numbers, PreparedNotice* notice) {
    // A reused notice must not show its last results. workContent may keep its old text, since
    // Post uses it only when a body was found.
    notice->body = {};
    notice->reading = {};
    notice->fields = std::nullopt;
    if (notice->read.failed()) {
        return;
    }
    const QByteArray& bytes = notice->read.bytes;
    notice->body = FindNoticeBody(std::string_view(bytes.constData(), bytes.size()));
    if (notice->body.search != NoticeBody::Search::Found) {
        return;
    }
    // The work file holds the body and one line end.
    notice->workContent.assign(notice->body.text).append("\r\n");
    notice->reading = ReadCustomerRow(notice->body.text, numbers);
    if (notice->reading.row) {
        notice->fields = FieldsOf(*notice->reading.row);
    }
}

void PostNotice(const PreparedNotice& notice, const PostSetup& setup) {
    RunLogEntry entry{RunLogEntry::Outcome::Saved, notice.read.name, QString(), std::nullopt};
    Post(entry, notice, setup);
    if (entry.shown()) {
        setup.log.append(entry);
    } else {
        setup.log.passOver(entry);
    }
}

}  // namespace Posting
