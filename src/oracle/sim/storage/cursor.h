#pragma once
// Result cursors of the simulated server.
#include "oracle/common/backend.h"
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/server.h"

#include <deque>

namespace sim {

class Session;

// The Oracle value of a SQLite result cell of the given type.
ora::Value cellValue(const SqliteStmt& st, int column, const SqlType& type);
// Binds the parameters of a compiled statement: bind variables by name (ORA-01008 when
// one is missing) and slotValues from the caller's values.
void bindParams(SqliteStmt& st, const std::vector<ParamSource>& params, const std::vector<ora::Bind>& binds,
                const std::vector<ora::Value>& slotValues = {});
// The declared types of bind variables by upper-case name (for the compiler).
QHash<QString, ora::Type> bindTypesOf(const std::vector<ora::Bind>& binds);
// The SQLite value of an Oracle value ('' and NULL are NULL, dates as ISO text).
void bindValue(SqliteStmt& st, int index, const ora::Value& v);

// A query result read from SQLite as the client fetches.
class SqliteCursor : public ora::BackendCursor {
public:
    // conn: the connection the statement was prepared on; lease: its lease when the
    // cursor keeps the connection for itself (empty inside another statement).
    // sql: the statement's text; a cursor with a lease hands the statement back to the
    // connection under it when it closes.
    SqliteCursor(Session& session, Connection* conn, ConnectionLease lease, SqliteStmt stmt,
                 std::vector<ResultColumn> columns, QString sql = QString());
    ~SqliteCursor() override;
    const std::vector<ora::ColumnInfo>& columns() const override { return infos_; }
    bool fetch(int maxRows, std::vector<ora::Row>& rows) override;
    bool fetchPacked(int maxRows, ora::PackedRows& store, std::vector<ora::PackedRows::Handle>& handles,
                     const std::vector<bool>& trim) override;
    bool fetchCells(int maxRows, ora::RowVisitor& visitor) override;
    void close() override;

private:
    // The cells of the current row, to a RowPacker or a CellVisitor.
    template <class Out>
    void readRow(Out& out, const std::vector<bool>& trim);
    // Steps up to maxRows rows, handing each to onRow; false once exhausted.
    template <class OnRow>
    bool stepRows(int maxRows, OnRow onRow);
    Session& session_;
    Connection* conn_ = nullptr;
    ConnectionLease lease_;
    SqliteStmt stmt_;
    QString sql_;
    std::vector<ResultColumn> columns_;
    std::vector<ora::ColumnInfo> infos_;
    bool done_ = false;
};

// A result held in memory (FOR UPDATE queries, results built by the server).
class MemoryCursor : public ora::BackendCursor {
public:
    MemoryCursor(std::vector<ora::ColumnInfo> columns, std::vector<ora::Row> rows)
        : infos_(std::move(columns)), rows_(rows.begin(), rows.end()) {}
    const std::vector<ora::ColumnInfo>& columns() const override { return infos_; }
    bool fetch(int maxRows, std::vector<ora::Row>& rows) override;
    void close() override { rows_.clear(); }

private:
    std::vector<ora::ColumnInfo> infos_;
    std::deque<ora::Row> rows_;
};

}  // namespace sim
