// TextUtil: field extraction, stripping, counting, capitalisation and field rejoining.
#include "textutil/textutil.h"

namespace TextUtil {

QString ExtractField(const QString& text, qsizetype fieldNo, const QString& delim, bool foldRuns) {
    if (delim.size() != 1 || !text.contains(delim)) {
        return {};
    }
    const QChar d = delim.front();
    qsizetype start = 0;
    qsizetype lastDelim = -1;
    for (qsizetype field = 1;; ++field) {
        qsizetype found = text.indexOf(d, start);
        if (found >= 0) {
            lastDelim = found;
        }
        if (field == fieldNo) {
            if (found >= 0) {
                return text.mid(start, found - start);
            }
            // lastDelim is the first delimiter of the last run, so the tail may still begin
            // with the rest of that run.
            QString tail = text.mid(lastDelim + 1);
            return StripChar(tail, delim, QString());
        }
        if (found < 0) {
            return {};
        }
        if (foldRuns) {
            while (found + 1 < text.size() && text.at(found + 1) == d) {
                ++found;
            }
        }
        start = found + 1;
    }
}

QString StripChar(QString& text, const QString& find, const QString& repl) {
    if (find.size() != 1) {
        return text;
    }
    const QChar target = find.front();
    qsizetype at = text.indexOf(target);
    if (at < 0) {
        return text;
    }
    // One pass over the original text: the parser runs this on every notice, and resuming after
    // each inserted `repl` keeps a `repl` that holds `find` from being found again.
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        result += QStringView(text).sliced(from, at - from);
        result += repl;
        from = at + 1;
        at = text.indexOf(target, from);
    }
    result += QStringView(text).sliced(from);
    text = result;
    return text;
}

qsizetype CountOccurrences(const QString& text, const QString& pattern) {
    if (pattern.isEmpty()) {
        return 0;
    }
    qsizetype count = 0;
    // Resuming one past the start of each match counts overlapping occurrences too.
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + 1)) {
        ++count;
    }
    return count;
}

QString CapitalizeFirst(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return text.front().toUpper() + text.mid(1);
}

namespace {

// Hands `take` each field that ExtractField with folding gives for the field numbers 1 to the
// number of delimiters + 1, in one pass over `text`: the passes past the last field get the empty
// text, one for every delimiter that folding absorbed.
template <typename Take>
void ForEachFoldedField(const QString& text, QChar delim, Take take) {
    const qsizetype passes = text.count(delim) + 1;
    if (passes == 1) {
        take(QStringView());  // a text without the delimiter has no fields
        return;
    }
    qsizetype given = 0;
    qsizetype start = 0;
    for (;;) {
        qsizetype found = text.indexOf(delim, start);
        ++given;
        if (found < 0) {
            take(QStringView(text).sliced(start));
            break;
        }
        take(QStringView(text).sliced(start, found - start));
        while (found + 1 < text.size() && text.at(found + 1) == delim) {
            ++found;
        }
        start = found + 1;
    }
    for (; given < passes; ++given) {
        take(QStringView());
    }
}

}  // namespace

QString CapitalizeWords(const QString& text, const QString& delim) {
    if (delim.size() != 1) {
        return {};
    }
    QString result;
    result.reserve(text.size() + 1);
    ForEachFoldedField(text, delim.front(), [&](QStringView field) {
        result += CapitalizeFirst(field.toString());
        result += delim;
    });
    return result;
}

QString InsertField(const QString& newField, const QString& text, qsizetype afterField,
                    const QString& delim) {
    if (delim.size() != 1) {
        return {};
    }
    QString result;
    result.reserve(text.size() + newField.size() + 2);
    qsizetype field = 0;
    ForEachFoldedField(text, delim.front(), [&](QStringView value) {
        result += value;
        result += delim;
        if (++field == afterField) {
            result += newField;
            result += delim;
        }
    });
    return result;
}

}  // namespace TextUtil
