-- Carries the accounts of a listed security database into the security database of the
-- Firebird that runs this script.
--
-- isql attaches it, with the UTF8 connection character set, to the converted copy of the listed
-- security database, whichever generation it came from: a Firebird 2 one names its accounts in
-- the USERS table, a Firebird 3.0 or later one in PLG$SRP (the SRP logins) and PLG$USERS (the
-- legacy logins). Each account but SYSDBA is created anew, by CREATE USER, in the security
-- database of the engine that runs isql (embedded, the kit's own security<n>.fdb), with a new
-- random password: neither the old hashes nor the SRP verifiers can be given to CREATE USER.
-- One line per account says its name and the new password (the HASLO column; the program shows
-- it masked in its log and keeps it in wynik/pass.txt).
--
-- An account that cannot be created (a name the target refuses, an account that is already
-- there) is left out, and after the listing one error names each with its SQLSTATE, so that the
-- run counts the transfer as failed. Each account is created in a transaction of its own, so the
-- others stay.
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (UZYTKOWNIK VARCHAR(63) CHARACTER SET UTF8,
                       HASLO VARCHAR(20) CHARACTER SET ASCII)
AS
    DECLARE FIRST_NAME VARCHAR(32) CHARACTER SET UTF8;
    DECLARE MIDDLE_NAME VARCHAR(32) CHARACTER SET UTF8;
    DECLARE LAST_NAME VARCHAR(32) CHARACTER SET UTF8;
    DECLARE NAMES VARCHAR(400) CHARACTER SET UTF8;
    DECLARE ACCOUNTS VARCHAR(1000) = '';
    DECLARE FAILED VARCHAR(8000) CHARACTER SET UTF8 = '';
BEGIN
    -- One query over the tables of accounts this database has; a name found in two of them is
    -- created once.
    IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'USERS')) THEN
        ACCOUNTS = 'SELECT USER_NAME, FIRST_NAME, MIDDLE_NAME, LAST_NAME FROM USERS';
    IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PLG$SRP')) THEN
        ACCOUNTS = ACCOUNTS || IIF(ACCOUNTS = '', '', ' UNION ') ||
                   'SELECT PLG$USER_NAME, PLG$FIRST, PLG$MIDDLE, PLG$LAST FROM PLG$SRP';
    IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PLG$USERS')) THEN
        ACCOUNTS = ACCOUNTS || IIF(ACCOUNTS = '', '', ' UNION ') ||
                   'SELECT PLG$USER_NAME, PLG$FIRST_NAME, PLG$MIDDLE_NAME, PLG$LAST_NAME ' ||
                   'FROM PLG$USERS';
    IF (ACCOUNTS = '') THEN
        HASLO = CAST('baza nie ma tabeli kont (USERS, PLG$SRP ani PLG$USERS)' AS DATE);
    FOR EXECUTE STATEMENT 'SELECT DISTINCT TRIM(A.USER_NAME), MAX(TRIM(A.FIRST_NAME)), ' ||
                          'MAX(TRIM(A.MIDDLE_NAME)), MAX(TRIM(A.LAST_NAME)) FROM (' || ACCOUNTS ||
                          ') A (USER_NAME, FIRST_NAME, MIDDLE_NAME, LAST_NAME) ' ||
                          'WHERE UPPER(TRIM(A.USER_NAME)) <> ''SYSDBA'' ' ||
                          'GROUP BY TRIM(A.USER_NAME) ORDER BY 1'
        INTO :UZYTKOWNIK, :FIRST_NAME, :MIDDLE_NAME, :LAST_NAME
    DO BEGIN
        HASLO = SUBSTRING(REPLACE(UUID_TO_CHAR(GEN_UUID()), '-', '') FROM 1 FOR 20);
        NAMES = '';
        IF (COALESCE(FIRST_NAME, '') <> '') THEN
            NAMES = NAMES || ' FIRSTNAME ''' || REPLACE(FIRST_NAME, '''', '''''') || '''';
        IF (COALESCE(MIDDLE_NAME, '') <> '') THEN
            NAMES = NAMES || ' MIDDLENAME ''' || REPLACE(MIDDLE_NAME, '''', '''''') || '''';
        IF (COALESCE(LAST_NAME, '') <> '') THEN
            NAMES = NAMES || ' LASTNAME ''' || REPLACE(LAST_NAME, '''', '''''') || '''';
        BEGIN
            -- The name is quoted as it is stored, so a name with any character in it stays one
            -- name and keeps its case.
            EXECUTE STATEMENT 'CREATE USER "' || REPLACE(UZYTKOWNIK, '"', '""') ||
                              '" PASSWORD ''' || HASLO || '''' || NAMES
                WITH AUTONOMOUS TRANSACTION;
            SUSPEND;
            WHEN ANY DO
            BEGIN
                IF (FAILED <> '') THEN
                    FAILED = FAILED || ', ';
                FAILED = FAILED || UZYTKOWNIK || ' (SQLSTATE ' || SQLSTATE || ')';
            END
        END
    END
    -- PSQL raises no error of its own text without an exception object, and this script creates
    -- nothing in the database it reads: a conversion that cannot succeed carries the text.
    IF (FAILED <> '') THEN
        HASLO = CAST('nie utworzono kont: ' || FAILED AS DATE);
END^
SET TERM ;^
