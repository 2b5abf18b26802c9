-- The staff database of QO-TARN: the profiles of supervisors, staff members and the author.
-- Passwords ("pw") are stored only enciphered with the text cipher and the fixed key; access levels are integers
-- stored as text; "ExpirationDate" is an ISO 8601 date or moment ("yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss"), null for
-- no expiry. The tables are delivered empty.

CREATE TABLE Supervisore (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    LogAlias TEXT,
    pw TEXT,
    FrasePerPassword TEXT,
    AccessLevel TEXT
);

CREATE TABLE ProfiliPersonali (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    LogAlias TEXT,
    pw TEXT,
    FrasePerPassword TEXT,
    AccessLevel TEXT,
    ExpirationDate TEXT
);

-- One row; the first one counts.
CREATE TABLE Autore (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    LogAlias TEXT,
    pw TEXT,
    FrasePerPassword TEXT,
    AccessLevel TEXT
);
