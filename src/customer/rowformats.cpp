#include "customer/rowformats.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "textutil/jsontext.h"

namespace Customer {
namespace {

using TextUtil::AppendJsonString;

// A spreadsheet runs a cell that starts with one of these as a formula, which lets a notice's
// text run commands on the machine of whoever opens the export. Spaces before it count for
// nothing, since a spreadsheet that trims them on import sees the formula first.
bool LooksLikeFormula(const QString& text) {
    const auto start = std::find_if(text.begin(), text.end(), [](QChar c) { return c != u' '; });
    return start != text.end() && QStringView(u"=+-@\t\r").contains(*start);
}

void CsvHeader(QString& csv) {
    for (size_t i = 0; i < kCustomerFields.size(); ++i) {
        csv += (i == 0 ? QString() : QStringLiteral(",")) + QLatin1String(kCustomerFields[i].name);
    }
    csv += QLatin1String("\r\n");
}

void CsvRow(QString& csv, const CustomerRow& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) {
            csv += u',';
        }
        if (const auto* text = std::get_if<QString>(&row[i])) {
            AppendCsvText(csv, *text);
        } else if (const auto* copies = std::get_if<qint16>(&row[i])) {
            csv += QString::number(*copies);
        } else {
            csv += QLatin1String(Customer::DecimalText(std::get<Currency>(row[i])));
        }
    }
    csv += QLatin1String("\r\n");
}

void JsonHeader(QString&) {}

// `"Name":` and the like, made once.
const std::array<QString, kCustomerFields.size()>& JsonKeys() {
    static const std::array<QString, kCustomerFields.size()> keys = [] {
        std::array<QString, kCustomerFields.size()> made;
        for (size_t i = 0; i < made.size(); ++i) {
            AppendJsonString(made[i], QString::fromLatin1(kCustomerFields[i].name));
            made[i] += u':';
        }
        return made;
    }();
    return keys;
}

// Amounts are strings, so that no reader takes them for binary floating point.
void JsonRow(QString& json, const CustomerRow& row) {
    json += u'{';
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) {
            json += u',';
        }
        json += JsonKeys()[i];
        if (const auto* text = std::get_if<QString>(&row[i])) {
            AppendJsonString(json, *text);
        } else if (const auto* copies = std::get_if<qint16>(&row[i])) {
            json += QString::number(*copies);
        } else {
            json += u'"' + QLatin1String(Customer::DecimalText(std::get<Currency>(row[i]))) + u'"';
        }
    }
    json += QLatin1String("}\n");
}

constexpr ExportFormat kFormats[] = {
    {"csv", CsvHeader, CsvRow, true},
    {"json", JsonHeader, JsonRow, false},
};

}  // namespace

void AppendCsvText(QString& csv, const QString& value) {
    const QString text = LooksLikeFormula(value) ? u'\'' + value : value;
    const bool quoted = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u',' || c == u'"' || c == u'\r' || c == u'\n';
    });
    if (!quoted) {
        csv += text;
        return;
    }
    csv += u'"';
    for (const QChar c : text) {
        if (c == u'"') {
            csv += u'"';
        }
        csv += c;
    }
    csv += u'"';
}

const ExportFormat* FindExportFormat(QStringView name) {
    const auto found =
        std::find_if(std::begin(kFormats), std::end(kFormats),
                     [&](const ExportFormat& f) { return name == QLatin1StringView(f.name); });
    return found == std::end(kFormats) ? nullptr : found;
}

}  // namespace Customer
