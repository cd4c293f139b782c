#pragma once
// The data dictionary of the simulated server: DUAL, the DBA_, ALL_ and USER_ views over
// the catalog tables, SYS.OBJ$ and SYS.ERROR$, tablespaces and rollback segments, and the
// V$ views of the server's live state.
#include <QString>
#include <QStringList>
#include <vector>

namespace sim {

class SqliteDb;
struct Connection;

// A dictionary view owned by SYS: its Oracle column declarations ("NAME TYPE") and the
// SQLite query that makes it. A query that starts with "$" is a per-connection view over
// the live state, refreshed before a statement reads it. The view gets a public synonym
// named `synonym` (the view's own name when empty; none when "-").
struct DictView {
    QString name;
    QStringList columns;
    QString sql;
    QString synonym;
};

// The DBA_, ALL_ and USER_ forms of one dictionary view. `columns` and `select` are those
// of the DBA_ form, whose first column is the owner; USER_ leaves it out and keeps the
// rows of the session's user, ALL_ keeps the rows that ora_visible(owner, object) allows.
// `from` is the rest of the query and always holds a WHERE clause.
struct DictFamily {
    QString suffix;
    QStringList columns;
    QStringList select;
    QString from;
    QString owner;
    QString object;
};
std::vector<DictView> viewFamily(const DictFamily& f);

// Creates views in a new database: the SQLite views, their objects and columns in the
// catalog and their public synonyms.
void installDictionaryViews(SqliteDb& db, const QString& now, const std::vector<DictView>& views);
// Creates the per-connection ("$") views of the list on a new connection.
void prepareLiveViews(Connection& conn, const std::vector<DictView>& views);

// Creates the dictionary in a new database (SYS objects and their public synonyms).
void installDictionary(SqliteDb& db, const QString& now);
// Creates the per-connection parts of the dictionary (the V$ views' tables) and the SQL
// functions the dictionary views call.
void prepareConnection(Connection& conn);
// Whether a translated statement reads V$ views.
bool readsDynamicViews(const QString& sqliteSql);
// Fills the V$ views that a translated statement reads with the server's state.
void refreshDynamicViews(Connection& conn, const QString& sqliteSql);

}  // namespace sim
