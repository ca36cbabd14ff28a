// TextUtil: the two ways a text that came from outside, such as a file name, is shown so that
// none of its characters can break its line or drive the terminal or widget that shows it.
// Both treat the same characters as control characters: the C0 controls U+0000-U+001F, DEL,
// the C1 controls U+0080-U+009F, and the line and paragraph separators U+2028 and U+2029.
// Every other character is passed through unchanged, but for two that only a text widget breaks
// a line at (see PictureControlChars). Pure functions.
#pragma once

#include <QString>

namespace TextUtil {

/// `text` with each control character as a C-style escape, for a terminal: \n, \r, \t, \e for
/// ESC, \xHH for the other C0 controls and DEL, \uHHHH for the C1 controls and the separators.
/// A backslash is left single: it is the path separator on Windows, and a path that shows one
/// doubled could no longer be copied from the terminal.
QString EscapeControlChars(const QString& text);

/// `text` with each control character as a visible symbol, for a text widget: a C0 control as
/// its picture (U+2400 plus its code, so LF is U+240A), DEL as U+2421, a C1 control or a
/// separator as U+2426, the symbol for a substitute character. The noncharacters U+FDD0 and
/// U+FDD1 become U+FFFD too: a Qt text document takes them for the start and end of a frame and
/// breaks the line there.
QString PictureControlChars(const QString& text);

}  // namespace TextUtil
