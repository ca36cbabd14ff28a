-- The customer database: one table, one row per posted registration notice.
--
-- Text columns are NOT NULL with the empty text as default: SQL's NULLs never collide in a
-- unique key, so a null there would let the same notice in twice.
--
-- Fee and Handling are currency amounts held as INTEGER counts of ten-thousandths (25.00 is
-- stored as 250000). The engine has no decimal type, and whole numbers keep sums exact.
--
-- Write-ahead logging lets other programs read the table while a posting run writes to it.
PRAGMA journal_mode = WAL;

CREATE TABLE Customer (
    Name            TEXT    NOT NULL DEFAULT '',
    Compuserve_ID   TEXT    NOT NULL DEFAULT '',
    Company_name    TEXT    NOT NULL DEFAULT '',
    Address1        TEXT    NOT NULL DEFAULT '',
    Address2        TEXT    NOT NULL DEFAULT '',
    Address3        TEXT    NOT NULL DEFAULT '',
    Country         TEXT    NOT NULL DEFAULT '',
    Phone           TEXT    NOT NULL DEFAULT '',
    Region          TEXT    NOT NULL DEFAULT '',
    Program         TEXT    NOT NULL DEFAULT '',
    Registration_ID TEXT    NOT NULL DEFAULT '',
    Number_copies   INTEGER NOT NULL DEFAULT 0
                    CHECK (Number_copies BETWEEN -32768 AND 32767),
    Fee             INTEGER NOT NULL DEFAULT 0,
    Handling        INTEGER NOT NULL DEFAULT 0,
    UNIQUE (Registration_ID, Compuserve_ID, Program)
);

-- The customers view's search table: for each customer (its rowid in Customer), the texts that
-- a search looks into, folded as the search compares them, and the copies and amounts that its
-- sums add, so that a search reads one narrow table. The programs add each batch's customers in
-- its commit, and the view adds those that other programs posted.
CREATE TABLE CustomerSearch (
    Customer        INTEGER PRIMARY KEY,
    Texts           TEXT    NOT NULL,
    Number_copies   INTEGER NOT NULL,
    Fee             INTEGER NOT NULL,
    Handling        INTEGER NOT NULL
);
