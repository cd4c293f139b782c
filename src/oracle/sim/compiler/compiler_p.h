#pragma once
// Inside the query compiler: scopes, levels and the translation rules.
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/storage/damage.h"

#include <QStringList>

namespace sim {

// A number as SQLite text: exact decimals are stored and compared as their text.
QString numberLiteral(const ora::Value& n);
// A number literal's value, when the expression is one.
std::optional<ora::Value> literalNumber(const sql::Expr& e);

struct Compiler::Impl {
    Impl(Session& s, std::shared_ptr<const Catalog> c, const QString& text, QHash<QString, ora::Type> binds);

    // One column a name can reach.
    struct Column {
        QString name;
        SqlType type;
        QString sql;       // how to read it
        QString priorSql;  // how to read it from the parent row (CONNECT BY)
        QString baseOwner; // set for columns of user tables
        QString baseTable;
        bool nullable = true;
        bool hiddenByUsing = false;
    };
    // One entry of a FROM list.
    struct Item {
        QString qualifier;  // alias, or the table's name when there is none
        bool hasAlias = false;
        QString tableName;
        QString schema;
        QString sqlAlias;
        QString fromSql;
        QVector<Column> columns;
        QString ridSql;       // the logical ROWID (integer), empty when the item has none
        QString priorRidSql;
        qint64 objId = 0;
        QString baseOwner;
        QString baseTable;
        bool userTable = false;
    };
    struct Cte {
        QString sqlName;
        std::vector<ResultColumn> columns;
    };
    // One query block being compiled.
    struct Level {
        QVector<Item> items;
        Level* parent = nullptr;
        bool grouped = false;
        QSet<QString> groupSql;
        int aggregateDepth = 0;
        bool prior = false;
        bool connectBy = false;
        QString rownumSql;  // set when ROWNUM can be read
        QString levelSql;   // set in a hierarchical query
        QString hierarchyOrder;  // the order of a hierarchy (depth first)
        // SYS_CONNECT_BY_PATH calls of the select list and ORDER BY: the column of the
        // hierarchy that carries each row's path.
        QHash<const sql::Expr*, QString> connectByPaths;
        QSet<int> touched;  // items referenced (outer-join ordering)
        bool allowRownum = true;
        bool analyticAllowed = false;  // in the select list and ORDER BY
    };
    struct QueryOut {
        QString sql;
        std::vector<ResultColumn> columns;
        std::vector<CompiledQuery::Lock> locks;
        bool forUpdate = false;
        bool nowait = false;
        int waitSeconds = 0;
        bool simple = true;  // a plain SELECT that SQLite can use as a compound operand
        int terms = 1;       // the SELECTs of the compound the SQL is, when simple
    };

    Session& session;
    std::shared_ptr<const Catalog> catalog;
    QString text;
    QHash<QString, ora::Type> bindTypes;
    ExternalResolver external;
    std::vector<ParamSource> params;
    QStringList ctes;
    QHash<QString, Cte> cteMap;
    // Queries the compiler wrote itself (the grouping sets of ROLLUP and CUBE), kept while
    // it compiles.
    std::vector<sql::QueryPtr> written;
    int aliasCounter = 0;
    QSet<qint64> tablesRead;
    // The ROWIDs of the tables read with the session's own changes: coalesce(_o,rowid),
    // which no index reaches (see rowid comparisons).
    QSet<QString> pendingRidSql;
    QSet<qint64> relationsNamed;
    // Inside a view its owner's schema names the objects and its owner's rights decide.
    QString viewOwner;
    QString schemaName() const;
    QString rightsUser() const;
    bool allRights() const;
    std::vector<RemoteSource> remotes;
    std::deque<RelationMeta> remoteRelations;
    Resolved resolveRemote(const sql::Name& name);
    IndexAccess indexAccess;  // of the query block whose FROM list is being read

    QString newAlias();
    QString withPrefix() const;
    QString bindParam(const QString& name);
    QString slotParam(int slot);
    [[noreturn]] void fail(int code, const sql::Pos& at, const QStringList& args = {}) const;

    bool maySelect(const QString& owner, const QString& name, const RelationMeta* rel,
                   const QString& privilege) const;
    Resolved resolve(const sql::Name& name, const QString& privilege);
    Item tableItem(const RelationMeta& rel, const QString& alias, const QString& tableName, const QString& schema);
    Item fromItem(const sql::TableRef& ref, Level& lv);
    QString fromEntry(const sql::TableRef& ref, Level& lv);

    // Queries (compiler_query.cpp).
    static std::vector<const sql::Expr*> conjunctsOf(const sql::Expr* e);  // the AND terms
    // A condition ROWNUM < e, ROWNUM <= e or ROWNUM = e (either way round, e constant):
    // how many rows it lets through, as SQL; nothing for any other condition.
    std::optional<QString> rownumLimit(const sql::Expr& c);
    QueryOut query(const sql::Query& q, Level* parent, bool top);
    void withItem(const sql::WithItem& w, Level* parent);
    QueryOut compound(const sql::CompoundQuery& c, Level* parent);
    void compoundOrder(const sql::CompoundQuery& c, QueryOut& out);
    QueryOut select(const sql::SelectQuery& q, Level* parent, bool top);
    // The phases of one query block, in the order `select` runs them.
    struct FromEntry {
        QString sql;
        int firstItem = 0;
        int lastItem = 0;  // exclusive
        QStringList outerConds;  // the conditions that outer-join it
        QSet<int> dependsOn;     // the entries they read
    };
    struct WhereParts {
        std::optional<QString> limit;  // the rows ROWNUM conditions let through, as SQL
        std::vector<const sql::Expr*> rest;
    };
    std::vector<FromEntry> fromEntries(const sql::SelectQuery& q, Level& lv);
    WhereParts whereParts(const sql::SelectQuery& q, Level& lv, std::vector<FromEntry>& entries);
    bool outerJoinCondition(const sql::Expr& c, Level& lv, std::vector<FromEntry>& entries);
    QString joinedFrom(const std::vector<FromEntry>& entries, const sql::Pos& at) const;
    QString hierarchy(const sql::SelectQuery& q, Level& lv, Level* parent, const QString& fromSql);
    void hierarchyBase(const sql::SelectQuery& q, Level& lv, const QString& base, const QStringList& names,
                       const QString& fromSql);
    struct PathColumns {
        std::vector<const sql::CallExpr*> calls;
        QString columns;  // the recursive query's column names, each after a comma
        QString starts;   // their values in a root row
        QString steps;    // their values in a child row
    };
    PathColumns connectByPathColumns(const sql::SelectQuery& q, Level& cb);
    QString whereClause(const sql::SelectQuery& q, Level& lv, WhereParts& where, bool limitInside, QString& fromSql);
    QStringList groupBy(const sql::SelectQuery& q, Level& lv, bool hasAggregates);
    QStringList selectList(const sql::SelectQuery& q, Level& lv, QueryOut& out);
    void starColumns(const sql::StarExpr& star, const sql::Pos& at, const Level& lv, QStringList& items, QueryOut& out);
    void selectItem(const sql::SelectItem& si, bool noGroupBy, Level& lv, QStringList& items, QueryOut& out);
    QString havingClause(const sql::SelectQuery& q, Level& lv);
    QStringList orderKeys(const sql::SelectQuery& q, Level& lv, const QueryOut& out, const QStringList& items,
                          bool distinct);
    void lockedRows(const sql::SelectQuery& q, const Level& lv, QueryOut& out, QStringList& items);
    std::optional<QString> wholeTableCount(const sql::SelectQuery& q, const Level& lv, bool distinct,
                                           const QueryOut& out) const;
    const sql::Query* groupingSets(const sql::SelectQuery& q);
    QString resultName(const sql::SelectItem& item) const;

    // Expressions (compiler_expr.cpp).
    CExpr expr(const sql::Expr& e, Level& lv);
    CExpr condition(const sql::Expr& e, Level& lv);
    // The kinds of expression `expr` dispatches to.
    CExpr literal(const sql::LiteralExpr& l);
    CExpr bindValue(const sql::BindExpr& b);
    CExpr unary(const sql::UnaryExpr& u, Level& lv);
    CExpr quantified(const sql::QuantifiedExpr& q, Level& lv);
    CExpr like(const sql::LikeExpr& l, Level& lv);
    CExpr between(const sql::BetweenExpr& b, Level& lv);
    CExpr negatedIf(bool negated, CExpr r, const Level& lv) const;
    CExpr inCondition(const sql::InExpr& in, Level& lv);
    CExpr exists(const sql::ExistsExpr& x, Level& lv);
    CExpr isNull(const sql::IsNullExpr& n, Level& lv);
    CExpr caseExpr(const sql::CaseExpr& c, Level& lv);
    CExpr cast(const sql::CastExpr& c, Level& lv);
    CExpr name(const sql::NameExpr& e, Level& lv);
    // The places a name is looked for, in the order `name` tries them.
    std::optional<CExpr> blockColumn(const sql::NameExpr& e, Level& lv);
    CExpr columnValue(const sql::NameExpr& e, Level& level, int item, const Column& col, bool outer);
    CExpr rowidValue(const sql::NameExpr& e, Level& level, int item, bool outer);
    void markGrouped(CExpr& c, const Level& level, const sql::Pos& at) const;
    std::optional<CExpr> pseudoColumn(const sql::NameExpr& e, const Level& lv);
    CExpr externalValue(const ExternalName& ext);
    CExpr sequenceValue(const sql::NameExpr& e);
    CExpr call(const sql::CallExpr& e, Level& lv);
    CExpr grouping(const sql::CallExpr& e, const Level& lv) const;
    CExpr connectByPath(const sql::CallExpr& e, const Level& lv) const;
    CExpr aggregate(const sql::CallExpr& e, Level& lv);
    CExpr analytic(const sql::CallExpr& e, Level& lv);
    QString windowFrame(const sql::CallExpr& e, Level& lv);
    CExpr dbmsLob(const sql::CallExpr& e, Level& lv);
    // The arguments of a call as values; their flags merged into `r`.
    std::vector<CExpr> argumentValues(const sql::CallExpr& e, Level& lv, CExpr& r);
    // Built-in functions compiled from a table (compiler_builtins.cpp).
    struct Builtin;
    struct BuiltinCall;
    static const Builtin* builtin(const QString& name);
    CExpr builtinCall(const Builtin& b, const sql::CallExpr& e, Level& lv);
    std::optional<CExpr> storedFunction(const sql::Name& name, const std::vector<sql::CallArg>* args, Level& lv);
    CExpr binary(const sql::BinaryExpr& e, Level& lv);
    CExpr compare(sql::BinaryOp op, CExpr a, CExpr b, const sql::Pos& at);
    CExpr subqueryValue(const sql::Query& q, Level& lv, const sql::Pos& at);
    // Implicit conversions.
    CExpr fromText(const CExpr& e, const sql::Pos& at, const SqlType& type, const char* function,
                   const char* name) const;
    CExpr toNumber(const CExpr& e, const sql::Pos& at) const;
    CExpr toText(const CExpr& e) const;
    CExpr toDate(const CExpr& e, const sql::Pos& at) const;
    CExpr convertTo(const CExpr& e, const SqlType& target, const sql::Pos& at) const;
    CExpr asValue(const CExpr& e, const sql::Pos& at) const;
    static bool isAggregateName(const QString& name);
    // The functions an OVER clause may follow.
    static bool isAnalyticName(const QString& name);
    static bool containsAggregate(const sql::Expr& e);
    static bool containsOuterMark(const sql::Expr& e);
    static bool usesRownum(const sql::Expr& e);
    // Whether a NUMBER value may be an exact decimal, which SQLite holds as text and so
    // neither orders nor compares by size among its numbers: not for NUMBER(p,s) with
    // p <= 15 nor for a literal that a 64-bit integer or a double carries.
    static bool mayBeExactDecimal(const CExpr& e);
    // How many digits an integer value has at most, when it is known to be an integer
    // of at most 18 digits (so that SQLite's own integer arithmetic on it is exact):
    // integer literals, NUMBER(p) columns, arithmetic of those; 0 otherwise.
    static int integerDigits(const CExpr& e);
    // An ORDER BY key that orders numbers of every kind by size.
    QStringList siblingKeys(const sql::SelectQuery& q, Level& lv);
    static QString numberSortKey(const CExpr& e);
    void mergeFlags(CExpr& r, const CExpr& child) const;
    void finishComposite(CExpr& r, const Level& lv) const;
};

}  // namespace sim
