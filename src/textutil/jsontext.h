// JSON text for the JSON Lines the programs write: strings that a line end, a terminal escape or
// a name that was not valid UTF-8 cannot break.
#pragma once

#include <QString>
#include <QStringView>

namespace TextUtil {

/// Appends `text` as a JSON string, quotes included. Besides the quote and the backslash, the
/// C0 controls, DEL, the C1 controls, U+2028, U+2029 and U+FFFD (what stands for bytes that
/// were not UTF-8) are written as escapes, so that a line holds no control character and a
/// replaced byte shows as \ufffd. A lone surrogate is written as \ufffd too.
void AppendJsonString(QString& json, QStringView text);

/// Appends `"name":` and the string `value`.
void AppendJsonMember(QString& json, QStringView name, QStringView value);

}  // namespace TextUtil
