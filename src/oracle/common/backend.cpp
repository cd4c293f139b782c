#include "oracle/common/backend.h"

namespace ora {

bool BackendCursor::fetchPacked(int maxRows, PackedRows& store, std::vector<PackedRows::Handle>& handles,
                                const std::vector<bool>& trim)
{
    std::vector<Row> rows;
    const bool more = fetch(maxRows, rows);
    for (Row& row : rows) {
        for (size_t i = 0; i < row.size() && i < trim.size(); ++i) {
            if (!trim[i] || row[i].kind() != Value::Kind::Text)
                continue;
            const QString s = row[i].asText();
            qsizetype n = s.size();
            while (n > 0 && s[n - 1] == QLatin1Char(' '))
                --n;
            if (n != s.size())
                row[i] = n == 0 ? Value() : Value::text(s.left(n));
        }
        handles.push_back(store.add(row));
    }
    return more;
}

bool BackendCursor::fetchCells(int maxRows, RowVisitor& visitor)
{
    PackedRows store;
    std::vector<PackedRows::Handle> handles;
    const bool more = fetchPacked(maxRows, store, handles, {});
    for (const PackedRows::Handle h : handles) {
        visitor.beginRow();
        store.visit(h, visitor);
    }
    return more;
}

}  // namespace ora
