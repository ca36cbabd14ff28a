// A Markdown table whose columns are padded, so that it reads as well in a terminal as rendered.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Bench {

/// The first column is left-aligned, the others right-aligned (they hold figures). Every row
/// must have as many cells as `header`.
QString MarkdownTable(const QStringList& header, const QList<QStringList>& rows);

}  // namespace Bench
