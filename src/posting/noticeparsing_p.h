// The fixed layout of a registration notice: where its body starts and which body line holds
// which field. Pure functions on the notice's bytes.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

#include "customer/customerrow.h"
#include "posting/noticesource.h"

namespace Posting {

class NumberReader;

struct NoticeBody {
    enum class Search { NoHeader, NoCutColon, Found };

    Search search = Search::NoHeader;
    /// Everything after the first colon that follows the header, trailing blanks removed.
    /// Views the bytes passed to FindNoticeBody.
    std::string_view text;
};

NoticeBody FindNoticeBody(std::string_view notice);

struct RowReading {
    std::optional<Customer::CustomerRow> row;  // the 14 field values in field order, or nothing
    QString failure;                           // why the body gives no row
};

/// Reads the customer row from the first 19 lines of a notice body. A line ends at CR LF, at CR
/// or at LF; a body of fewer than 19 lines or a field that is not a number gives no row.
RowReading ReadCustomerRow(std::string_view body, const NumberReader& numbers);

}  // namespace Posting
