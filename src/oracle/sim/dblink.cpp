// Database links: `object@link` reaches the database the link names, as the link's
// user, on a session the local session keeps for the link. A statement whose tables
// all lie behind one link runs there as a whole; a query that also reads local tables
// reads the remote ones into temporary tables first.
#include "oracle/sim/dblink.h"

#include "oracle/common/errors.h"
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/simbackend.h"

#include <algorithm>

namespace sim {

using namespace sql;

namespace {

struct Collector {
    std::vector<const Name*> names;
    std::vector<const NameExpr*> columns;  // names in expressions (PL/SQL names among them)

    void query(const Query& q)
    {
        for (const WithItem& w : q.with)
            query(*w.query);
        if (const auto* s = q.as<SelectQuery>()) {
            for (const SelectItem& i : s->items)
                expr(i.expr.get());
            for (const TableRefPtr& r : s->from)
                table(*r);
            expr(s->where.get());
            expr(s->startWith.get());
            expr(s->connectBy.get());
            for (const ExprPtr& g : s->groupBy)
                expr(g.get());
            expr(s->having.get());
        } else if (const auto* c = q.as<CompoundQuery>()) {
            query(*c->left);
            query(*c->right);
        }
        for (const OrderItem& o : q.orderBy)
            expr(o.expr.get());
    }

    void table(const TableRef& r)
    {
        if (const auto* t = r.as<TableName>())
            names.push_back(&t->name);
        else if (const auto* s = r.as<SubqueryTable>())
            query(*s->query);
        else if (const auto* j = r.as<JoinTable>()) {
            table(*j->left);
            table(*j->right);
            expr(j->on.get());
        }
    }

    void expr(const Expr* e)
    {
        if (!e)
            return;
        if (const auto* n = e->as<NameExpr>())
            columns.push_back(n);
        if (const auto* s = e->as<SubqueryExpr>())
            query(*s->query);
        else if (const auto* in = e->as<InExpr>(); in && in->subquery)
            query(*in->subquery);
        else if (const auto* x = e->as<ExistsExpr>())
            query(*x->subquery);
        else if (const auto* qe = e->as<QuantifiedExpr>(); qe && qe->subquery)
            query(*qe->subquery);
        forEachChild(*e, [this](const Expr& c) { expr(&c); });
    }

    void statement(const Statement& st)
    {
        switch (st.kind) {
        case StatementKind::Select:
            query(*static_cast<const SelectStatement&>(st).query);
            break;
        case StatementKind::Insert: {
            const auto& i = static_cast<const InsertStatement&>(st);
            table(*i.target);
            for (const ExprPtr& v : i.values)
                expr(v.get());
            if (i.query)
                query(*i.query);
            break;
        }
        case StatementKind::Update: {
            const auto& u = static_cast<const UpdateStatement&>(st);
            table(*u.target);
            for (const SetClause& c : u.set)
                expr(c.value.get());
            expr(u.where.get());
            break;
        }
        case StatementKind::Delete: {
            const auto& d = static_cast<const DeleteStatement&>(st);
            table(*d.target);
            expr(d.where.get());
            break;
        }
        case StatementKind::LockTable:
            for (const Name& n : static_cast<const LockTableStatement&>(st).tables)
                names.push_back(&n);
            break;
        default:
            break;
        }
    }
};

}  // namespace

ora::BackendSession& Session::remote(const QString& link)
{
    const QString name = link.toUpper();
    if (auto it = remotes_.find(name); it != remotes_.end())
        return *it->second;
    std::shared_ptr<const Catalog> cat = server_->catalog();
    auto find = [&](const QString& owner) -> const DbLinkMeta* {
        if (const DbLinkMeta* l = cat->dbLink(owner, name))
            return l;
        // A link name may carry a domain that the statement leaves out.
        for (const QString& candidate : {name + QStringLiteral(".WORLD")})
            if (const DbLinkMeta* l = cat->dbLink(owner, candidate))
                return l;
        return nullptr;
    };
    const DbLinkMeta* l = find(userName_);
    if (!l)
        l = find(QStringLiteral("PUBLIC"));
    if (!l)
        ora::raiseError(2019);
    ora::LogonInfo logon;
    logon.user = l->user.isEmpty() ? userName_ : l->user;
    logon.password = l->password;
    logon.database = l->host.trimmed();
    std::unique_ptr<ora::BackendSession> s = sim::backend().connect(logon);
    if (auto* linked = dynamic_cast<Session*>(s.get()))
        linked->linkSession_ = true;
    ora::BackendSession& ref = *s;
    std::lock_guard<std::mutex> g(remotesLock_);
    remotes_.emplace(name, std::move(s));
    return ref;
}

namespace {
// A name behind a link is written with "@": the statements of a text without one name
// none (a look for one character, where the walk of a statement's names costs more).
bool mayNameLink(const QString& text) { return text.contains(QLatin1Char('@')); }
}  // namespace

bool namesLink(const Statement& st, const QString& text)
{
    if (!mayNameLink(text))
        return false;
    Collector c;
    c.statement(st);
    return std::any_of(c.names.begin(), c.names.end(), [](const Name* n) { return !n->dbLink.isEmpty(); });
}

std::optional<ora::ExecResult> forwardToLink(Session& s, const Statement& st, const QString& text,
                                             std::vector<ora::Bind>& binds)
{
    if (!mayNameLink(text))
        return std::nullopt;
    Collector c;
    c.statement(st);
    if (c.names.empty())
        return std::nullopt;
    const QString link = c.names.front()->dbLink.toUpper();
    if (link.isEmpty())
        return std::nullopt;
    for (const Name* n : c.names)
        if (n->dbLink.toUpper() != link)
            return std::nullopt;
    // A statement of a PL/SQL unit is a part of the unit's text: a query reads the remote
    // tables into temporary tables like any query; DML goes with the unit's names as bind
    // variables, whose values the binds carry.
    const bool whole = QStringView(text).left(st.pos.offset).trimmed().isEmpty()
                       && QStringView(text).mid(std::min<qsizetype>(st.end, text.size())).trimmed().isEmpty();
    // The statement without its "@link" parts, as the remote database reads it.
    std::vector<std::tuple<int, int, QString>> cuts;
    // A query of a PL/SQL unit (a cursor, SELECT INTO) goes as a query of the remote
    // database: its rows come from there as they are fetched, and FOR UPDATE locks them
    // there. The INTO list between its select list and FROM stays here.
    if (!whole && st.kind == StatementKind::Select) {
        const Query& q = *static_cast<const SelectStatement&>(st).query;
        if (q.kind != QueryKind::Select)
            return std::nullopt;
        const auto& s = static_cast<const SelectQuery&>(q);
        if (s.items.empty() || s.from.empty())
            return std::nullopt;
        const SelectItem& last = s.items.back();
        const int itemsEnd = std::max({last.end, last.expr ? last.expr->end : 0, last.alias ? last.alias->end : 0});
        const int fromAt = s.from.front()->pos.offset;
        if (itemsEnd <= 0 || fromAt <= itemsEnd)
            return std::nullopt;
        if (QStringView(text).mid(itemsEnd, fromAt - itemsEnd).trimmed().compare(u"FROM", Qt::CaseInsensitive) != 0)
            cuts.push_back({itemsEnd, fromAt, QStringLiteral(" FROM ")});
    }
    for (const Name* n : c.names) {
        const int at = text.lastIndexOf(QLatin1Char('@'), n->dbLinkPos.offset);
        if (at >= 0)
            cuts.push_back({at, n->end, QString()});
    }
    if (!whole) {
        const ExternalResolver* resolver = ExternalScope::current();
        for (const NameExpr* n : c.columns)
            if (resolver && *resolver)
                if (const std::optional<ExternalName> x = (*resolver)(n->name)) {
                    if (x->bind.isEmpty())
                        return std::nullopt;  // a trigger's row: no bind variable to send
                    cuts.push_back({n->pos.offset, n->end, QStringLiteral(":\"%1\"").arg(x->bind)});
                }
    }
    std::sort(cuts.begin(), cuts.end());
    QString remoteText = text;
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
        remoteText.replace(std::get<0>(*it), std::get<1>(*it) - std::get<0>(*it), std::get<2>(*it));
    if (!whole)
        remoteText = remoteText.mid(st.pos.offset, st.end - st.pos.offset - (text.size() - remoteText.size()));
    ora::BackendSession& remote = s.remote(link);
    ora::ExecResult r = remote.execute(remoteText, binds);
    if (st.kind != StatementKind::Select)
        s.markTransaction();
    if (r.cursor)
        for (const ora::ColumnInfo& c : r.cursor->columns())
            if (isLob(c.type)) {
                r.cursor->close();
                ora::raiseError(22992);
            }
    return r;
}

bool isLob(ora::Type t) { return t == ora::Type::Clob || t == ora::Type::Blob; }

void fillRemoteTables(Session& s, Connection& conn, const std::vector<RemoteSource>& sources)
{
    for (const RemoteSource& src : sources) {
        QStringList cols;
        QStringList marks;
        for (size_t i = 0; i < src.columns.size(); ++i) {
            cols << sqlIdent(src.columns[i].name);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        conn.db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1; CREATE TEMP TABLE %1(%2)")
                         .arg(sqlIdent(src.tempName), cols.join(QLatin1Char(','))));
        std::vector<ora::Bind> none;
        ora::ExecResult r = s.remote(src.link).execute(src.remoteSql, none);
        SqliteStmt ins = conn.db.prepare(QStringLiteral("INSERT INTO temp.%1 VALUES (%2)")
                                             .arg(sqlIdent(src.tempName), marks.join(QLatin1Char(','))));
        std::vector<ora::Row> rows;
        bool more = r.cursor != nullptr;
        while (more) {
            rows.clear();
            more = r.cursor->fetch(1000, rows);
            for (const ora::Row& row : rows) {
                ins.reset();
                for (size_t i = 0; i < row.size(); ++i)
                    bindValue(ins, int(i), row[i]);
                ins.run();
            }
        }
    }
}

}  // namespace sim
