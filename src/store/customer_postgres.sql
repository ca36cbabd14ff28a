-- The customer table on a PostgreSQL server: one row per posted registration notice.
--
-- The column names are quoted so that they keep their case, as in the database file. Text
-- columns are NOT NULL with the empty text as default: NULLs never collide in a unique key, so a
-- null there would let the same notice in twice.
--
-- Fee and Handling are exact decimals with four places: reports and other tools on the server
-- see 25.00, where the database file holds the count of ten-thousandths.
CREATE TABLE "Customer" (
    "Name"            text          NOT NULL DEFAULT '',
    "Compuserve_ID"   text          NOT NULL DEFAULT '',
    "Company_name"    text          NOT NULL DEFAULT '',
    "Address1"        text          NOT NULL DEFAULT '',
    "Address2"        text          NOT NULL DEFAULT '',
    "Address3"        text          NOT NULL DEFAULT '',
    "Country"         text          NOT NULL DEFAULT '',
    "Phone"           text          NOT NULL DEFAULT '',
    "Region"          text          NOT NULL DEFAULT '',
    "Program"         text          NOT NULL DEFAULT '',
    "Registration_ID" text          NOT NULL DEFAULT '',
    "Number_copies"   smallint      NOT NULL DEFAULT 0,
    "Fee"             numeric(19,4) NOT NULL DEFAULT 0,
    "Handling"        numeric(19,4) NOT NULL DEFAULT 0,
    -- The order of posting, which an export follows; the database file has its rowid for this.
    "Posted"          bigint        GENERATED ALWAYS AS IDENTITY,
    UNIQUE ("Registration_ID", "Compuserve_ID", "Program")
);
