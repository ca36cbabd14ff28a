// TextUtil: the stateless string operations of the program (field extraction, stripping,
// counting, capitalisation and field rejoining).
//
// Conventions shared by every operation:
//  - Positions and field numbers are 1-based; position 0 means "not found". Positions are
//    qsizetype, so texts of any length are served and nothing is cut.
//  - Absence is reported through the result (the empty text or 0), never by an error.
//  - Only StripChar changes an argument: it writes its result back into `text`. The others take
//    their arguments by const reference and never change them.
//  - `delim`, `find` and `pattern` must be exactly one character (`pattern` at least one). Any
//    other length is refused: the operation returns the empty text (ExtractField,
//    CapitalizeWords, InsertField), 0 (CountOccurrences), or `text` unchanged (StripChar).
//  - Matching is exact and case-sensitive.
#pragma once

#include <QString>

namespace TextUtil {

/// Field `fieldNo` of `text` split at `delim`; with `foldRuns` a run of delimiters that follows
/// a field separates it from the next like a single one. A text without `delim` has no fields:
/// every field number, 1 included, gives the empty text; so do numbers below 1 or past the last.
QString ExtractField(const QString& text, qsizetype fieldNo, const QString& delim, bool foldRuns);

/// Replaces every occurrence of `find` in `text` by `repl`, left to right, writes the result back
/// into `text` and returns it. A `repl` that contains `find` is inserted once: the search goes on
/// after the inserted text.
QString StripChar(QString& text, const QString& find, const QString& repl);

/// Number of occurrences of `pattern` in `text`, overlapping ones included ("aaa" holds "aa"
/// twice); 0 for the empty text, the empty pattern, or a text without the pattern.
qsizetype CountOccurrences(const QString& text, const QString& pattern);

/// `text` with its first character upper-cased (Unicode's one-character mapping, the same on every
/// host and locale, so accented letters are capitalised too); the rest is unchanged.
QString CapitalizeFirst(const QString& text);

/// Each field of `text` (runs of `delim` folded) through CapitalizeFirst, each followed by
/// `delim`, plus one more `delim` for every delimiter the folding absorbed. A text without
/// `delim` gives `delim` alone.
QString CapitalizeWords(const QString& text, const QString& delim);

/// The fields of `text` (runs folded) each followed by `delim`, with `newField` and one more
/// `delim` inserted after field `afterField`; nothing is inserted when `afterField` is below 1
/// or past the last field.
QString InsertField(const QString& newField, const QString& text, qsizetype afterField,
                    const QString& delim);

}  // namespace TextUtil
