/*
 * Builds the table in two passes: the first finds the widest cell of each column, the second pads
 * each cell to that width.
 */
#include "markdowntable.h"

#include <algorithm>
#include <vector>

namespace Bench {

QString MarkdownTable(const QStringList& header, const QList<QStringList>& rows) {
    // Three is the least width so that even a column of single digits gets a rule of "--:". There
    // is one entry per header cell, so a longer row would index past the end.
    std::vector<qsizetype> widths(header.size(), 3);
    auto widen = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            widths[i] = std::max(widths[i], cells[i].size());
        }
    };
    widen(header);
    for (const QStringList& row : rows) {
        widen(row);
    }
    auto line = [&](const QStringList& cells) {
        QString text = QStringLiteral("|");
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const int width = int(widths[i]);
            text += u' ' +
                    (i == 0 ? cells[i].leftJustified(width) : cells[i].rightJustified(width)) +
                    QStringLiteral(" |");
        }
        return text + u'\n';
    };
    QString table = line(header) + u'|';
    for (qsizetype i = 0; i < header.size(); ++i) {
        // The colon marks right alignment and takes the place of one dash: at width 5 the first
        // column gets "-----" and the others "----:".
        table += u' ' + (i == 0 ? QString(widths[i], u'-') : QString(widths[i] - 1, u'-') + u':') +
                 QStringLiteral(" |");
    }
    table += u'\n';
    for (const QStringList& row : rows) {
        table += line(row);
    }
    return table;
}

}  // namespace Bench
