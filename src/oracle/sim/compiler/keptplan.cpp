/*
 * Keeps, per session, up to sixteen compiled statements so that keptPlan can return a plan already
 * compiled. keptPlan finds an entry by the address of the text's data, its offset and its kind. It
 * then compares every input the compilation read with the session's state now. When any of them
 * differs, it compiles through the caller's callback, while an ExternalScope records each name
 * lookup and its answer. A plan the callback allows to be kept replaces the entry for the same
 * statement, takes a free place, or overwrites the place at `next`, in turn.
 */
#include "oracle/sim/compiler/keptplan.h"

#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/storage/damage.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"

namespace sim {

using namespace sql;

namespace {

// One kept compilation: its key (text, offset, kind) and every input the compilation read, all
// checked on a lookup before `plan` is handed out.
struct KeptStatement {
    QString text;  // holds the text's data: the same data is the same text
    int offset = 0;
    StatementKind kind = StatementKind::Update;
    // Held weakly, so a kept entry does not keep an old catalog alive; an expired pointer never
    // equals the current catalog.
    std::weak_ptr<const Catalog> catalog;
    QString schema;
    QString rightsUser;
    bool sysdba = false;
    QHash<QString, ora::Type> bindTypes;
    std::vector<std::pair<QString, ora::Type>> binds;  // as the caller gave them
    // Whether an ExternalScope resolver was active; names are recorded and checked again only
    // then.
    bool resolver = false;
    // Each name the compiler resolved through the resolver, with the answer it got, in the order
    // it asked.
    std::vector<std::pair<Name, std::optional<ExternalName>>> names;
    std::vector<std::pair<qint64, std::pair<bool, bool>>> tables;  // id -> (pending, damaged)
    // Type-erased; the caller casts it back to the plan type it built.
    std::shared_ptr<const void> plan;
};

struct KeptStatements {
    std::vector<KeptStatement> entries;
    size_t next = 0;  // the entry a new one replaces when the list is full
};

// The most entries a session keeps; past that, the place at `next` is overwritten.
constexpr size_t kKept = 16;

bool sameType(const SqlType& a, const SqlType& b)
{
    return a.kind == b.kind && a.isChar == b.isChar && a.length == b.length && a.precision == b.precision
           && a.scale == b.scale && a.scaleGiven == b.scaleGiven;
}

// The binds of a run are those of the kept statement's, in the same order.
bool sameBinds(const std::vector<std::pair<QString, ora::Type>>& kept, const std::vector<ora::Bind>& binds)
{
    if (kept.size() != binds.size())
        return false;
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].second != binds[i].type || kept[i].first != binds[i].name)
            return false;
    return true;
}

bool sameName(const std::optional<ExternalName>& a, const std::optional<ExternalName>& b)
{
    // Two absent names match; a present one never matches an absent one.
    if (!a || !b)
        return !a && !b;
    return a->slot == b->slot && a->bind == b->bind && sameType(a->type, b->type);
}

std::pair<bool, bool> tableState(Session& s, qint64 table)
{
    // The pair stored in KeptStatement::tables and compared with on each lookup.
    return {s.hasPending(table), tableDamage(s.server(), table).has_value()};
}

}  // namespace

std::shared_ptr<const void> keptPlan(Session& s, const std::shared_ptr<const Catalog>& cat, StatementKind kind,
                                     int offset, const QString& text, std::vector<ora::Bind>& binds,
                                     const std::function<KeptCompilation(Compiler&)>& compile)
{
    const ExternalResolver* resolver = ExternalScope::current();
    if (!s.keptDml())
        s.keptDml() = std::make_shared<KeptStatements>();
    auto& list = *std::static_pointer_cast<KeptStatements>(s.keptDml());
    auto find = [&]() -> KeptStatement* {
        for (KeptStatement& k : list.entries)
            if (k.text.constData() == text.constData() && k.text.size() == text.size() && k.offset == offset
                && k.kind == kind)
                return &k;
        return nullptr;
    };
    KeptStatement* entry = find();
    // The binds' types by name only when the binds are not those the statement was kept with.
    std::optional<QHash<QString, ora::Type>> bindTypes;
    // When the binds match the kept ones by name and type, in order, the kept bindTypes are taken
    // as unchanged without building the hash.
    if (!entry || !sameBinds(entry->binds, binds))
        bindTypes = bindTypesOf(binds);
    if (entry && entry->catalog.lock() == cat && entry->schema == s.schema() && entry->rightsUser == s.rightsUser()
        && entry->sysdba == s.isSysdba() && (!bindTypes || entry->bindTypes == *bindTypes)
        && entry->resolver == (resolver != nullptr)) {
        bool same = true;
        for (const auto& [table, state] : entry->tables)
            same = same && tableState(s, table) == state;
        // Each recorded name is asked again, in order. The resolver is non-null here, because
        // names are recorded only when a resolver was active and entry->resolver matched. An empty
        // list leaves `same` true.
        for (size_t i = 0; same && i < entry->names.size(); ++i)
            same = sameName((*resolver)(entry->names[i].first), entry->names[i].second);
        if (same)
            return entry->plan;
    }

    // Compiled now, with the names it asks for written down.
    KeptStatement k;
    std::optional<ExternalScope> recording;
    if (resolver)
        recording.emplace([&k, outer = *resolver](const Name& n) {
            std::optional<ExternalName> x = outer(n);
            k.names.emplace_back(n, x);
            return x;
        });
    // Already built above, unless the kept binds matched.
    if (!bindTypes)
        bindTypes = bindTypesOf(binds);
    std::vector<std::pair<QString, ora::Type>> given;
    given.reserve(binds.size());
    for (const ora::Bind& b : binds)
        given.emplace_back(b.name, b.type);
    Compiler compiler(s, cat, text, *bindTypes);
    KeptCompilation compiled = compile(compiler);
    // Ends the recording before `k` is moved, because the recording lambda holds a reference to
    // `k`.
    recording.reset();
    // A plan that may not be kept is returned without changing the list, and what was recorded is
    // dropped with `k`.
    if (!compiled.keep)
        return compiled.plan;
    k.text = text;
    k.offset = offset;
    k.kind = kind;
    k.catalog = cat;
    k.schema = s.schema();
    k.rightsUser = s.rightsUser();
    k.sysdba = s.isSysdba();
    k.bindTypes = std::move(*bindTypes);
    k.binds = std::move(given);
    k.resolver = resolver != nullptr;
    // Table states are taken after the compilation, from the tables it reports having read.
    for (qint64 t : std::as_const(compiled.tables))
        k.tables.emplace_back(t, tableState(s, t));
    k.plan = compiled.plan;
    // Entries of an older catalog serve no more.
    std::erase_if(list.entries, [&](const KeptStatement& e) { return e.catalog.lock() != cat; });
    // Searches again, because erase_if may have removed or moved the entry found earlier, which
    // leaves that pointer stale.
    if ((entry = find())) {
        *entry = std::move(k);
    } else if (list.entries.size() < kKept) {
        list.entries.push_back(std::move(k));
    } else {
        // Reached only with a full list. For example, with 16 entries and `next` at 16, the wrap
        // makes it 0, so place 0 is replaced and `next` becomes 1.
        list.next %= list.entries.size();
        list.entries[list.next++] = std::move(k);
    }
    return compiled.plan;
}

}  // namespace sim
