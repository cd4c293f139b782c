-- The analyze job of the utility schema: the statistics of the application's tables.
-- The job runs without roles, so the owner holds ANALYZE ANY directly.
GRANT ANALYZE ANY TO ZAQI_UTIL;
connect ZAQI_UTIL/ZAQI_UTIL

-- Computes the statistics of every table of the application schemas; a table that
-- cannot be analyzed (damaged, locked) is passed over.
CREATE OR REPLACE PROCEDURE ZAQI_ANALYZE IS
BEGIN
  FOR t IN (SELECT owner, table_name FROM dba_tables WHERE owner IN ('VLMR', 'KORNAB') ORDER BY owner, table_name) LOOP
    BEGIN
      EXECUTE IMMEDIATE 'ANALYZE TABLE "' || t.owner || '"."' || t.table_name || '" COMPUTE STATISTICS';
    EXCEPTION
      WHEN OTHERS THEN
        NULL;
    END;
  END LOOP;
END;
/

GRANT EXECUTE ON ZAQI_ANALYZE TO PUBLIC;
