/*
 * Runs one SQL script that grants the role posting and reading on the customer table and then
 * limits the reading by row security policies.
 */
#include "support/unreadablerow.h"

namespace TestSupport {

bool LetPostButReadByCondition(PgTestServer& server, const QString& database, const QString& role,
                               const QString& reading, QString* error) {
    // Once row security is on, a role needs a policy for each kind of access, hence one for INSERT
    // too. The CASE tests the ID first, so `reading` is evaluated for the unreadable row alone.
    // GRANT takes no expression, so the sequence name goes in through format and EXECUTE.
    return server.execute(
        database,
        QStringLiteral("GRANT SELECT, INSERT ON \"Customer\" TO %1;\n"
                       "DO $$BEGIN EXECUTE format('GRANT USAGE ON SEQUENCE %s TO %1', "
                       "pg_get_serial_sequence('\"Customer\"', 'Posted')); END$$;\n"
                       "CREATE FUNCTION refuse_reading() RETURNS boolean LANGUAGE plpgsql AS "
                       "$$BEGIN RAISE EXCEPTION 'this role may not read every customer' USING "
                       "ERRCODE = 'insufficient_privilege'; END$$;\n"
                       "ALTER TABLE \"Customer\" ENABLE ROW LEVEL SECURITY;\n"
                       "CREATE POLICY posting ON \"Customer\" FOR INSERT TO %1 WITH CHECK (true);\n"
                       "CREATE POLICY reading ON \"Customer\" FOR SELECT TO %1 USING (CASE WHEN "
                       "\"Registration_ID\" = '%2' THEN %3 ELSE true END);\n")
            .arg(role, kUnreadableId, reading),
        error);
}

}  // namespace TestSupport
