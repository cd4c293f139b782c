-- The files a new database's server holds: the application's activity log of this month
-- and of the last one, in the log directory (LogDirPath of vlmr.pr107par), which the
-- activity log viewer reads by month and the server file reader shows.
DECLARE
  dir VARCHAR2(200);

  PROCEDURE writeLog(p_month DATE, p_lastDay INTEGER) IS
    f UTL_FILE.FILE_TYPE;
    TYPE tTexts IS TABLE OF VARCHAR2(100) INDEX BY BINARY_INTEGER;
    users tTexts;
    actions tTexts;
    details tTexts;
    d INTEGER;
  BEGIN
    users(1) := 'ANA'; users(2) := 'BOJAN'; users(3) := 'CENE'; users(4) := 'ANA';
    users(5) := 'DANA'; users(6) := 'BOJAN'; users(7) := 'CENE'; users(8) := 'ANA';
    actions(1) := 'LOGIN'; actions(2) := 'NAROCILA'; actions(3) := 'KNJIZENJE'; actions(4) := 'IZPIS';
    actions(5) := 'LOGIN'; actions(6) := 'ARTIKLI'; actions(7) := 'ZAKLJUCEK'; actions(8) := 'LOGOUT';
    details(1) := 'postaja PC-01, modul VLMR';
    details(2) := 'vneseno narocilo 1042 (3 postavke)';
    details(3) := 'knjizenje temeljnice 17: 48 knjizb';
    details(4) := 'izpis racunov 1031-1040';
    details(5) := 'postaja PC-07, modul VLMR';
    details(6) := 'spremenjene cene 12 artiklov';
    details(7) := 'zakljucek dneva: 0 napak';
    details(8) := 'odjava po 7 urah';
    f := UTL_FILE.FOPEN(dir, 'LONG_' || to_char(p_month, 'YYYYMM') || '.log', 'W', 32767);
    UTL_FILE.PUT_LINE(f, 'ZAQILOG ' || to_char(p_month, 'MM.YYYY'));
    FOR i IN 1 .. 8 LOOP
      d := least(i * 3 - 2, p_lastDay);
      UTL_FILE.PUT_LINE(f, '##' || lpad(d, 2, '0') || ' ' || lpad(7 + i, 2, '0') || ':' || lpad(mod(i * 17, 60), 2, '0')
                           || ':05/' || users(i) || '/' || actions(i) || '/');
      UTL_FILE.PUT_LINE(f, '   ' || details(i));
      IF mod(i, 3) = 0 THEN
        UTL_FILE.PUT_LINE(f, '   trajanje ' || (i * 40) || ' s');
      END IF;
    END LOOP;
    UTL_FILE.FCLOSE(f);
  END;
BEGIN
  SELECT val1_107 INTO dir FROM vlmr.pr107par WHERE attr_007 = 'LogDirPath';
  writeLog(trunc(sysdate, 'MM'), to_number(to_char(sysdate, 'DD')));
  writeLog(add_months(trunc(sysdate, 'MM'), -1), to_number(to_char(last_day(add_months(sysdate, -1)), 'DD')));
END;
/
