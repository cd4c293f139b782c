-- The server code of the utility schema: the rollback-segment switch, the structure
-- snapshot package, the script filter, the monitor and table-length jobs, and the pipe
-- procedures of the table refresh. Tables are named with their owner, since the units
-- run for callers of other schemas.
connect ZAQI_UTIL/ZAQI_UTIL

-- Brings the named public rollback segment ONLINE or OFFLINE and the other public
-- segments the other way.
CREATE OR REPLACE PROCEDURE activateLARGERB(p_name VARCHAR2, p_action VARCHAR2) IS
  other VARCHAR2(10);
  found INTEGER := 0;
BEGIN
  IF upper(p_action) = 'ONLINE' THEN
    other := 'OFFLINE';
  ELSIF upper(p_action) = 'OFFLINE' THEN
    other := 'ONLINE';
  ELSE
    raise_application_error(-20001, 'ACTION IS ONLINE OR OFFLINE: ' || p_action);
  END IF;
  SELECT count(*) INTO found FROM dba_rollback_segs WHERE owner = 'PUBLIC' AND segment_name = upper(p_name);
  IF found = 0 THEN
    raise_application_error(-20002, 'NO PUBLIC ROLLBACK SEGMENT ' || p_name);
  END IF;
  EXECUTE IMMEDIATE 'ALTER ROLLBACK SEGMENT ' || upper(p_name) || ' ' || upper(p_action);
  FOR s IN (SELECT segment_name FROM dba_rollback_segs WHERE owner = 'PUBLIC' AND segment_name <> upper(p_name)) LOOP
    EXECUTE IMMEDIATE 'ALTER ROLLBACK SEGMENT ' || s.segment_name || ' ' || other;
  END LOOP;
END;
/

-- Structure snapshots: GETALLSTRUCTURE prepares the lines of the objects of a user, a
-- name (or LIKE pattern) and a type (all types when empty); GETFROMTABLE hands out one
-- line per call and "NULL" after the last. A block is "###TYPE#NAME#" and its lines; a
-- table's lines are its columns, "#CON" and its constraints, "#IND" and its indexes;
-- "###END##" ends the snapshot. No line of the snapshot reads "NULL".
CREATE OR REPLACE PACKAGE PCKSTRUKTURE IS
  PROCEDURE GETALLSTRUCTURE(p_user VARCHAR2, p_name VARCHAR2, p_type VARCHAR2);
  FUNCTION GETFROMTABLE RETURN VARCHAR2;
END;
/

CREATE OR REPLACE PACKAGE BODY PCKSTRUKTURE IS
  TYPE tLines IS TABLE OF VARCHAR2(4000) INDEX BY BINARY_INTEGER;
  lines tLines;
  nLines INTEGER := 0;
  nNext INTEGER := 1;

  -- A line that reads "NULL" would end the snapshot for the reader: it gets a blank.
  PROCEDURE addLine(p_text VARCHAR2) IS
  BEGIN
    nLines := nLines + 1;
    lines(nLines) := CASE WHEN p_text = 'NULL' THEN 'NULL ' ELSE p_text END;
  END;

  FUNCTION columnType(p_type VARCHAR2, p_length NUMBER, p_precision NUMBER, p_scale NUMBER) RETURN VARCHAR2 IS
  BEGIN
    IF p_type IN ('VARCHAR2', 'CHAR', 'RAW', 'NVARCHAR2') THEN
      RETURN p_type || '(' || p_length || ')';
    ELSIF p_type = 'NUMBER' AND p_precision IS NOT NULL THEN
      RETURN p_type || '(' || p_precision || ',' || nvl(p_scale, 0) || ')';
    END IF;
    RETURN p_type;
  END;

  FUNCTION columnList(p_owner VARCHAR2, p_constraint VARCHAR2) RETURN VARCHAR2 IS
    l VARCHAR2(2000);
  BEGIN
    FOR c IN (SELECT column_name FROM dba_cons_columns WHERE owner = p_owner AND constraint_name = p_constraint
              ORDER BY position) LOOP
      l := l || CASE WHEN l IS NOT NULL THEN ',' END || c.column_name;
    END LOOP;
    RETURN l;
  END;

  FUNCTION indexList(p_owner VARCHAR2, p_index VARCHAR2) RETURN VARCHAR2 IS
    l VARCHAR2(2000);
  BEGIN
    FOR c IN (SELECT column_name FROM dba_ind_columns WHERE index_owner = p_owner AND index_name = p_index
              ORDER BY column_position) LOOP
      l := l || CASE WHEN l IS NOT NULL THEN ',' END || c.column_name;
    END LOOP;
    RETURN l;
  END;

  PROCEDURE tableLines(p_owner VARCHAR2, p_table VARCHAR2) IS
  BEGIN
    FOR c IN (SELECT column_name, data_type, data_length, data_precision, data_scale, nullable FROM dba_tab_columns
              WHERE owner = p_owner AND table_name = p_table ORDER BY column_id) LOOP
      addLine(c.column_name || ' ' || columnType(c.data_type, c.data_length, c.data_precision, c.data_scale)
              || CASE WHEN c.nullable = 'N' THEN ' NOT NULL' END);
    END LOOP;
    addLine('#CON');
    FOR c IN (SELECT constraint_name, constraint_type, r_constraint_name FROM dba_constraints
              WHERE owner = p_owner AND table_name = p_table AND constraint_type IN ('P', 'U', 'R', 'C')
              ORDER BY constraint_type, constraint_name) LOOP
      addLine(c.constraint_name || ' ' || decode(c.constraint_type, 'P', 'PRIMARY KEY', 'U', 'UNIQUE', 'R', 'FOREIGN KEY',
              'CHECK') || '(' || columnList(p_owner, c.constraint_name) || ')'
              || CASE WHEN c.r_constraint_name IS NOT NULL THEN ' REFERENCES ' || c.r_constraint_name END);
    END LOOP;
    addLine('#IND');
    FOR i IN (SELECT index_name, uniqueness FROM dba_indexes WHERE owner = p_owner AND table_name = p_table
              ORDER BY index_name) LOOP
      addLine(i.index_name || ' (' || indexList(p_owner, i.index_name) || ')'
              || CASE WHEN i.uniqueness = 'UNIQUE' THEN ' UNIQUE' END);
    END LOOP;
  END;

  PROCEDURE GETALLSTRUCTURE(p_user VARCHAR2, p_name VARCHAR2, p_type VARCHAR2) IS
    vType VARCHAR2(30) := upper(trim(p_type));
    none tLines;
  BEGIN
    lines := none;
    nLines := 0;
    nNext := 1;
    FOR o IN (SELECT object_type, object_name FROM dba_objects
              WHERE owner = upper(p_user) AND object_name LIKE upper(nvl(p_name, '%'))
                AND (vType IS NULL OR object_type = vType)
                AND object_type IN ('TABLE', 'VIEW', 'TRIGGER', 'PROCEDURE', 'FUNCTION', 'PACKAGE', 'PACKAGE BODY',
                                    'SEQUENCE', 'INDEX')
              ORDER BY object_type, object_name) LOOP
      addLine('###' || o.object_type || '#' || o.object_name || '#');
      IF o.object_type = 'TABLE' THEN
        tableLines(upper(p_user), o.object_name);
      ELSIF o.object_type = 'SEQUENCE' THEN
        FOR s IN (SELECT min_value, max_value, increment_by, cycle_flag FROM dba_sequences
                  WHERE sequence_owner = upper(p_user) AND sequence_name = o.object_name) LOOP
          addLine('INCREMENT BY ' || s.increment_by || ' MINVALUE ' || s.min_value || ' MAXVALUE ' || s.max_value
                  || CASE WHEN s.cycle_flag = 'Y' THEN ' CYCLE' END);
        END LOOP;
      ELSIF o.object_type = 'INDEX' THEN
        FOR i IN (SELECT table_name, uniqueness FROM dba_indexes WHERE owner = upper(p_user) AND index_name = o.object_name) LOOP
          addLine(i.table_name || ' (' || indexList(upper(p_user), o.object_name) || ')'
                  || CASE WHEN i.uniqueness = 'UNIQUE' THEN ' UNIQUE' END);
        END LOOP;
      ELSIF o.object_type = 'VIEW' THEN
        FOR v IN (SELECT text FROM dba_views WHERE owner = upper(p_user) AND view_name = o.object_name) LOOP
          addLine(v.text);
        END LOOP;
      ELSE
        FOR s IN (SELECT text FROM dba_source WHERE owner = upper(p_user) AND name = o.object_name
                  AND type = o.object_type ORDER BY line) LOOP
          addLine(rtrim(s.text, chr(10)));
        END LOOP;
      END IF;
    END LOOP;
    addLine('###END##');
  END;

  FUNCTION GETFROMTABLE RETURN VARCHAR2 IS
  BEGIN
    IF nNext > nLines THEN
      RETURN 'NULL';
    END IF;
    nNext := nNext + 1;
    RETURN lines(nNext - 1);
  END;
END;
/

-- 'T' when the statement of the ZAQI_EXS row holds the filter text (any case), else 'F'.
CREATE OR REPLACE FUNCTION getMemoFiltExs(p_rowid VARCHAR2, p_filter VARCHAR2) RETURN VARCHAR2 IS
  cont VARCHAR2(32767);
BEGIN
  SELECT script_cont INTO cont FROM zaqi_util.zaqi_exs WHERE rowid = p_rowid;
  IF p_filter IS NULL OR instr(upper(cont), upper(p_filter)) > 0 THEN
    RETURN 'T';
  END IF;
  RETURN 'F';
EXCEPTION
  WHEN NO_DATA_FOUND THEN
    RETURN 'F';
END;
/

-- The monitor job: warnings for watched tablespaces with less free space than their
-- limit, and the sessions of users.
CREATE OR REPLACE PROCEDURE ZAQI_MONITOR IS
  pTs VARCHAR2(200);
  pSmall NUMBER;
  pLarge NUMBER;
BEGIN
  SELECT ts_tablespaces, ts_malameja, ts_velikameja INTO pTs, pSmall, pLarge FROM zaqi_util.zmon_param WHERE rownum = 1;
  FOR t IN (SELECT d.tablespace_name, sum(d.bytes) / 1048576 total_mb,
                   nvl((SELECT sum(f.bytes) FROM dba_free_space f WHERE f.tablespace_name = d.tablespace_name), 0) / 1048576 free_mb
            FROM dba_data_files d GROUP BY d.tablespace_name) LOOP
    IF instr(upper(pTs), t.tablespace_name) > 0
       AND t.free_mb < CASE WHEN t.total_mb > 1000 THEN pLarge ELSE pSmall END THEN
      INSERT INTO zaqi_util.zmon_warning (messtype, writedate, readdate, priority, deleted, messtxt)
      VALUES ('TS_FREESPACE', sysdate, NULL, 1, 'N',
              'Tablespace ' || t.tablespace_name || ' has ' || round(t.free_mb) || ' MB free');
    END IF;
  END LOOP;
  DELETE FROM zaqi_util.zmon_trans;
  INSERT INTO zaqi_util.zmon_trans (sid, username, osuser, program, start_time, tables)
    SELECT sid, username, osuser, program, logon_time, NULL FROM v$session WHERE username IS NOT NULL;
END;
/

-- The table-length job: a new snapshot with the row count of every table it counts.
CREATE OR REPLACE PROCEDURE ZAQI_DT_COUNT IS
  idx NUMBER;
  n NUMBER;
BEGIN
  SELECT nvl(max(idxofdt), 0) + 1 INTO idx FROM zaqi_util.zaqi_dt_main;
  INSERT INTO zaqi_util.zaqi_dt_main (idxofdt, dateofdt) VALUES (idx, sysdate);
  FOR t IN (SELECT ownerofdt, tableofdt FROM zaqi_util.zaqi_dt_tables ORDER BY ownerofdt, tableofdt) LOOP
    BEGIN
      EXECUTE IMMEDIATE 'SELECT count(*) FROM ' || t.ownerofdt || '.' || t.tableofdt INTO n;
      INSERT INTO zaqi_util.zaqi_dt_col (idxofdt, tableofdt, recofdt) VALUES (idx, t.tableofdt, n);
    EXCEPTION
      WHEN OTHERS THEN
        NULL;
    END;
  END LOOP;
END;
/

-- The refresh progress pipe: sendtoPipe puts one text on the pipe; readPipe waits up to
-- p_wait seconds for the next one and returns it without a leading "#", or an empty
-- text when none came.
CREATE OR REPLACE PROCEDURE sendtoPipe(p_pipe VARCHAR2, p_text VARCHAR2) IS
  r INTEGER;
BEGIN
  dbms_pipe.pack_message(p_text);
  r := dbms_pipe.send_message(p_pipe);
END;
/

CREATE OR REPLACE PROCEDURE readPipe(p_pipe VARCHAR2, p_wait NUMBER, p_text OUT VARCHAR2) IS
BEGIN
  p_text := NULL;
  IF dbms_pipe.receive_message(p_pipe, p_wait) = 0 THEN
    IF dbms_pipe.next_item_type <> 0 THEN
      dbms_pipe.unpack_message(p_text);
    END IF;
    IF substr(p_text, 1, 1) = '#' THEN
      p_text := substr(p_text, 2);
    END IF;
  END IF;
END;
/

GRANT EXECUTE ON activateLARGERB TO PUBLIC;
GRANT EXECUTE ON PCKSTRUKTURE TO PUBLIC;
GRANT EXECUTE ON getMemoFiltExs TO PUBLIC;
GRANT EXECUTE ON ZAQI_MONITOR TO PUBLIC;
GRANT EXECUTE ON ZAQI_DT_COUNT TO PUBLIC;
GRANT EXECUTE ON sendtoPipe TO PUBLIC;
GRANT EXECUTE ON readPipe TO PUBLIC;
CREATE PUBLIC SYNONYM ZAQI_DT_COUNT FOR ZAQI_UTIL.ZAQI_DT_COUNT;
CREATE PUBLIC SYNONYM SENDTOPIPE FOR ZAQI_UTIL.SENDTOPIPE;
CREATE PUBLIC SYNONYM READPIPE FOR ZAQI_UTIL.READPIPE;
