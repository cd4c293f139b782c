#pragma once
// The seam between the access layer and a database server. The access layer
// (OracleSession, OracleQuery, OracleDataSet) talks only to these classes; the
// embedded simulated server implements them, and so will the client of a real server.
//
// Threads: a BackendSession is used by one thread at a time (the access layer
// serialises calls per session), except cancel(), which any thread may call at any
// time. Several cursors of one session may be open at once.
#include "oracle/common/error.h"
#include "oracle/common/packedrows.h"
#include "oracle/common/value.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace ora {

// Takes fetched rows cell by cell: beginRow(), then the row's cells in column order.
class RowVisitor : public CellVisitor {
public:
    virtual void beginRow() = 0;
};

// An open query result, fetched on demand.
class BackendCursor {
public:
    virtual ~BackendCursor() = default;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Appends up to maxRows rows to rows; returns false once the result is exhausted
    // (the rows appended by that call are still valid). Throws OracleError.
    virtual bool fetch(int maxRows, std::vector<Row>& rows) = 0;
    // The same, packed into store (handles appended to handles); text of the columns
    // marked in trim loses its trailing blanks. A back end may pack straight from its
    // storage; this one packs what fetch() gives.
    virtual bool fetchPacked(int maxRows, PackedRows& store, std::vector<PackedRows::Handle>& handles,
                             const std::vector<bool>& trim);
    // The same, handed to visitor cell by cell and not kept (for a client that copies the
    // cells into its own buffers). A back end may visit its storage; this one visits what
    // fetchPacked() packs.
    virtual bool fetchCells(int maxRows, RowVisitor& visitor);
    // Frees the cursor on the server; further fetches return no rows.
    virtual void close() = 0;
};

enum class BindDirection { In, Out, InOut };

// A named bind variable (name without the colon; matched without regard to case).
struct Bind {
    QString name;
    Type type = Type::Varchar2;
    BindDirection direction = BindDirection::In;
    Value value;  // In / InOut: the value sent; Out / InOut: the value returned
};

struct ExecResult {
    enum class Kind { Query, Dml, Ddl, Plsql, Other };
    Kind kind = Kind::Other;
    std::unique_ptr<BackendCursor> cursor;  // Kind::Query
    qint64 rowsProcessed = 0;               // DML rows, or rows of a CREATE ... AS SELECT
    // Success with information, such as ORA-24344 after creating PL/SQL with
    // compilation errors: the statement did its work; this is not an exception.
    std::optional<OracleError> warning;
};

enum class ConnectMode { Normal, SysDba };

struct LogonInfo {
    QString user;
    QString password;
    QString database;  // connect string
    ConnectMode mode = ConnectMode::Normal;
};

class BackendSession {
public:
    virtual ~BackendSession() = default;

    // Runs one SQL statement or PL/SQL block. Out and in/out binds are written back
    // into binds. Throws OracleError (with line and position where known).
    virtual ExecResult execute(const QString& sql, std::vector<Bind>& binds) = 0;

    virtual void commit() = 0;
    virtual void rollback() = 0;
    // True after uncommitted DML or while the session holds a lock.
    virtual bool inTransaction() const = 0;

    // Interrupts the call running on this session, which then fails with ORA-01013;
    // does nothing when no call runs. Safe from any thread.
    virtual void cancel() = 0;

    // Server output (DBMS_OUTPUT) of this session.
    virtual void enableOutput(int bufferSize) = 0;
    virtual void disableOutput() = 0;
    // The next line of the output buffer, or nothing when the buffer is empty.
    virtual std::optional<QString> outputLine() = 0;

    // The logon user as the server knows it (upper case; SYS for SYSDBA).
    virtual QString user() const = 0;
    // The session's NLS_DATE_FORMAT, which governs date-to-text conversions.
    virtual QString dateFormat() const = 0;

    // Ends the session; uncommitted work is rolled back.
    virtual void logoff() = 0;
};

// Something that can open sessions for a connect string.
class Backend {
public:
    virtual ~Backend() = default;
    // Throws OracleError (ORA-01017 for a wrong user or password, ORA-12154 for an
    // unknown connect string, ...).
    virtual std::unique_ptr<BackendSession> connect(const LogonInfo& logon) = 0;
};

}  // namespace ora
