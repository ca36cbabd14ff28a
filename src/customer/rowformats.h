// The forms `postsw-cli export` writes customer rows in; the README describes both.
#pragma once

#include <QString>
#include <QStringView>

#include "customer/customerrow.h"

namespace Customer {

struct ExportFormat {
    const char* name;
    /// Appends what comes before the first row.
    void (*header)(QString& text);
    /// Appends one row, its line end included.
    void (*row)(QString& text, const CustomerRow& row);
    /// Whether a byte-order mark may start it (--bom): CSV, for the spreadsheets that need one.
    bool takesByteOrderMark;
};

/// Appends `value` as one CSV field of a customer's text: quoted where RFC 4180 needs it, with a
/// single quote first where a spreadsheet would take it for a formula.
void AppendCsvText(QString& csv, const QString& value);

/// csv: RFC 4180 with a header row of the field names; a text that a spreadsheet would take for
/// a formula starts with a single quote. json: JSON Lines, one object per row.
const ExportFormat* FindExportFormat(QStringView name);

}  // namespace Customer
