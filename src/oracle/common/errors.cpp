#include "oracle/common/errors.h"

#include <algorithm>

namespace ora {

namespace {

struct Entry {
    int code;
    const char* text;
};

// Sorted by code; a code with several forms has one row per form, fewest places first.
constexpr Entry kCatalogue[] = {
    {1, "unique constraint (%s.%s) violated"},
    {28, "your session has been killed"},
    {30, "User session ID does not exist."},
    {31, "session marked for kill"},
    {36, "maximum number of recursive SQL levels (%s) exceeded"},
    {51, "timeout occurred while waiting for a resource"},
    {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {60, "deadlock detected while waiting for resource"},
    {96, "invalid value %s for parameter %s, must be from among %s"},
    {439, "feature not enabled: %s"},
    {600, "internal error code, arguments: [%s], [%s], [%s], [%s], [%s], [%s], [%s], [%s]"},
    {604, "error occurred at recursive SQL level %s"},
    {900, "invalid SQL statement"},
    {901, "invalid CREATE command"},
    {902, "invalid datatype"},
    {903, "invalid table name"},
    {904, "%s: invalid identifier"},
    {905, "missing keyword"},
    {906, "missing left parenthesis"},
    {907, "missing right parenthesis"},
    {908, "missing NULL keyword"},
    {909, "invalid number of arguments"},
    {910, "specified length too long for its datatype"},
    {911, "invalid character"},
    {913, "too many values"},
    {917, "missing comma"},
    {918, "column ambiguously defined"},
    {920, "invalid relational operator"},
    {921, "unexpected end of SQL command"},
    {922, "missing or invalid option"},
    {923, "FROM keyword not found where expected"},
    {924, "missing BY keyword"},
    {925, "missing INTO keyword"},
    {926, "missing VALUES keyword"},
    {927, "missing equal sign"},
    {928, "missing SELECT keyword"},
    {932, "inconsistent datatypes: expected %s got %s"},
    {933, "SQL command not properly ended"},
    {934, "group function is not allowed here"},
    {935, "group function is nested too deeply"},
    {936, "missing expression"},
    {937, "not a single-group group function"},
    {938, "not enough arguments for function"},
    {939, "too many arguments for function"},
    {940, "invalid ALTER command"},
    {942, "table or view does not exist"},
    {947, "not enough values"},
    {950, "invalid DROP option"},
    {955, "name is already used by an existing object"},
    {957, "duplicate column name"},
    {959, "tablespace '%s' does not exist"},
    {969, "missing ON keyword"},
    {971, "missing SET keyword"},
    {972, "identifier is too long"},
    {975, "date + date not allowed"},
    {976, "Specified pseudocolumn or operator not allowed here."},
    {979, "not a GROUP BY expression"},
    {980, "synonym translation is no longer valid"},
    {984, "column not allowed here"},
    {987, "missing or invalid username(s)"},
    {988, "missing or invalid password(s)"},
    {990, "missing or invalid privilege"},
    {997, "illegal use of LONG datatype"},
    {998, "must name this expression with a column alias"},
    {1001, "invalid cursor"},
    {1002, "fetch out of sequence"},
    {1003, "no statement parsed"},
    {1005, "null password given; logon denied"},
    {1006, "bind variable does not exist"},
    {1007, "variable not in select list"},
    {1008, "not all variables bound"},
    {1009, "missing mandatory parameter"},
    {1012, "not logged on"},
    {1013, "user requested cancel of current operation"},
    {1017, "invalid username/password; logon denied"},
    {1031, "insufficient privileges"},
    {1034, "ORACLE not available"},
    {1035, "ORACLE only available to users with RESTRICTED SESSION privilege"},
    {1036, "illegal variable name/number"},
    {1045, "user %s lacks CREATE SESSION privilege; logon denied"},
    {1086, "savepoint '%s' never established in this session or is invalid"},
    {1102, "cannot mount database in EXCLUSIVE mode"},
    {1400, "cannot insert NULL into (%s)"},
    {1401, "inserted value too large for column"},
    {1402, "view WITH CHECK OPTION where-clause violation"},
    {1403, "no data found"},
    {1407, "cannot update (%s) to NULL"},
    {1408, "such column list already indexed"},
    {1410, "invalid ROWID"},
    {1416, "two tables cannot be outer-joined to each other"},
    {1417, "a table may be outer joined to at most one other table"},
    {1418, "specified index does not exist"},
    {1422, "exact fetch returns more than requested number of rows"},
    {1424, "missing or illegal character following the escape character"},
    {1425, "escape character must be character string of length 1"},
    {1426, "numeric overflow"},
    {1427, "single-row subquery returns more than one row"},
    {1428, "argument '%s' is out of range"},
    {1430, "column being added already exists in table"},
    {1432, "public synonym to be dropped does not exist"},
    {1434, "private synonym to be dropped does not exist"},
    {1435, "user does not exist"},
    {1436, "CONNECT BY loop in user data"},
    {1437, "cannot have join with CONNECT BY"},
    {1438, "value larger than specified precision allowed for this column"},
    {1439, "column to be modified must be empty to change datatype"},
    {1440, "column to be modified must be empty to decrease precision or scale"},
    {1441, "cannot decrease column length because some value is too big"},
    {1442, "column to be modified to NOT NULL is already NOT NULL"},
    {1445, "cannot select ROWID from, or sample, a join view without a key-preserved table"},
    {1446, "cannot select ROWID from, or sample, a view with DISTINCT, GROUP BY, etc."},
    {1449, "column contains NULL values; cannot alter to NOT NULL"},
    {1451, "column to be modified to NULL cannot be modified to NULL"},
    {1452, "cannot CREATE UNIQUE INDEX; duplicate keys found"},
    {1453, "SET TRANSACTION must be first statement of transaction"},
    {1456, "may not perform insert/delete/update operation inside a READ ONLY transaction"},
    {1460, "unimplemented or unreasonable conversion requested"},
    {1461, "can bind a LONG value only for insert into a LONG column"},
    {1465, "invalid hex number"},
    {1468, "a predicate may reference only one outer-joined table"},
    {1471, "cannot create a synonym with same name as object"},
    {1476, "divisor is equal to zero"},
    {1481, "invalid number format model"},
    {1489, "result of string concatenation is too long"},
    {1490, "invalid ANALYZE command"},
    {1498, "block check failure - see trace file"},
    {1534, "rollback segment '%s' doesn't exist"},
    {1555, "snapshot too old: rollback segment number %s with name \"%s\" too small"},
    {1578, "ORACLE data block corrupted (file # %s, block # %s)"},
    {1702, "a view is not appropriate here"},
    {1704, "string literal too long"},
    {1719, "outer join operator (+) not allowed in operand of OR or IN"},
    {1720, "grant option does not exist for '%s'"},
    {1722, "invalid number"},
    {1727, "numeric precision specifier is out of range (1 to 38)"},
    {1728, "numeric scale specifier is out of range (-84 to 127)"},
    {1730, "invalid number of column names specified"},
    {1732, "data manipulation operation not legal on this view"},
    {1735, "invalid ALTER TABLE option"},
    {1740, "missing double quote in identifier"},
    {1741, "illegal zero-length identifier"},
    {1742, "comment not properly terminated"},
    {1747, "invalid user.table.column, table.column, or column name"},
    {1748, "only simple column names allowed here"},
    {1749, "you may not GRANT/REVOKE privileges to/from yourself"},
    {1752, "cannot delete from view without exactly one key-preserved table"},
    {1754, "a table may contain only one column of type LONG"},
    {1756, "quoted string not properly terminated"},
    {1758, "table must be empty to add mandatory (NOT NULL) column"},
    {1760, "illegal argument for function"},
    {1775, "looping chain of synonyms"},
    {1776, "cannot modify more than one base table through a join view"},
    {1779, "cannot modify a column which maps to a non key-preserved table"},
    {1780, "string literal required"},
    {1785, "ORDER BY item must be the number of a SELECT-list expression"},
    {1786, "FOR UPDATE of this query expression is not allowed"},
    {1788, "CONNECT BY clause required in this query block"},
    {1789, "query block has incorrect number of result columns"},
    {1790, "expression must have same datatype as corresponding expression"},
    {1791, "not a SELECTed expression"},
    {1795, "maximum number of expressions in a list is 1000"},
    {1799, "a column may not be outer-joined to a subquery"},
    {1810, "format code appears twice"},
    {1811, "Julian date precludes use of day of year"},
    {1812, "year may only be specified once"},
    {1813, "hour may only be specified once"},
    {1814, "AM/PM conflicts with use of A.M./P.M."},
    {1815, "BC/AD conflicts with use of B.C./A.D."},
    {1816, "month may only be specified once"},
    {1817, "day of week may only be specified once"},
    {1818, "'HH24' precludes use of meridian indicator"},
    {1819, "signed year precludes use of BC/AD"},
    {1820, "format code cannot appear in date input format"},
    {1821, "date format not recognized"},
    {1830, "date format picture ends before converting entire input string"},
    {1831, "year conflicts with Julian date"},
    {1832, "day of year conflicts with Julian date"},
    {1833, "month conflicts with Julian date"},
    {1834, "day of month conflicts with Julian date"},
    {1835, "day of week conflicts with Julian date"},
    {1836, "hour conflicts with seconds in day"},
    {1837, "minutes of hour conflicts with seconds in day"},
    {1838, "seconds of minute conflicts with seconds in day"},
    {1839, "date not valid for month specified"},
    {1840, "input value not long enough for date format"},
    {1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {1842, "quarter must be between 1 and 4"},
    {1843, "not a valid month"},
    {1844, "not a valid week of year"},
    {1845, "not a valid week of month"},
    {1846, "not a valid day of the week"},
    {1847, "day of month must be between 1 and last day of month"},
    {1848, "day of year must be between 1 and 365 (366 for leap year)"},
    {1849, "hour must be between 1 and 12"},
    {1850, "hour must be between 0 and 23"},
    {1851, "minutes must be between 0 and 59"},
    {1852, "seconds must be between 0 and 59"},
    {1853, "seconds in day must be between 0 and 86399"},
    {1854, "julian date must be between 1 and 5373484"},
    {1855, "AM/A.M. or PM/P.M. required"},
    {1856, "BC/B.C. or AD/A.D. required"},
    {1858, "a non-numeric character was found where a numeric was expected"},
    {1859, "a non-alphabetic character was found where an alphabetic was expected"},
    {1861, "literal does not match format string"},
    {1862, "the numeric value does not match the length of the format item"},
    {1864, "the date is out of range for the calendar"},
    {1917, "user or role '%s' does not exist"},
    {1918, "user '%s' does not exist"},
    {1919, "role '%s' does not exist"},
    {1920, "user name '%s' conflicts with another user or role name"},
    {1921, "role name '%s' conflicts with another user or role name"},
    {1922, "CASCADE must be specified to drop '%s'"},
    {1924, "role '%s' not granted or does not exist"},
    {1927, "cannot REVOKE privileges you did not grant"},
    {1932, "ADMIN option not granted for role '%s'"},
    {1934, "circular role grant detected"},
    {1935, "missing user or role name"},
    {1936, "cannot specify owner when creating users or roles"},
    {1937, "missing or invalid role name"},
    {1938, "IDENTIFIED BY must be specified for CREATE USER"},
    {1940, "cannot drop a user that is currently connected"},
    {1950, "no privileges on tablespace '%s'"},
    {1951, "ROLE '%s' not granted to '%s'"},
    {1952, "system privileges not granted to '%s'"},
    {2011, "duplicate database link name"},
    {2017, "integer value required"},
    {2019, "connection description for remote database not found"},
    {2021, "DDL operations are not allowed on a remote database"},
    {2024, "database link not found"},
    {2049, "timeout: distributed transaction waiting for lock"},
    {2065, "illegal option for ALTER SYSTEM"},
    {2082, "a loopback database link must have a connection qualifier"},
    {2095, "specified initialization parameter cannot be modified"},
    {2224, "only SELECT and ALTER privileges are valid for sequences"},
    {2248, "invalid option for ALTER SESSION"},
    {2250, "missing or invalid constraint name"},
    {2256, "number of referencing columns must match referenced columns"},
    {2260, "table can have only one primary key"},
    {2261, "such unique or primary key already exists in the table"},
    {2264, "name already used by an existing constraint"},
    {2266, "unique/primary keys in table referenced by enabled foreign keys"},
    {2270, "no matching unique or primary key for this column-list"},
    {2273, "this unique/primary key is referenced by some foreign keys"},
    {2275, "such a referential constraint already exists in the table"},
    {2283, "cannot alter starting sequence number"},
    {2287, "sequence number not allowed here"},
    {2289, "sequence does not exist"},
    {2290, "check constraint (%s.%s) violated"},
    {2291, "integrity constraint (%s.%s) violated - parent key not found"},
    {2292, "integrity constraint (%s.%s) violated - child record found"},
    {2293, "cannot validate (%s.%s) - check constraint violated"},
    {2296, "cannot enable (%s.%s) - null values found"},
    {2297, "cannot disable constraint (%s.%s) - dependencies exist"},
    {2298, "cannot validate (%s.%s) - parent keys not found"},
    {2299, "cannot validate (%s.%s) - duplicate keys found"},
    {2380, "profile %s does not exist"},
    {2402, "PLAN_TABLE not found"},
    {2429, "cannot drop index used for enforcement of unique/primary key"},
    {2430, "cannot enable constraint (%s) - no such constraint"},
    {2431, "cannot disable constraint (%s) - no such constraint"},
    {2443, "Cannot drop constraint  - nonexistent constraint"},
    {2449, "unique/primary keys in table referenced by foreign keys"},
    {3095, "expression level is too deep, maximum %s"},
    {3113, "end-of-file on communication channel"},
    {3114, "not connected to ORACLE"},
    {3290, "Invalid truncate command - missing CLUSTER or TABLE keyword"},
    {4002, "INCREMENT must be a non-zero integer"},
    {4004, "MINVALUE must be less than MAXVALUE"},
    {4021, "timeout occurred while waiting to lock object %s"},
    {4042, "procedure, function, package, or package body does not exist"},
    {4043, "object %s does not exist"},
    {4044, "procedure, function, package, or type is not allowed here"},
    {4045, "errors during recompilation/revalidation of %s.%s"},
    {4061, "existing state of %s has been invalidated"},
    {4063, "%s has errors"},
    {4065, "not executed, altered or dropped %s"},
    {4067, "not executed, %s does not exist"},
    {4068, "existing state of packages%s%s%s has been discarded"},
    {4071, "missing BEFORE, AFTER or INSTEAD OF keyword"},
    {4072, "invalid trigger type"},
    {4073, "column list not valid for this trigger type"},
    {4079, "invalid trigger declaration"},
    {4080, "trigger '%s' does not exist"},
    {4081, "trigger '%s' already exists"},
    {4082, "NEW or OLD references not allowed in table level triggers"},
    {4084, "cannot change NEW values for this trigger type"},
    {4088, "error during execution of trigger '%s.%s'"},
    {4089, "cannot create triggers on objects owned by SYS"},
    {4091, "table %s.%s is mutating, trigger/function may not see it"},
    {4092, "cannot %s in a trigger"},
    {4098, "trigger '%s.%s' is invalid and failed re-validation"},
    {6500, "PL/SQL: storage error"},
    {6501, "PL/SQL: program error"},
    {6502, "PL/SQL: numeric or value error%s"},
    {6503, "PL/SQL: Function returned without value"},
    {6504, "PL/SQL: Return types of Result Set variables or query do not match"},
    {6508, "PL/SQL: could not find program unit being called"},
    {6508, "PL/SQL: could not find program unit being called: \"%s\""},
    {6510, "PL/SQL: unhandled user-defined exception"},
    {6511, "PL/SQL: cursor already open"},
    {6512, "at line %s"},
    {6512, "at \"%s.%s\", line %s"},
    {6519, "active autonomous transaction detected and rolled back"},
    {6530, "Reference to uninitialized composite"},
    {6531, "Reference to uninitialized collection"},
    {6532, "Subscript outside of limit"},
    {6533, "Subscript beyond count"},
    {6540, "PL/SQL: compilation error"},
    {6550, "line %s, column %s:\n%s"},
    {6553, "PLS-%s: %s"},
    {6556, "the pipe is empty, cannot fulfill the unpack_message request"},
    {6558, "buffer in dbms_pipe package is full. No more items allowed"},
    {6559, "wrong datatype requested, %s, actual datatype is %s"},
    {6564, "object %s does not exist"},
    {6576, "not a valid function or procedure name"},
    {6592, "CASE not found while executing CASE statement"},
    {8002, "sequence %s.CURRVAL is not yet defined in this session"},
    {8004, "sequence %s.NEXTVAL %s %sVALUE and cannot be instantiated"},
    {8177, "can't serialize access for this transaction"},
    {9968, "unable to lock file"},
    {12011, "execution of %s jobs failed"},
    {12154, "TNS:could not resolve the connect identifier specified"},
    {12170, "TNS:Connect timeout occurred"},
    {12514, "TNS:listener does not currently know of service requested in connect descriptor"},
    {12541, "TNS:no listener"},
    {12545, "Connect failed because target host or object does not exist"},
    {12724, "regular expression corrupt"},
    {12725, "unmatched parentheses in regular expression"},
    {12726, "unmatched bracket in regular expression"},
    {12727, "invalid back reference in regular expression"},
    {12728, "invalid range in regular expression"},
    {12899, "value too large for column %s (actual: %s, maximum: %s)"},
    {12983, "cannot drop all columns in a table"},
    {12992, "cannot drop parent key column"},
    {14196, "Specified index cannot be used to enforce the constraint."},
    {14552, "cannot perform a DDL, commit or rollback inside a query or DML"},
    {22992, "cannot use LOB locators selected from remote tables"},
    {23321, "Pipename may not be null"},
    {23322, "Privilege error accessing pipe"},
    {23401, "materialized view \"%s\".\"%s\" does not exist"},
    {23420, "interval must evaluate to a time in the future"},
    {23421, "job number %s is not a job in the job queue"},
    {24124, "invalid ACTION parameter specified"},
    {24129, "table name %s does not start with %s prefix"},
    {24344, "success with compilation error"},
    {24381, "error(s) in array DML"},
    {27041, "unable to open file"},
    {27072, "File I/O error"},
    {28000, "the account is locked"},
    {28001, "the password has expired"},
    {29280, "invalid directory path"},
    {29282, "invalid file ID"},
    {29283, "invalid file operation"},
    {29284, "file read error"},
    {29285, "file write error"},
    {29287, "invalid maximum line size"},
    {29288, "invalid file name"},
    {30001, "trim set should have only one character"},
    {30002, "SYS_CONNECT_BY_PATH function is not allowed here"},
    {30005, "missing or invalid WAIT interval"},
    {30006, "resource busy; acquire with WAIT timeout expired"},
    {30076, "invalid extract field for extract source"},
    {30481, "GROUPING function only supported with GROUP BY CUBE or ROLLUP"},
    {30483, "window  functions are not allowed here"},
    {30485, "missing ORDER BY expression in the window clause"},
    {30486, "invalid window aggregation group in the window clause"},
    {30487, "ORDER BY not allowed here"},
    {30926, "unable to get a stable set of rows in the source tables"},
    {30929, "ORDER SIBLINGS BY clause not allowed here"},
};

static_assert(std::is_sorted(std::begin(kCatalogue), std::end(kCatalogue),
                             [](const Entry& a, const Entry& b) { return a.code < b.code; }),
              "the catalogue must stay sorted by code");

int places(const char* text)
{
    int n = 0;
    for (const char* p = text; *p; ++p)
        if (p[0] == '%' && p[1] == 's')
            ++n;
    return n;
}

// The form of code whose places match the number of arguments, else its first form;
// nullptr when the catalogue lacks the code.
const char* findText(int code, qsizetype argCount)
{
    if (code >= 20000 && code <= 20999)
        return "%s";
    const auto first = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), code,
                                        [](const Entry& e, int c) { return e.code < c; });
    if (first == std::end(kCatalogue) || first->code != code)
        return nullptr;
    for (auto e = first; e != std::end(kCatalogue) && e->code == code; ++e)
        if (places(e->text) == argCount)
            return e->text;
    return first->text;
}

QString fill(const char* text, const QStringList& args)
{
    QString out;
    qsizetype next = 0;
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += QString::fromUtf8(run, p - run);
            if (next < args.size())
                out += args[next];
            ++next;
            ++p;
            run = p + 1;
        }
    }
    out += QString::fromUtf8(run);
    return out;
}

}  // namespace

QString errorText(int code)
{
    const char* t = findText(code, 0);
    if (!t)
        return QStringLiteral("Message %1 not found;  product=RDBMS; facility=ORA").arg(code);
    return QString::fromUtf8(t);
}

QString errorText(int code, const QStringList& args)
{
    const char* t = findText(code, args.size());
    if (!t)
        return errorText(code);
    return fill(t, args);
}

QString errorMessage(int code, const QStringList& args)
{
    return oraMessage(code, errorText(code, args));
}

OracleError makeError(int code, const QStringList& args)
{
    return OracleError(code, errorMessage(code, args));
}

void raiseError(int code, const QStringList& args)
{
    throw makeError(code, args);
}

}  // namespace ora
