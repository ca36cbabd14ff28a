// Which of a customer table's unique indexes keeps a notice from being posted twice, and whether
// another one could take a new customer for one posted before. A store whose engine counts
// every clash of a unique index as a taken key relies on this. Each engine lists its table's
// indexes its own way; the rule is the same for both.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Customer {

struct UniqueIndex {
    QString name;           // empty for a primary key that is no index of its own (SQLite's rowid)
    QSet<QString> columns;  // the table's columns among its keys
    bool expressions = false;  // some key is an expression
    bool partial = false;      // it holds only the rows that a condition picks
    bool exclusion = false;    // an exclusion constraint rather than a unique index
};

// Where a table's notice key may come from.
enum class KeySource {
    // Only an index over exactly Registration_ID, Compuserve_ID and Program.
    NoticeKey,
    // That one, or else the table's own: a plain unique index over fields alone, as a database
    // file made outside the programs may have (the first one over the fewest columns).
    NoticeKeyOrTablesOwn,
};

struct UniqueIndexCheck {
    bool hasKey = false;
    QStringList keyColumns;  // the notice key's in its own order, else in field order
    // The first index, in the order given, that could take a new customer for one posted
    // before.
    std::optional<UniqueIndex> refused;
};

/// Finds the notice key among `indexes` and the first other index that is not harmless. An
/// index is harmless when it holds every column of the key (two rows that clash there clash in
/// the key too), or when it is over columns of the table's own alone, which no customer sets.
UniqueIndexCheck CheckUniqueIndexes(const std::vector<UniqueIndex>& indexes, KeySource source);

}  // namespace Customer
