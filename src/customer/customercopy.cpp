/*
 * Streams rows from one store into the other without holding them all. The source calls copyRow
 * for each row; it opens a batch when none is open, saves the row and commits a full batch, and
 * its false ends the reading. The lambdas share the summary and the count of the open batch, and
 * the first failure kept in the summary's status decides what still runs after the reading.
 */
#include "customer/customercopy.h"

#include <algorithm>

namespace Customer {
namespace {

constexpr int kRowsPerBatch = 500;

}  // namespace

QString CopySummary::text() const {
    // A total that cannot be counted shows as 0, as in a run's summary.
    return QStringLiteral("Copied %1 new customers : %2 total customers")
        .arg(copied)
        .arg(total.value_or(0));
}

CopySummary CopyCustomers(CustomerStore& from, CustomerStore& to) {
    CopySummary summary;
    int inBatch = 0;
    auto refuse = [&](const StoreStatus& reason) {
        if (summary.refused++ == 0) {
            summary.firstRefusal = reason.describe();
        }
    };
    auto commit = [&] {
        const BatchResult committed = to.commitBatch();
        if (!committed.status.ok()) {
            summary.status = committed.status;
            return false;
        }
        // Only the commit tells which rows were added, so duplicates and rows of a batch rolled
        // back never count as copied.
        summary.copied += std::count(committed.added.begin(), committed.added.end(), true);
        for (const auto& refusal : committed.refused) {
            refuse(refusal.second);
        }
        inBatch = 0;
        return true;
    };
    auto copyRow = [&](const CustomerRow& row) {
        if (inBatch == 0) {
            summary.status = to.beginBatch();
            if (!summary.status.ok()) {
                return false;
            }
        }
        // Duplicates and refused rows count too: a batch is bounded by the rows handled, not by
        // those added.
        ++inBatch;
        const StoreStatus status = to.saveRow(row);
        if (!status.ok() && !status.isDuplicateKey()) {
            if (!status.isRowLevel()) {
                to.rollbackBatch();
                summary.status = status;
                return false;
            }
            refuse(status);
        }
        return inBatch < kRowsPerBatch || commit();
    };
    const StoreStatus read = from.readRows(copyRow);
    // Commits the last short batch: 1200 rows leave 200 for here. Rows read before a reading
    // failure are kept as well.
    if (summary.status.ok() && inBatch > 0) {
        commit();
    }
    if (summary.status.ok() && !read.ok()) {
        summary.status = read;
    }
    summary.total = to.rowCount();
    return summary;
}

}  // namespace Customer
