// Customer rows as the server hands them over, for the store and the customer query alike.
// Internal to src/store.
#pragma once

#include <QString>

#include <libpq-fe.h>

#include "customer/customerrow.h"

namespace Store {

/// `"name"`.
QString PgQuoted(const char* name);

/// The 14 columns in field order, each led by `prefix` (such as "c."), the amounts as decimal
/// text, since they are exact there.
QString PgRowColumns(const QString& prefix = {});

/// Reads row `r` of `result` from column `first` on, as PgRowColumns gives it.
void ReadPgRow(const PGresult* result, int r, int first, Customer::CustomerRow& row);

/// An amount as the server writes it in text.
Customer::Currency PgCurrency(const char* text);

}  // namespace Store
