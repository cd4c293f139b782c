// UTL_FILE: text files of the server, and DBMS_REPAIR: the repair of damaged tables.
//
// The server's files lie in its file area, the folder beside the database file named
// after it with "-files" added ("demo.db" -> "demo.db-files"; for sim:memory a temporary
// folder that goes with the server).
// A directory that UTL_FILE names is a path inside that area: "/var/log/app" and
// "C:\LOG" name <area>/var/log/app and <area>/c/log; ".." is refused (ORA-29280). A file
// is read in its directory, which must exist; writing makes the directory.
#include "oracle/common/errors.h"
#include "oracle/sim/storage/damage.h"
#include "oracle/sim/builtins/plsql_builtin.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sim::pl::builtin {

namespace {

// Holds one file opened by UTL_FILE.FOPEN. The file closes when the entry is erased, because the
// QFile is owned through the unique_ptr.
struct OpenFile {
    std::unique_ptr<QFile> file;
    // Set for modes W and A. Read handles are refused by PUT and its kin, and write handles by
    // GET_LINE; both raise ORA-29283.
    bool write = false;
    qint64 maxLineSize = 1024;  // bytes of a line that GET_LINE reads at most
};

}  // namespace

// The session's open files by id. The handle record carries the id in its first field, and ids
// start at 1 and are never reused.
struct OpenFiles {
    int nextId = 1;
    std::map<int, OpenFile> open;
};

namespace {

// The table is created at the session's first UTL_FILE call.
OpenFiles& files(Session& s)
{
    return sessionPart(s, &SessionState::files);
}

// The folder of a directory name inside the server's file area.
QString folderOf(Server& server, const QString& location)
{
    QStringList parts;
    // Backslashes become slashes before the split, and empty and "." parts are dropped.
    // "/var/log/app" gives var, log, app; "C:\LOG" gives c, LOG.
    for (QString p : QString(location).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        p = p.trimmed();
        if (p.isEmpty() || p == QLatin1String("."))
            continue;
        // ".." anywhere is refused, so a location cannot reach outside the file area.
        if (p == QLatin1String(".."))
            ora::raiseError(29280);
        // Only a leading two-character drive part such as "C:" is shortened to its lower-case
        // letter.
        if (parts.isEmpty() && p.size() == 2 && p.endsWith(QLatin1Char(':')))
            p = p.left(1).toLower();
        parts << p;
    }
    // A location with nothing left, such as "/" or ".", raises ORA-29280.
    if (parts.isEmpty())
        ora::raiseError(29280);
    return fileArea(server) + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

OpenFile& fileArg(Interpreter& in, const Datum& handle)
{
    OpenFiles& all = files(in.session);
    // A null record, an empty record, a null id and a closed id all raise ORA-29282.
    const Datum id = handle.rec && !handle.rec->empty() ? (*handle.rec)[0] : Datum();
    const auto it = id.v.isNull() ? all.open.end() : all.open.find(int(id.v.asInteger()));
    if (it == all.open.end())
        ora::raiseError(29282);
    return it->second;
}

Datum handleOf(int id)
{
    // Starts from the initial value of UTL_FILE.FILE_TYPE and puts the id into its first field and
    // 1 into its second.
    Datum d = initialValue(packageType(QStringLiteral("UTL_FILE"), QStringLiteral("FILE_TYPE")));
    (*d.rec)[0] = number(id);
    (*d.rec)[1] = number(1);
    return d;
}

void write(Interpreter& in, const Datum& handle, const QString& text)
{
    OpenFile& f = fileArg(in, handle);
    // The text is written as UTF-8. A read handle raises ORA-29283, and a failed write (a negative
    // result) raises ORA-29285.
    if (!f.write)
        ora::raiseError(29283);
    if (f.file->write(text.toUtf8()) < 0)
        ora::raiseError(29285);
}

}  // namespace

QString fileArea(Server& server)
{
    // The absolute path of the database file with "-files" appended: "/data/demo.db" gives
    // "/data/demo.db-files".
    return QFileInfo(server.path()).absoluteFilePath() + QStringLiteral("-files");
}

void startFileArea(Server& server)
{
    const QString area = fileArea(server);
    // A server whose name starts with "memory:" only schedules its area's removal at close and
    // skips the move below.
    if (server.name().startsWith(QLatin1String("memory:"))) {
        server.atClose([area] { removeTree(area); });
        return;
    }
    // Earlier builds kept the files in a folder named after the database file without
    // its ending ("demo-files"): they move to the file area.
    const QFileInfo db(server.path());
    // completeBaseName drops the last ending, so "/data/demo.db" gives "/data/demo-files". The
    // folder is moved only when it is a real directory (not a symlink) and the file area does not
    // exist yet, so an existing area is never replaced.
    const QString earlier = db.absolutePath() + QLatin1Char('/') + db.completeBaseName() + QStringLiteral("-files");
    if (earlier != area && QFileInfo(earlier).isDir() && !QFileInfo(earlier).isSymLink() && !QFileInfo::exists(area))
        QDir().rename(earlier, area);
}

Members utlFile()
{
    Members m;
    const char* U = "UTL_FILE";
    const TypeRef F = packageType(QStringLiteral("UTL_FILE"), QStringLiteral("FILE_TYPE"));
    const TypeRef V = Type::varchar2();
    const TypeRef I = integerType();

    add(m, U, "FOPEN",
        {in("LOCATION", V), in("FILENAME", V), in("OPEN_MODE", V), inDefault("MAX_LINESIZE", I, ora::Value::integer(1024))},
        F, [](Interpreter& in, std::vector<Datum>& a) {
            const QString folder = folderOf(in.session.server(), textArg(in, a[0]));
            const QString name = textArg(in, a[1]);
            // The file name must be a single path part: a name with a separator, ".", ".." or an
            // empty name raises ORA-29288.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
                || name == QLatin1String("..") || name == QLatin1String("."))
                ora::raiseError(29288);
            // The mode is upper-cased, so "w" and "W" mean the same.
            const QString mode = textArg(in, a[2]).toUpper();
            OpenFile f;
            // A null MAX_LINESIZE means 1024; values outside 1 to 32767 raise ORA-29287.
            f.maxLineSize = integerArg(in, a[3]).value_or(1024);
            if (f.maxLineSize < 1 || f.maxLineSize > 32767)
                ora::raiseError(29287);
            QIODevice::OpenMode how;
            // Reading needs an existing folder. W and A create the folder path; W empties the file
            // and A adds to its end. Any other mode raises ORA-29283.
            if (mode == QLatin1String("R")) {
                if (!QFileInfo(folder).isDir())
                    ora::raiseError(29280);
                how = QIODevice::ReadOnly;
            } else if (mode == QLatin1String("W") || mode == QLatin1String("A")) {
                if (!QDir().mkpath(folder))
                    ora::raiseError(29280);
                how = mode == QLatin1String("W") ? QIODevice::WriteOnly | QIODevice::Truncate
                                                 : QIODevice::WriteOnly | QIODevice::Append;
                f.write = true;
            } else {
                ora::raiseError(29283);
            }
            f.file = std::make_unique<QFile>(folder + QLatin1Char('/') + name);
            // Failing to open the file raises ORA-29283. The entry is registered only after a
            // successful open, so a failed FOPEN uses up no id.
            if (!f.file->open(how))
                ora::raiseError(29283);
            OpenFiles& all = files(in.session);
            const int id = all.nextId++;
            all.open[id] = std::move(f);
            return handleOf(id);
        });
    add(m, U, "IS_OPEN", {in("FILE", F)}, Type::boolean(), [](Interpreter& in, std::vector<Datum>& a) {
        // Every error fileArg raises gives FALSE, so a null or closed handle reads as not open.
        try {
            fileArg(in, a[0]);
            return Datum::boolean(true);
        } catch (const ora::OracleError&) {
            return Datum::boolean(false);
        }
    });
    // A handle that was never opened closes without complaint.
    add(m, U, "FCLOSE", {inOut("FILE", F)}, nullptr, [](Interpreter& in, std::vector<Datum>& a) {
        // The id is read directly rather than through fileArg, so an unknown or null id erases
        // nothing instead of raising. The argument is then reset to FILE_TYPE's initial value.
        const Datum id = a[0].rec && !a[0].rec->empty() ? (*a[0].rec)[0] : Datum();
        if (!id.v.isNull())
            files(in.session).open.erase(int(id.v.asInteger()));
        a[0] = initialValue(packageType(QStringLiteral("UTL_FILE"), QStringLiteral("FILE_TYPE")));
        return Datum();
    });
    add(m, U, "FCLOSE_ALL", {}, nullptr, [](Interpreter& in, std::vector<Datum>&) {
        // Erasing the entries closes their files. Handles still held in variables keep their ids,
        // and because ids are not reused they then raise ORA-29282.
        files(in.session).open.clear();
        return Datum();
    });
    // The next line without its line end; NO_DATA_FOUND after the last. A line longer
    // than the handle's line size (FOPEN's max_linesize, in bytes) is a read error
    // (ORA-29284).
    add(m, U, "GET_LINE", {in("FILE", F), out("BUFFER", V), inDefault("LEN", I, ora::Value())}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            OpenFile& f = fileArg(in, a[0]);
            if (f.write)
                ora::raiseError(29283);
            // ORA-01403 (NO_DATA_FOUND) once the whole file has been read.
            if (f.file->atEnd())
                ora::raiseError(1403);
            QByteArray line = f.file->readLine();
            // Strips every trailing "\n" and "\r", so both "\r\n" and "\n" endings go.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            // The length is counted in UTF-8 bytes after the line end is removed: with a line size
            // of 4, "abcde" raises ORA-29284.
            if (line.size() > f.maxLineSize)
                ora::raiseError(29284);
            // An empty line is returned as null, since text() turns an empty string into a null
            // value.
            a[1] = text(QString::fromUtf8(line));
            return Datum();
        });
    add(m, U, "PUT", {in("FILE", F), in("BUFFER", V)}, nullptr, [](Interpreter& in, std::vector<Datum>& a) {
        // Writes the text with no line end.
        write(in, a[0], textArg(in, a[1]));
        return Datum();
    });
    add(m, U, "PUT_LINE", {in("FILE", F), in("BUFFER", V), inDefault("AUTOFLUSH", Type::boolean(), ora::Value::integer(0))},
        nullptr, [](Interpreter& in, std::vector<Datum>& a) {
            // Appends a single "\n" to the text.
            write(in, a[0], textArg(in, a[1]) + QLatin1Char('\n'));
            return Datum();
        });
    add(m, U, "NEW_LINE", {in("FILE", F), inDefault("LINES", I, ora::Value::integer(1))}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            // Writes LINES line ends: 3 gives "\n\n\n". A null value means 1 and a negative one
            // writes nothing.
            write(in, a[0], QString(int(std::max<qint64>(0, integerArg(in, a[1]).value_or(1))), QLatin1Char('\n')));
            return Datum();
        });
    add(m, U, "FFLUSH", {in("FILE", F)}, nullptr, [](Interpreter& in, std::vector<Datum>& a) {
        // Works on read handles as well as write handles.
        fileArg(in, a[0]).file->flush();
        return Datum();
    });
    return m;
}

// ---------------------------------------------------------------------------------------
// DBMS_REPAIR

namespace {

// The values of the package constants registered below.
enum { TableObject = 1, IndexObject = 2, ClusterObject = 4 };
enum { SkipFlag = 1, NoSkipFlag = 2 };
enum { RepairTable = 1, OrphanTable = 2 };
enum { CreateAction = 1, PurgeAction = 2, DropAction = 3 };

// The column list appended to CREATE TABLE when ADMIN_TABLES creates a repair table;
// kOrphanColumns is used for orphan tables.
const char* kRepairColumns =
    "(OBJECT_ID NUMBER NOT NULL, TABLESPACE_ID NUMBER NOT NULL, RELATIVE_FILE_ID NUMBER NOT NULL, BLOCK_ID NUMBER "
    "NOT NULL, CORRUPT_TYPE NUMBER NOT NULL, SCHEMA_NAME VARCHAR2(30) NOT NULL, OBJECT_NAME VARCHAR2(30) NOT NULL, "
    "BASEOBJECT_NAME VARCHAR2(30), PARTITION_NAME VARCHAR2(30), CORRUPT_DESCRIPTION VARCHAR2(2000), "
    "REPAIR_DESCRIPTION VARCHAR2(200), MARKED_CORRUPT VARCHAR2(10) NOT NULL, CHECK_TIMESTAMP DATE NOT NULL, "
    "FIX_TIMESTAMP DATE, REFORMAT_TIMESTAMP DATE)";
const char* kOrphanColumns =
    "(SCHEMA_NAME VARCHAR2(30) NOT NULL, INDEX_NAME VARCHAR2(30) NOT NULL, IPART_NAME VARCHAR2(30), INDEX_ID NUMBER "
    "NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, PART_NAME VARCHAR2(30), TABLE_ID NUMBER NOT NULL, KEYROWID ROWID NOT "
    "NULL, KEY ROWID NOT NULL, DUMP_TIMESTAMP DATE NOT NULL)";

// The table the call names (ORA-00942 when there is none).
const RelationMeta& repairObject(Interpreter& in, const Datum& schema, const Datum& object)
{
    // Both names are upper-cased before the lookup, so "emp" finds EMP. Only user tables qualify:
    // views and other relations raise ORA-00942.
    std::shared_ptr<const Catalog> cat = in.session.server().catalog();
    const RelationMeta* rel = cat->relation(textArg(in, schema).toUpper(), textArg(in, object).toUpper());
    if (!rel || rel->storage != RelationMeta::Storage::UserTable)
        ora::raiseError(942);
    return *rel;
}

}  // namespace

Members dbmsRepair()
{
    Members m;
    const char* R = "DBMS_REPAIR";
    const TypeRef V = Type::varchar2();
    const TypeRef I = integerType();
    constant(m, R, "TABLE_OBJECT", ora::Value::integer(TableObject));
    constant(m, R, "INDEX_OBJECT", ora::Value::integer(IndexObject));
    constant(m, R, "CLUSTER_OBJECT", ora::Value::integer(ClusterObject));
    constant(m, R, "SKIP_FLAG", ora::Value::integer(SkipFlag));
    constant(m, R, "NOSKIP_FLAG", ora::Value::integer(NoSkipFlag));
    constant(m, R, "REPAIR_TABLE", ora::Value::integer(RepairTable));
    constant(m, R, "ORPHAN_TABLE", ora::Value::integer(OrphanTable));
    constant(m, R, "CREATE_ACTION", ora::Value::integer(CreateAction));
    constant(m, R, "PURGE_ACTION", ora::Value::integer(PurgeAction));
    constant(m, R, "DROP_ACTION", ora::Value::integer(DropAction));

    // The administration tables in the caller's schema: REPAIR_... or ORPHAN_... by type.
    add(m, R, "ADMIN_TABLES",
        {inDefault("TABLE_NAME", V, ora::Value::text(QStringLiteral("REPAIR_TABLE"))),
         inDefault("TABLE_TYPE", I, ora::Value::integer(RepairTable)), inDefault("ACTION", I, ora::Value::integer(CreateAction)),
         inDefault("TABLESPACE", V, ora::Value())},
        nullptr, [](Interpreter& in, std::vector<Datum>& a) {
            const QString name = textArg(in, a[0]).toUpper();
            // A null TABLE_TYPE means REPAIR_TABLE. The name must begin with the prefix of its
            // type, so ORPHAN_TABLE with the name "REPAIR_TABLE" raises ORA-24129.
            const bool orphan = integerArg(in, a[1]).value_or(RepairTable) == OrphanTable;
            const QString prefix = orphan ? QStringLiteral("ORPHAN_") : QStringLiteral("REPAIR_");
            if (!name.startsWith(prefix))
                ora::raiseError(24129, {name, prefix});
            // CREATE_ACTION builds CREATE TABLE from the matching column list plus an optional
            // TABLESPACE clause, PURGE_ACTION deletes every row and DROP_ACTION drops the table.
            // Any other action raises ORA-24124.
            const qint64 action = integerArg(in, a[2]).value_or(CreateAction);
            const QString tablespace = textArg(in, a[3]);
            QString sql;
            if (action == CreateAction)
                sql = QStringLiteral("CREATE TABLE %1 %2%3")
                          .arg(name, QLatin1String(orphan ? kOrphanColumns : kRepairColumns),
                               tablespace.isEmpty() ? QString() : QStringLiteral(" TABLESPACE ") + tablespace);
            else if (action == PurgeAction)
                sql = QStringLiteral("DELETE FROM %1").arg(name);
            else if (action == DropAction)
                sql = QStringLiteral("DROP TABLE %1").arg(name);
            else
                ora::raiseError(24124, {QString::number(action)});
            // The statement runs as dynamic SQL of the calling session, so the table lives in the
            // caller's schema.
            in.runDynamic(sql, {}, nullptr);
            return Datum();
        });

    // The damaged blocks of the table found and marked; the repair table must exist.
    add(m, R, "FIX_CORRUPT_BLOCKS",
        {in("SCHEMA_NAME", V), in("OBJECT_NAME", V), inDefault("PARTITION_NAME", V, ora::Value()),
         inDefault("OBJECT_TYPE", I, ora::Value::integer(TableObject)),
         inDefault("REPAIR_TABLE_NAME", V, ora::Value::text(QStringLiteral("REPAIR_TABLE"))),
         inDefault("FLAGS", I, ora::Value()), out("FIX_COUNT", I)},
        nullptr, [](Interpreter& in, std::vector<Datum>& a) {
            // The table being repaired is looked up under SCHEMA_NAME, but the repair table is
            // looked up in the caller's schema; a missing one raises ORA-00942.
            const RelationMeta& table = repairObject(in, a[0], a[1]);
            std::shared_ptr<const Catalog> cat = in.session.server().catalog();
            if (!cat->relation(in.session.userName(), textArg(in, a[4]).toUpper()))
                ora::raiseError(942);
            // FIX_COUNT is 1 when tableDamage reports damage for the table and 0 otherwise; the
            // repair table is only checked for existence here.
            a[6] = number(tableDamage(in.session.server(), table.obj.id) ? 1 : 0);
            return Datum();
        });
    // The damaged blocks of the table, one row each in the repair table (in the caller's
    // schema), not yet marked; CORRUPT_COUNT says how many.
    add(m, R, "CHECK_OBJECT",
        {in("SCHEMA_NAME", V), in("OBJECT_NAME", V), inDefault("PARTITION_NAME", V, ora::Value()),
         inDefault("OBJECT_TYPE", I, ora::Value::integer(TableObject)),
         inDefault("REPAIR_TABLE_NAME", V, ora::Value::text(QStringLiteral("REPAIR_TABLE"))),
         inDefault("FLAGS", I, ora::Value()), inDefault("RELATIVE_FNO", I, ora::Value()),
         inDefault("BLOCK_START", I, ora::Value()), inDefault("BLOCK_END", I, ora::Value()), out("CORRUPT_COUNT", I)},
        nullptr, [](Interpreter& in, std::vector<Datum>& a) {
            const RelationMeta& table = repairObject(in, a[0], a[1]);
            const QString repairTable = textArg(in, a[4]).toUpper();
            std::shared_ptr<const Catalog> cat = in.session.server().catalog();
            if (!cat->relation(in.session.userName(), repairTable))
                ora::raiseError(942);
            // tableDamage reports at most one damaged place, so CHECK_OBJECT inserts at most one
            // row and CORRUPT_COUNT is 0 or 1.
            const std::optional<ServerHooks::Damage> d = tableDamage(in.session.server(), table.obj.id);
            if (d) {
                const Datum block = number(d->block);
                in.runDynamic(QStringLiteral("INSERT INTO %1 (OBJECT_ID, TABLESPACE_ID, RELATIVE_FILE_ID, BLOCK_ID, "
                                             "CORRUPT_TYPE, SCHEMA_NAME, OBJECT_NAME, CORRUPT_DESCRIPTION, "
                                             "REPAIR_DESCRIPTION, MARKED_CORRUPT, CHECK_TIMESTAMP) VALUES (:1, :2, :3, "
                                             ":4, 6148, :5, :6, NULL, 'mark block software corrupt', 'FALSE', SYSDATE)")
                                  .arg(repairTable),
                              {number(table.obj.id), number(d->file), number(d->file), block,
                               text(table.obj.owner), text(table.obj.name)},
                              nullptr);
            }
            a[9] = number(d ? 1 : 0);
            return Datum();
        });
    add(m, R, "REBUILD_FREELISTS",
        {in("SCHEMA_NAME", V), in("OBJECT_NAME", V), inDefault("PARTITION_NAME", V, ora::Value()),
         inDefault("OBJECT_TYPE", I, ora::Value::integer(TableObject))},
        nullptr, [](Interpreter& in, std::vector<Datum>& a) {
            // Only checks that the table exists.
            repairObject(in, a[0], a[1]);
            return Datum();
        });
    // With SKIP_FLAG full scans pass over the damaged rows; NOSKIP_FLAG makes them fail again.
    add(m, R, "SKIP_CORRUPT_BLOCKS",
        {in("SCHEMA_NAME", V), in("OBJECT_NAME", V), inDefault("OBJECT_TYPE", I, ora::Value::integer(TableObject)),
         inDefault("FLAGS", I, ora::Value::integer(SkipFlag))},
        nullptr, [](Interpreter& in, std::vector<Datum>& a) {
            const RelationMeta& table = repairObject(in, a[0], a[1]);
            // A null FLAGS means SKIP_FLAG; any other value, NOSKIP_FLAG included, turns skipping
            // off.
            skipDamagedRows(in.session.server(), table.obj.id, integerArg(in, a[3]).value_or(SkipFlag) == SkipFlag);
            return Datum();
        });
    return m;
}

}  // namespace sim::pl::builtin
