// The search table beside Customer in a database file: for every customer, its searched texts
// folded as a search compares them, and its copies and amounts, so that a search and its sums
// read one narrow table. Customer itself stays as it is. Internal to src/store.
#pragma once

#include <QString>

#include <sqlite3.h>

#include "customer/storestatus.h"

namespace Store::Sqlite {

/// Makes two functions known to `db`: postsw_search_texts(the searched fields...), the texts
/// that the search table holds for a row, and postsw_search_text(a field), one field as a
/// search compares it.
bool RegisterSearchFunctions(sqlite3* db);

/// The call of postsw_search_texts over the columns of `prefix` (such as "c.").
QString SearchTextsOf(const QString& prefix);

/// The condition that some searched field of `prefix` holds the search text, parameter
/// `needle`, field by field.
QString FieldsHold(const QString& prefix, const QString& needle);

bool HasSearchTable(sqlite3* db);
/// Makes the search table when it is missing and fills it.
Customer::StoreStatus MakeSearchTable(sqlite3* db);
/// Adds the customers posted since the last one the search table holds; in the caller's
/// transaction, or in one of its own.
Customer::StoreStatus CatchUpSearchTable(sqlite3* db);
/// Whether the search table holds every customer.
bool SearchTableIsWhole(sqlite3* db);

}  // namespace Store::Sqlite
