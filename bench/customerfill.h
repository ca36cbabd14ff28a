// A customer table of any size made in one statement, for the Customers window's figures: no
// notice files, and rows that look like a shop's (names that repeat, a few programs and
// countries, the blanks that the notice's layout leaves before each text).
#pragma once

#include <QString>

namespace Bench {

/// The INSERT that adds `customers` rows to the table Customer, for the database file or, with
/// `server`, for a PostgreSQL server (whose amounts are decimals).
QString CustomerFillSql(int customers, bool server);

/// Runs CustomerFillSql on the database file at `path`; false, with the reason, when it fails.
bool FillCustomerFile(const QString& path, int customers, QString* error);

/// The surname that the bench types into the search field, a key at a time.
inline constexpr char kSearchedName[] = "jones";

}  // namespace Bench
