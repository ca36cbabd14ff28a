// Internal to the store library.
//
// What the PostgreSQL store relies on in a table "Customer" that it did not make: checked when
// it opens, so that a table of another shape is refused with a reason instead of changing what
// is posted without a word.
#pragma once

#include "customer/storestatus.h"

namespace Store {

class PgSession;

/// Checks the table "Customer" that `session` sees: every field there, each of a type that
/// holds its values as they are (text or varchar, smallint, numeric with four or more decimals),
/// the unique key over exactly "Registration_ID", "Compuserve_ID" and "Program", and no other
/// unique index or constraint that could take a new customer for one posted before (one over
/// fields that leaves out part of the key). A NotOpen failure names the column or the index; any
/// other failure is the server's. On success `recordsPostingOrder` tells whether the table has the
/// column "Posted" numbered by a sequence.
Customer::StoreStatus CheckCustomerTable(PgSession& session, bool* recordsPostingOrder);

}  // namespace Store
