-- Carries the accounts of a Firebird 2 security database into the security database of the
-- Firebird that runs this script.
--
-- isql attaches it to the converted Firebird 2 security database (wynik/security.fdb): its USERS
-- table names each account. Each one but SYSDBA is created anew, by CREATE USER, in the security
-- database of the engine that runs isql (embedded, the kit's own security<n>.fdb), with a new
-- random password: the old password hashes cannot be used by the logins of Firebird 3.0 and
-- later. One line per account says its name and the new password (the HASLO column; the program
-- shows it masked in its log and keeps it in wynik/pass.txt).
--
-- An account that cannot be created (a name the target refuses, an account that is already
-- there) is left out, and after the listing one error names each with its SQLSTATE, so that the
-- run counts the transfer as failed. Each account is created in a transaction of its own, so the
-- others stay.
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (UZYTKOWNIK VARCHAR(31) CHARACTER SET UNICODE_FSS,
                       HASLO VARCHAR(20) CHARACTER SET ASCII)
AS
    DECLARE FIRST_NAME VARCHAR(32) CHARACTER SET UNICODE_FSS;
    DECLARE MIDDLE_NAME VARCHAR(32) CHARACTER SET UNICODE_FSS;
    DECLARE LAST_NAME VARCHAR(32) CHARACTER SET UNICODE_FSS;
    DECLARE NAMES VARCHAR(200) CHARACTER SET UNICODE_FSS;
    DECLARE FAILED VARCHAR(4000) CHARACTER SET UNICODE_FSS = '';
BEGIN
    FOR SELECT TRIM(USER_NAME), TRIM(FIRST_NAME), TRIM(MIDDLE_NAME), TRIM(LAST_NAME)
        FROM USERS
        WHERE UPPER(TRIM(USER_NAME)) <> 'SYSDBA'
        ORDER BY USER_NAME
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
            -- The name is quoted as it is stored (Firebird 2 keeps it in capitals), so a name
            -- with any character in it stays one name.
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
