// A customer table on the test server that a role may post into but not always count: a row
// security policy reads one row by a condition that fails or is slow, so the count after a run
// fails as a server's statement_timeout or a row security policy makes it fail.
#pragma once

#include <QString>

#include "support/pgtestserver.h"

namespace TestSupport {

/// The Registration_ID of the row that the role cannot read.
inline const QString kUnreadableId = QStringLiteral("unreadable");

/// Lets `role` post into the table "Customer" of `database` and read its rows, but a row whose
/// Registration_ID is kUnreadableId only by `reading`: an SQL condition such as
/// `refuse_reading()` (made here, it raises insufficient_privilege) or the slow
/// `pg_sleep(1) IS NOT NULL`. No such row is put in; false, with the reason, on failure.
bool LetPostButReadByCondition(PgTestServer& server, const QString& database, const QString& role,
                               const QString& reading, QString* error);

}  // namespace TestSupport
