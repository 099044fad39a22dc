-- Carries the accounts of a Firebird 2 security database into the security database of the
-- Firebird that runs this script.
--
-- isql attaches it to the converted Firebird 2 security database (wynik/security.fdb): its USERS
-- table names each account. Each one but SYSDBA is created anew, by CREATE USER, in the security
-- database of the engine that runs isql (embedded, the kit's own security<n>.fdb), with a new
-- random password: the old password hashes cannot be used by the logins of Firebird 3.0 and
-- later.
--
-- What it prints is read by OdsLift, one row a line, each beginning with "ODSLIFT|". A name
-- appears in them only as the hexadecimal digits of its bytes (UTF-8), so no stored name can
-- pass for a row of its own:
--   ODSLIFT|KONTA|FB2                 the database is a Firebird 2 security database
--   ODSLIFT|NIE-BAZA-KONT             it is not one: nothing was read or created
--   ODSLIFT|HASLO|<name>|<password>   printed before the account is created, so that its
--                                     password is kept before the account exists
--   ODSLIFT|OK|<name>                 the account was created
--   ODSLIFT|BLAD|<name>|<cause>|<SQLSTATE>|<GDSCODE>
--                                     it was not: DLUGA (the name is longer than the target
--                                     takes), IMIE (a first, middle or last name is longer than
--                                     32 characters), ISTNIEJE (the target has the account
--                                     already), INNY (the target refused it: its SQLSTATE and
--                                     GDSCODE)
--   ODSLIFT|KONIEC|<accounts>         the last row: how many accounts were read
-- Each account is created in a transaction of its own, so one that fails leaves the others.
SET BAIL ON;
SET LIST ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (KONTO VARCHAR(8000) CHARACTER SET ASCII)
AS
    DECLARE NAME VARCHAR(400) CHARACTER SET UTF8;
    DECLARE FIRST_NAME VARCHAR(400) CHARACTER SET UTF8;
    DECLARE MIDDLE_NAME VARCHAR(400) CHARACTER SET UTF8;
    DECLARE LAST_NAME VARCHAR(400) CHARACTER SET UTF8;
    DECLARE NAMES VARCHAR(4000) CHARACTER SET UTF8;
    DECLARE BYTES VARCHAR(1600) CHARACTER SET OCTETS;
    DECLARE HEX VARCHAR(3200) CHARACTER SET ASCII;
    DECLARE HASLO VARCHAR(20) CHARACTER SET ASCII;
    DECLARE CAUSE VARCHAR(20) CHARACTER SET ASCII;
    DECLARE LONGEST INTEGER;
    DECLARE I INTEGER;
    DECLARE B INTEGER;
    DECLARE ACCOUNTS INTEGER = 0;
BEGIN
    -- A Firebird 2 security database has USERS with these columns; an application database of
    -- that name is not read.
    IF ((SELECT COUNT(DISTINCT TRIM(RDB$FIELD_NAME)) FROM RDB$RELATION_FIELDS
         WHERE RDB$RELATION_NAME = 'USERS' AND TRIM(RDB$FIELD_NAME) IN
               ('USER_NAME', 'SYS_USER_NAME', 'GROUP_NAME', 'UID', 'GID', 'PASSWD',
                'FIRST_NAME', 'MIDDLE_NAME', 'LAST_NAME')) < 9) THEN
    BEGIN
        KONTO = 'ODSLIFT|NIE-BAZA-KONT';
        SUSPEND;
        EXIT;
    END
    KONTO = 'ODSLIFT|KONTA|FB2';
    SUSPEND;
    -- Firebird 3.0 takes a user name of 31 bytes, 4.0 and later of 63 characters.
    LONGEST = IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.', 31, 63);
    -- Firebird 2 stores a name of more characters than its column declares (it counts bytes);
    -- each is read whole, so that the target's refusal names it.
    FOR EXECUTE STATEMENT 'SELECT TRIM(CAST(USER_NAME AS VARCHAR(400) CHARACTER SET UTF8)), ' ||
                          'TRIM(CAST(FIRST_NAME AS VARCHAR(400) CHARACTER SET UTF8)), ' ||
                          'TRIM(CAST(MIDDLE_NAME AS VARCHAR(400) CHARACTER SET UTF8)), ' ||
                          'TRIM(CAST(LAST_NAME AS VARCHAR(400) CHARACTER SET UTF8)) FROM USERS ' ||
                          'WHERE UPPER(TRIM(USER_NAME)) <> ''SYSDBA'' ORDER BY USER_NAME'
        INTO :NAME, :FIRST_NAME, :MIDDLE_NAME, :LAST_NAME
    DO BEGIN
        ACCOUNTS = ACCOUNTS + 1;
        BYTES = CAST(NAME AS VARCHAR(1600) CHARACTER SET OCTETS);
        HEX = '';
        I = 1;
        WHILE (I <= OCTET_LENGTH(BYTES)) DO
        BEGIN
            B = ASCII_VAL(SUBSTRING(BYTES FROM I FOR 1));
            HEX = HEX || SUBSTRING('0123456789ABCDEF' FROM BIN_SHR(B, 4) + 1 FOR 1) ||
                  SUBSTRING('0123456789ABCDEF' FROM BIN_AND(B, 15) + 1 FOR 1);
            I = I + 1;
        END
        CAUSE = NULL;
        IF (IIF(LONGEST = 31, OCTET_LENGTH(NAME), CHAR_LENGTH(NAME)) > LONGEST) THEN
            CAUSE = 'DLUGA';
        ELSE IF (CHAR_LENGTH(COALESCE(FIRST_NAME, '')) > 32 OR
                 CHAR_LENGTH(COALESCE(MIDDLE_NAME, '')) > 32 OR
                 CHAR_LENGTH(COALESCE(LAST_NAME, '')) > 32) THEN
            CAUSE = 'IMIE';
        IF (CAUSE IS NOT NULL) THEN
        BEGIN
            KONTO = 'ODSLIFT|BLAD|' || HEX || '|' || CAUSE || '||';
            SUSPEND;
        END
        ELSE
        BEGIN
            HASLO = SUBSTRING(REPLACE(UUID_TO_CHAR(GEN_UUID()), '-', '') FROM 1 FOR 20);
            KONTO = 'ODSLIFT|HASLO|' || HEX || '|' || HASLO;
            SUSPEND;
            NAMES = '';
            IF (COALESCE(FIRST_NAME, '') <> '') THEN
                NAMES = NAMES || ' FIRSTNAME ''' || REPLACE(FIRST_NAME, '''', '''''') || '''';
            IF (COALESCE(MIDDLE_NAME, '') <> '') THEN
                NAMES = NAMES || ' MIDDLENAME ''' || REPLACE(MIDDLE_NAME, '''', '''''') || '''';
            IF (COALESCE(LAST_NAME, '') <> '') THEN
                NAMES = NAMES || ' LASTNAME ''' || REPLACE(LAST_NAME, '''', '''''') || '''';
            BEGIN
                -- The name is quoted as it is stored (Firebird 2 keeps it in capitals), so a
                -- name with any character in it stays one name.
                EXECUTE STATEMENT 'CREATE USER "' || REPLACE(NAME, '"', '""') ||
                                  '" PASSWORD ''' || HASLO || '''' || NAMES
                    WITH AUTONOMOUS TRANSACTION;
                KONTO = 'ODSLIFT|OK|' || HEX;
                SUSPEND;
                WHEN ANY DO
                BEGIN
                    -- 336723987: the user manager has an account of that name.
                    KONTO = 'ODSLIFT|BLAD|' || HEX || IIF(GDSCODE = 336723987, '|ISTNIEJE|',
                            '|INNY|') || SQLSTATE || '|' || GDSCODE;
                    SUSPEND;
                END
            END
        END
    END
    KONTO = 'ODSLIFT|KONIEC|' || ACCOUNTS;
    SUSPEND;
END^
SET TERM ;^
