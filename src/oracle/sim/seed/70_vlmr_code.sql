-- The server code of the application schema: session parameters, utilities, the view
-- search, the semaphore and audit servers with their clients, the session log, the cube
-- load, the rights procedure, and the audit triggers.
connect VLMR/VLMR

-- The session log of the application (read through pckZaqiLog).
CREATE TABLE ZAQI_LOG (
  LOG_COUNTER            NUMBER NOT NULL,
  LOG_TERMINATE          CHAR(1),
  LOG_IPLUSER            VARCHAR2(30),
  LOG_OSUSER             VARCHAR2(30),
  LOG_STATION            VARCHAR2(30),
  LOG_DATEFROM           DATE,
  LOG_DATETO             DATE,
  LOG_CONN               NUMBER,
  LOG_MODULE             VARCHAR2(30),
  LOG_VERSION            VARCHAR2(20),
  LOG_BLOCK_GETS         NUMBER,
  LOG_BLOCK_CHANGES      NUMBER,
  LOG_CONSISTENT_GETS    NUMBER,
  LOG_CONSISTENT_CHANGES NUMBER,
  LOG_PHYSICAL_READS     NUMBER,
  CONSTRAINT ZAQI_LOG_PK PRIMARY KEY (LOG_COUNTER)
);
INSERT INTO ZAQI_LOG VALUES (1, 'O', 'ANA', 'ana', 'PC01', TO_DATE('10.05.2010 08:00:00', 'DD.MM.YYYY HH24:MI:SS'),
  TO_DATE('10.05.2010 12:00:00', 'DD.MM.YYYY HH24:MI:SS'), 101, 'NAROCILA', '1.0', 100, 10, 1000, 5, 50);
INSERT INTO ZAQI_LOG VALUES (2, 'X', 'BOJAN', 'bojan', 'PC02', TO_DATE('10.05.2010 09:00:00', 'DD.MM.YYYY HH24:MI:SS'),
  TO_DATE('10.05.2010 09:30:00', 'DD.MM.YYYY HH24:MI:SS'), 102, 'ARTIKLI', '1.0', 20, 2, 300, 1, 10);
INSERT INTO ZAQI_LOG VALUES (3, 'P', 'ANA', 'ana', 'PC01', TO_DATE('11.05.2010 08:00:00', 'DD.MM.YYYY HH24:MI:SS'),
  NULL, 103, 'NAROCILA', '1.0', 0, 0, 0, 0, 0);
INSERT INTO PR107PAR VALUES ('CanUseLargeRB', 'D', '1', 'The large rollback segment may be used');

-- Session parameters: InitParam records the application user of the session.
CREATE OR REPLACE PACKAGE pckLogParam IS
  FUNCTION CanUseLargeRB RETURN VARCHAR2;
  PROCEDURE InitParam(p_user VARCHAR2);
  FUNCTION CurrentUser RETURN VARCHAR2;
END;
/

CREATE OR REPLACE PACKAGE BODY pckLogParam IS
  gUser VARCHAR2(30);

  -- 'D' when the large rollback segment may be used (the parameter CanUseLargeRB).
  FUNCTION CanUseLargeRB RETURN VARCHAR2 IS
    v VARCHAR2(200);
  BEGIN
    SELECT val1_107 INTO v FROM vlmr.pr107par WHERE attr_007 = 'CanUseLargeRB' AND stat_107 = '1';
    RETURN nvl(upper(v), 'N');
  EXCEPTION
    WHEN NO_DATA_FOUND THEN
      RETURN 'N';
  END;

  PROCEDURE InitParam(p_user VARCHAR2) IS
  BEGIN
    gUser := upper(p_user);
  END;

  FUNCTION CurrentUser RETURN VARCHAR2 IS
  BEGIN
    RETURN gUser;
  END;
END;
/

-- Utilities: the server's log directory, and the activity log handed out in pieces.
CREATE OR REPLACE PACKAGE pckOsnUtil IS
  FUNCTION getPot RETURN VARCHAR2;
  FUNCTION ZAQI_showLog(p_leto VARCHAR2, p_mesec VARCHAR2, p_tip VARCHAR2, p_flt VARCHAR2, p_cas NUMBER) RETURN VARCHAR2;
END;
/

CREATE OR REPLACE PACKAGE BODY pckOsnUtil IS
  TYPE tPieces IS TABLE OF VARCHAR2(4000) INDEX BY BINARY_INTEGER;
  pieces tPieces;
  nPieces INTEGER := 0;
  nNext INTEGER := 0;

  FUNCTION getPot RETURN VARCHAR2 IS
    v VARCHAR2(200);
  BEGIN
    SELECT val1_107 INTO v FROM vlmr.pr107par WHERE attr_007 = 'LogDirPath';
    RETURN v;
  END;

  -- The log of a month is the file <kind>_<year><month>.log in the log directory. An
  -- entry is a line starting "##" and the lines after it; with a filter only the entries
  -- whose text holds it (any case) are handed out. Each call gives the next piece of
  -- 2000 characters (the last one shorter; an entry may go on in the next piece), "END"
  -- after the last, "NOK" when the file cannot be read. Lines may be 32767 bytes long.
  FUNCTION ZAQI_showLog(p_leto VARCHAR2, p_mesec VARCHAR2, p_tip VARCHAR2, p_flt VARCHAR2, p_cas NUMBER) RETURN VARCHAR2 IS
    f UTL_FILE.FILE_TYPE;
    line VARCHAR2(32767);
    entry VARCHAR2(32767);
    piece VARCHAR2(4000);
    none tPieces;
    PROCEDURE keep(p_text VARCHAR2) IS
      rest VARCHAR2(32767) := p_text;
      room INTEGER;
    BEGIN
      IF p_text IS NULL OR (p_flt IS NOT NULL AND instr(upper(p_text), upper(p_flt)) = 0) THEN
        RETURN;
      END IF;
      LOOP
        room := 2000 - nvl(length(piece), 0);
        IF room = 0 THEN
          nPieces := nPieces + 1;
          pieces(nPieces) := piece;
          piece := NULL;
          room := 2000;
        END IF;
        piece := piece || substr(rest, 1, room);
        rest := substr(rest, room + 1);
        EXIT WHEN rest IS NULL;
      END LOOP;
    END;
  BEGIN
    IF nNext = 0 THEN
      pieces := none;
      nPieces := 0;
      BEGIN
        f := UTL_FILE.FOPEN(getPot, p_tip || '_' || p_leto || lpad(p_mesec, 2, '0') || '.log', 'R', 32767);
      EXCEPTION
        WHEN OTHERS THEN
          RETURN 'NOK';
      END;
      LOOP
        BEGIN
          UTL_FILE.GET_LINE(f, line);
        EXCEPTION
          WHEN NO_DATA_FOUND THEN
            EXIT;
          WHEN OTHERS THEN
            UTL_FILE.FCLOSE(f);
            RETURN 'NOK';
        END;
        IF substr(line, 1, 2) = '##' THEN
          keep(entry);
          entry := NULL;
        END IF;
        entry := entry || line || chr(13) || chr(10);
      END LOOP;
      keep(entry);
      UTL_FILE.FCLOSE(f);
      IF piece IS NOT NULL THEN
        nPieces := nPieces + 1;
        pieces(nPieces) := piece;
      END IF;
      nNext := 1;
    END IF;
    IF nNext > nPieces THEN
      nNext := 0;
      RETURN 'END';
    END IF;
    nNext := nNext + 1;
    RETURN pieces(nNext - 1);
  END;
END;
/

-- A number above 0 when the text of the view holds the pattern (any case).
CREATE OR REPLACE PACKAGE pckZaqiMemo IS
  FUNCTION instrAllViews(p_owner VARCHAR2, p_view VARCHAR2, p_pattern VARCHAR2) RETURN NUMBER;
END;
/

CREATE OR REPLACE PACKAGE BODY pckZaqiMemo IS
  -- p_owner is an owner pattern (LIKE); the first view of that name holding the pattern.
  FUNCTION instrAllViews(p_owner VARCHAR2, p_view VARCHAR2, p_pattern VARCHAR2) RETURN NUMBER IS
    n NUMBER;
  BEGIN
    FOR v IN (SELECT text FROM dba_views WHERE owner LIKE p_owner AND view_name = p_view ORDER BY owner) LOOP
      n := nvl(instr(upper(v.text), upper(p_pattern)), 0);
      IF n > 0 THEN
        RETURN n;
      END IF;
    END LOOP;
    RETURN 0;
  END;
END;
/

-- The semaphore server's client calls: lists into the old-model table, erasing a
-- connection's semaphores and alarms, and the shutdown message on the pipe SEMAPHOR.
CREATE OR REPLACE PACKAGE pckSemaphor IS
  PROCEDURE showAllSemaphor;
  PROCEDURE notifyShow;
  PROCEDURE CLOSEALLCONN(p_conn NUMBER, p_ret OUT VARCHAR2);
  PROCEDURE ShutdownSemaphor;
END;
/

CREATE OR REPLACE PACKAGE BODY pckSemaphor IS
  PROCEDURE showAllSemaphor IS
  BEGIN
    DELETE FROM vlmr.zaqiSemaphor;
    INSERT INTO vlmr.zaqiSemaphor (conn_sem, user_sem, tip__sem, datumsem, vred_sem)
      SELECT conn_sem, user_sem, tip__sem, datumsem, vred_sem FROM vlmr.zaqi_sem;
    COMMIT;
  END;

  PROCEDURE notifyShow IS
  BEGIN
    DELETE FROM vlmr.zaqiSemaphor;
    INSERT INTO vlmr.zaqiSemaphor (conn_sem, user_sem, tip__sem, datumsem, vred_sem)
      SELECT to_number(substr(pipename, 6)), NULL, tip__alm, sysdate, vred_alm FROM vlmr.zaqi_alm;
    COMMIT;
  END;

  PROCEDURE CLOSEALLCONN(p_conn NUMBER, p_ret OUT VARCHAR2) IS
    n INTEGER;
  BEGIN
    DELETE FROM vlmr.zaqi_sem WHERE conn_sem = p_conn;
    n := SQL%ROWCOUNT;
    DELETE FROM vlmr.zaqiSemaphor WHERE conn_sem = p_conn;
    DELETE FROM vlmr.zaqi_alm WHERE pipename = 'ALARM' || p_conn;
    COMMIT;
    p_ret := 'CLOSED ' || n;
  END;

  PROCEDURE ShutdownSemaphor IS
    r INTEGER;
  BEGIN
    dbms_pipe.pack_message('SHUTDOWN');
    r := dbms_pipe.send_message('SEMAPHOR', 10);
  END;
END;
/

-- The semaphore server, run as a job: it serves the pipe SEMAPHOR until the shutdown
-- message, recording each message in the lock history.
CREATE OR REPLACE PACKAGE pckSemaphorServer IS
  PROCEDURE server;
END;
/

CREATE OR REPLACE PACKAGE BODY pckSemaphorServer IS
  PROCEDURE server IS
    msg VARCHAR2(200);
  BEGIN
    LOOP
      IF dbms_pipe.receive_message('SEMAPHOR', 60) = 0 THEN
        msg := NULL;
        IF dbms_pipe.next_item_type <> 0 THEN
          dbms_pipe.unpack_message(msg);
        END IF;
        EXIT WHEN msg = 'SHUTDOWN';
        INSERT INTO zaqi_util.zaqi_lock (lockdate, lockmess, lockresp, lockrespdate) VALUES (sysdate, msg, 'OK', sysdate);
        COMMIT;
      END IF;
    END LOOP;
  END;
END;
/

-- The audit client: the application user that audit records name, and the shutdown
-- message of the audit server on the pipe AUDIT.
CREATE OR REPLACE PACKAGE PCKAUDITKLIENT IS
  PROCEDURE setAuditUser(p_user VARCHAR2);
  FUNCTION auditUser RETURN VARCHAR2;
  PROCEDURE SHUTDOWNAUDIT;
END;
/

CREATE OR REPLACE PACKAGE BODY PCKAUDITKLIENT IS
  gUser VARCHAR2(30);

  PROCEDURE setAuditUser(p_user VARCHAR2) IS
  BEGIN
    gUser := upper(p_user);
  END;

  FUNCTION auditUser RETURN VARCHAR2 IS
  BEGIN
    RETURN nvl(gUser, user);
  END;

  PROCEDURE SHUTDOWNAUDIT IS
    r INTEGER;
  BEGIN
    dbms_pipe.pack_message('SHUTDOWN');
    r := dbms_pipe.send_message('AUDIT', 10);
  END;
END;
/

-- The audit server, run as a job: it waits on the pipe AUDIT until the shutdown message.
CREATE OR REPLACE PACKAGE pckAuditServer IS
  PROCEDURE server;
END;
/

CREATE OR REPLACE PACKAGE BODY pckAuditServer IS
  PROCEDURE server IS
    msg VARCHAR2(200);
  BEGIN
    LOOP
      IF dbms_pipe.receive_message('AUDIT', 60) = 0 THEN
        msg := NULL;
        IF dbms_pipe.next_item_type <> 0 THEN
          dbms_pipe.unpack_message(msg);
        END IF;
        EXIT WHEN msg = 'SHUTDOWN';
      END IF;
    END LOOP;
  END;
END;
/

-- The session log: getTerminate opens the log rows of a status ('A' all) from a date, or
-- with '?' every row of the users inactive since the date (no login on or after it); of
-- users, stations and modules ('ALL' for any, else LIKE patterns), '#' ticked (p_notEQ
-- 'D') turns the user filter into an exclusion, sorted by UPORABNIK, POSTAJA, DATUMOD,
-- DATUMDO or MODUL. logOut marks a row.
CREATE OR REPLACE PACKAGE pckZaqiLog IS
  PROCEDURE getTerminate(p_terminate VARCHAR2, p_dateFrom VARCHAR2, p_userIpl VARCHAR2, p_postaja VARCHAR2,
                         p_modul VARCHAR2, p_notEQ VARCHAR2, p_ord VARCHAR2, p_curs OUT SYS_REFCURSOR);
  FUNCTION logOut(p_counter NUMBER, p_status VARCHAR2) RETURN VARCHAR2;
END;
/

CREATE OR REPLACE PACKAGE BODY pckZaqiLog IS
  PROCEDURE getTerminate(p_terminate VARCHAR2, p_dateFrom VARCHAR2, p_userIpl VARCHAR2, p_postaja VARCHAR2,
                         p_modul VARCHAR2, p_notEQ VARCHAR2, p_ord VARCHAR2, p_curs OUT SYS_REFCURSOR) IS
    dFrom DATE := to_date(p_dateFrom, 'DD.MM.YYYY');
  BEGIN
    OPEN p_curs FOR
      SELECT log_terminate, log_iplUser, log_osUser, log_Station,
             to_char(log_dateFrom, 'DD.MM.YYYY HH24:MI:SS') log_dateFrom,
             to_char(log_dateTo, 'DD.MM.YYYY HH24:MI:SS') log_dateTo,
             round((nvl(log_dateTo, sysdate) - log_dateFrom) * 24 * 60) log_time,
             to_char(log_dateFrom, 'DD.MM.YYYY HH24:MI:SS') log_loginfrom,
             log_conn, log_counter, log_module, log_version, log_block_gets, log_block_changes, log_consistent_gets,
             log_consistent_changes, log_physical_reads
        FROM vlmr.zaqi_log l
       WHERE (p_terminate IN ('A', '?') OR log_terminate = p_terminate)
         AND (dFrom IS NULL OR (p_terminate <> '?' AND log_dateFrom >= dFrom)
              OR (p_terminate = '?' AND NOT EXISTS (SELECT 1 FROM vlmr.zaqi_log n
                                                     WHERE n.log_iplUser = l.log_iplUser AND n.log_dateFrom >= dFrom)))
         AND (p_userIpl = 'ALL' OR (nvl(p_notEQ, 'N') <> 'D' AND log_iplUser LIKE p_userIpl)
              OR (p_notEQ = 'D' AND log_iplUser NOT LIKE p_userIpl))
         AND (p_postaja = 'ALL' OR log_Station LIKE p_postaja)
         AND (p_modul = 'ALL' OR log_module LIKE p_modul)
       ORDER BY decode(p_ord, 'POSTAJA', log_Station, 'MODUL', log_module, 'DATUMOD', NULL, 'DATUMDO', NULL, log_iplUser),
                decode(p_ord, 'DATUMDO', log_dateTo, log_dateFrom), log_counter;
  END;

  FUNCTION logOut(p_counter NUMBER, p_status VARCHAR2) RETURN VARCHAR2 IS
  BEGIN
    UPDATE vlmr.zaqi_log SET log_terminate = p_status, log_dateTo = nvl(log_dateTo, sysdate) WHERE log_counter = p_counter;
    IF SQL%ROWCOUNT = 0 THEN
      RETURN 'NOK';
    END IF;
    RETURN 'OK';
  END;
END;
/

-- The cube load of a company: a new process in the process log over HISTLINK (status
-- "I" while it runs, its current step, then "O"; "U" with DELNOIZVEDENO "P" when a stop
-- was requested), a history row per step, and its steps on the pipe ZAQI_KOCKA_MESS. A
-- step takes the seconds of the parameter KockaKorak, so that a console can follow it.
-- The remote tables are reached by dynamic SQL: the link is resolved when the load runs.
CREATE OR REPLACE PROCEDURE FILL_ETL_MDW(p_company VARCHAR2, p_full VARCHAR2) IS
  r INTEGER;
  nProces NUMBER;
  nPause NUMBER;
  cStop VARCHAR2(1);
  dStart DATE;
  PROCEDURE progress(p_text VARCHAR2) IS
  BEGIN
    dbms_pipe.pack_message(substr(p_text, 1, 100));
    r := dbms_pipe.send_message('ZAQI_KOCKA_MESS', 0);
  END;
  PROCEDURE history(p_proces VARCHAR2, p_activity VARCHAR2, p_seconds NUMBER) IS
  BEGIN
    EXECUTE IMMEDIATE 'INSERT INTO zgodovina@histlink (zgodovina_id, proces_id, proces, datum, cas, aktivnost, status) '
      || 'SELECT nvl(max(zgodovina_id), 0) + 1, :p, :pr, sysdate, :c, :a, ''OK'' FROM zgodovina@histlink'
      USING nProces, p_proces, p_seconds, p_activity;
  END;
  PROCEDURE setLog(p_status VARCHAR2, p_partial VARCHAR2, p_step VARCHAR2) IS
  BEGIN
    EXECUTE IMMEDIATE 'UPDATE zgodovina_log@histlink SET status = :s, delnoIzvedeno = :d, trenutnoStanjeProcesa = :t, '
      || 'datumDo = CASE WHEN :s2 = ''I'' THEN NULL ELSE sysdate END WHERE proces_id = :p'
      USING p_status, p_partial, p_step, p_status, nProces;
    COMMIT;
  END;
BEGIN
  SELECT nvl(max(to_number(val1_107)), 0) INTO nPause FROM vlmr.pr107par WHERE attr_007 = 'KockaKorak';
  EXECUTE IMMEDIATE 'SELECT nvl(max(proces_id), 0) + 1 FROM zgodovina_log@histlink' INTO nProces;
  EXECUTE IMMEDIATE 'INSERT INTO zgodovina_log@histlink (proces_id, status, trenutnoStanjeProcesa, ustaviProces, datumOd) '
    || 'VALUES (:p, ''I'', :t, ''N'', sysdate)'
    USING nProces, 'Zagon ' || p_company;
  history('LOGIN', 'Zagon ' || p_company, 0);
  COMMIT;
  progress('START ' || p_company);
  FOR t IN (SELECT table_name FROM all_tables WHERE owner = 'VLMR' AND table_name IN ('NAROCILA', 'POSTAVKE', 'PARTNERJI', 'ARTIKLI')
            ORDER BY table_name) LOOP
    EXECUTE IMMEDIATE 'SELECT ustaviProces FROM zgodovina_log@histlink WHERE proces_id = :p' INTO cStop USING nProces;
    EXIT WHEN cStop = 'D';
    setLog('I', NULL, 'Nalaganje ' || t.table_name);
    progress('LOAD ' || t.table_name || CASE WHEN upper(p_full) = 'TRUE' THEN ' FULL' END);
    dStart := sysdate;
    IF nPause > 0 THEN
      dbms_lock.sleep(nPause);
    END IF;
    history(t.table_name, 'Nalaganje ' || t.table_name, round((sysdate - dStart) * 86400));
    COMMIT;
  END LOOP;
  history('LOGOUT', 'Konec ' || p_company, 0);
  IF cStop = 'D' THEN
    setLog('U', 'P', NULL);
  ELSE
    setLog('O', NULL, NULL);
  END IF;
  progress('END ' || p_company);
END;
/

-- Rights: runs one GRANT or REVOKE statement; an error comes back to the caller.
CREATE OR REPLACE PROCEDURE DODELIPRAVICE(niz VARCHAR2) IS
BEGIN
  EXECUTE IMMEDIATE niz;
END;
/

-- Audit triggers: while the parameter Auditing is TRUE, changes are recorded in the
-- audit schema with the audit user.
CREATE OR REPLACE TRIGGER AUDIT_PARTNERJI
  AFTER INSERT OR UPDATE OR DELETE ON PARTNERJI
  FOR EACH ROW
DECLARE
  onOff VARCHAR2(200);
BEGIN
  SELECT max(val1_107) INTO onOff FROM vlmr.pr107par WHERE attr_007 = 'Auditing' AND stat_107 = '1';
  IF onOff = 'TRUE' THEN
    INSERT INTO zaqi_audit.aud_partnerji (aud_datum, aud_user, aud_akcija, partner_id, naziv)
    VALUES (sysdate, vlmr.PCKAUDITKLIENT.auditUser, CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' ELSE 'D' END,
            nvl(:new.partner_id, :old.partner_id), nvl(:new.naziv, :old.naziv));
  END IF;
END;
/

CREATE OR REPLACE TRIGGER AUDIT_NAROCILA
  AFTER INSERT OR UPDATE OR DELETE ON NAROCILA
  FOR EACH ROW
DECLARE
  onOff VARCHAR2(200);
BEGIN
  SELECT max(val1_107) INTO onOff FROM vlmr.pr107par WHERE attr_007 = 'Auditing' AND stat_107 = '1';
  IF onOff = 'TRUE' THEN
    INSERT INTO zaqi_audit.aud_narocila (aud_datum, aud_user, aud_akcija, narocilo_id, status)
    VALUES (sysdate, vlmr.PCKAUDITKLIENT.auditUser, CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' ELSE 'D' END,
            nvl(:new.narocilo_id, :old.narocilo_id), nvl(:new.status, :old.status));
  END IF;
END;
/

GRANT EXECUTE ON pckLogParam TO QPN;
GRANT EXECUTE ON pckOsnUtil TO QPN;
GRANT EXECUTE ON pckZaqiMemo TO QPN;
GRANT EXECUTE ON pckSemaphor TO QPN;
GRANT EXECUTE ON PCKAUDITKLIENT TO QPN;
GRANT EXECUTE ON pckZaqiLog TO QPN;

connect KORNAB/KORNAB

-- Rights: runs one GRANT or REVOKE statement; an error comes back to the caller.
CREATE OR REPLACE PROCEDURE DODELIPRAVICE(niz VARCHAR2) IS
BEGIN
  EXECUTE IMMEDIATE niz;
END;
/
