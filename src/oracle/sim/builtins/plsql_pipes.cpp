// DBMS_PIPE: named pipes that all sessions of a server share. A pipe holds messages up to
// its size in bytes, outside any transaction. A session packs items into its send buffer
// and sends them as one message; a receive takes the oldest message into the session's
// receive buffer, from which the items are unpacked in order.
//
// Pipes made by CREATE_PIPE are explicit and stay until REMOVE_PIPE; a send to a pipe
// that does not exist makes an implicit public pipe, which goes away when it is empty
// again. A private pipe is reached only by its owner's sessions and by SYSDBA (others get
// ORA-23322). Waits (a receive on an empty pipe, a send to a full one) hold no lock of
// the server, end after their timeout, and a break ends them with ORA-01013.
#include "oracle/common/errors.h"
#include "oracle/sim/builtins/plsql_builtin.h"
#include "oracle/sim/session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sim::pl::builtin {

namespace {

// The item types NEXT_ITEM_TYPE tells.
enum ItemType { NoItem = 0, NumberItem = 6, TextItem = 9, RowidItem = 11, DateItem = 12, RawItem = 23 };

constexpr qint64 kMaxWait = 86400000;   // DBMS_PIPE.MAXWAIT: 1000 days
constexpr qint64 kDefaultSize = 8192;
constexpr qint64 kBufferSize = 4096;    // a session's send buffer

struct Item {
    int type = TextItem;
    ora::Value value;
    qint64 bytes = 0;
};

struct Message {
    std::vector<Item> items;
    qint64 bytes = 0;
};

struct Pipe {
    bool isPrivate = false;
    bool implicit = false;
    int ownerId = 0;
    qint64 size = kDefaultSize;
    std::deque<Message> messages;
    qint64 bytes = 0;
};

}  // namespace

struct PipeRegistry {
    std::mutex m;
    std::condition_variable cv;
    std::map<QString, Pipe> pipes;
};

struct PipeBuffers {
    Message send;
    Message received;
    size_t next = 0;  // the next item of `received` to unpack
};

namespace {

std::shared_ptr<PipeRegistry> registry(Server& server)
{
    ServerState& st = serverState(server);
    std::lock_guard<std::mutex> g(st.m);
    if (!st.pipes)
        st.pipes = std::make_shared<PipeRegistry>();
    return st.pipes;
}

PipeBuffers& buffers(Session& s)
{
    return sessionPart(s, &SessionState::pipeBuffers);
}

QString pipeName(Interpreter& in, const Datum& d)
{
    const QString name = textArg(in, d).toUpper();
    if (name.isEmpty())
        ora::raiseError(23321);
    return name;
}

// ORA-23322 when the session may not use the pipe.
void checkAccess(Session& s, const Pipe& p)
{
    if (p.isPrivate && p.ownerId != s.userId() && !s.isSysdba())
        ora::raiseError(23322);
}

// The pipe without messages: an implicit one goes away.
void dropIfUnused(PipeRegistry& r, const QString& name)
{
    const auto it = r.pipes.find(name);
    if (it != r.pipes.end() && it->second.implicit && it->second.messages.empty())
        r.pipes.erase(it);
}

double waitSeconds(Interpreter& in, const Datum& d)
{
    return double(std::clamp<qint64>(integerArg(in, d).value_or(kMaxWait), 0, kMaxWait));
}

void pack(Interpreter& in, const Datum& d, int forced = 0)
{
    if (d.k != Datum::K::Scalar)
        ora::raiseError(6550, {QStringLiteral("1"), QStringLiteral("1"),
                               QStringLiteral("PLS-00306: wrong number or types of arguments in call to 'PACK_MESSAGE'")});
    Item item;
    item.value = d.v;
    switch (d.v.kind()) {
    case ora::Value::Kind::Integer:
    case ora::Value::Kind::Real:
    case ora::Value::Kind::Decimal:
        item.type = NumberItem;
        item.bytes = 22;
        break;
    case ora::Value::Kind::Date:
        item.type = DateItem;
        item.bytes = 7;
        break;
    case ora::Value::Kind::Bytes:
        item.type = RawItem;
        item.bytes = d.v.asBytes().size();
        break;
    default:
        item.type = TextItem;
        item.bytes = d.v.asText().toUtf8().size();
    }
    if (forced)
        item.type = forced;
    item.bytes += 3;  // type and length
    PipeBuffers& b = buffers(in.session);
    if (b.send.bytes + item.bytes > kBufferSize)
        ora::raiseError(6558);
    b.send.bytes += item.bytes;
    b.send.items.push_back(std::move(item));
}

const char* typeName(int type)
{
    switch (type) {
    case NumberItem:
        return "NUMBER";
    case DateItem:
        return "DATE";
    case RawItem:
        return "RAW";
    case RowidItem:
        return "ROWID";
    default:
        return "VARCHAR2";
    }
}

// The next item of the received message; `wanted` 0 takes any type.
ora::Value unpack(Interpreter& in, int wanted)
{
    PipeBuffers& b = buffers(in.session);
    if (b.next >= b.received.items.size())
        ora::raiseError(6556);
    const Item& item = b.received.items[b.next];
    if (wanted && item.type != wanted)
        ora::raiseError(6559, {QLatin1String(typeName(wanted)), QLatin1String(typeName(item.type))});
    ++b.next;
    return item.value;
}

// CREATE_PIPE: an explicit pipe; an implicit one of the name becomes explicit (and private
// only if it was: ORA-23322 otherwise).
Datum createPipe(Interpreter& in, std::vector<Datum>& a)
{
    const QString name = pipeName(in, a[0]);
    const qint64 size = std::max<qint64>(integerArg(in, a[1]).value_or(kDefaultSize), 0);
    const bool isPrivate = a[2].truth().value_or(true);
    auto keep = registry(in.session.server());
    PipeRegistry& r = *keep;
    std::lock_guard<std::mutex> g(r.m);
    auto it = r.pipes.find(name);
    if (it == r.pipes.end()) {
        Pipe p;
        p.isPrivate = isPrivate;
        p.ownerId = in.session.userId();
        p.size = size;
        r.pipes.emplace(name, std::move(p));
        return number(0);
    }
    Pipe& p = it->second;
    checkAccess(in.session, p);
    if (isPrivate && !p.isPrivate)
        ora::raiseError(23322);
    p.implicit = false;
    p.size = std::max(p.size, size);
    return number(0);
}

// f with the named pipe, under the registry's lock and after the access check; nothing
// when there is no such pipe. The waiters are woken after it.
void changePipe(Interpreter& in, const Datum& nameArg, const std::function<void(PipeRegistry&, const QString&)>& f)
{
    const QString name = pipeName(in, nameArg);
    auto keep = registry(in.session.server());
    PipeRegistry& r = *keep;
    std::lock_guard<std::mutex> g(r.m);
    const auto it = r.pipes.find(name);
    if (it == r.pipes.end())
        return;
    checkAccess(in.session, it->second);
    f(r, name);
    r.cv.notify_all();
}

// REMOVE_PIPE: the pipe and its messages; none is no error.
Datum removePipe(Interpreter& in, std::vector<Datum>& a)
{
    changePipe(in, a[0], [](PipeRegistry& r, const QString& name) { r.pipes.erase(name); });
    return number(0);
}

// PURGE: the messages of the pipe; an implicit pipe goes with them.
Datum purge(Interpreter& in, std::vector<Datum>& a)
{
    changePipe(in, a[0], [](PipeRegistry& r, const QString& name) {
        Pipe& p = r.pipes.at(name);
        p.messages.clear();
        p.bytes = 0;
        dropIfUnused(r, name);
    });
    return Datum();
}

// RESET_BUFFER: the session's send and receive buffers emptied.
Datum resetBuffer(Interpreter& in, std::vector<Datum>&)
{
    PipeBuffers& b = buffers(in.session);
    b.send = Message();
    b.received = Message();
    b.next = 0;
    return Datum();
}

// NEXT_ITEM_TYPE: the type of the next item to unpack, 0 when none is left.
Datum nextItemType(Interpreter& in, std::vector<Datum>&)
{
    PipeBuffers& b = buffers(in.session);
    return number(b.next < b.received.items.size() ? b.received.items[b.next].type : NoItem);
}

// SEND_MESSAGE: the send buffer as one message; 0 sent, 1 timed out (the pipe stayed too full).
Datum sendMessage(Interpreter& in, std::vector<Datum>& a)
{
    const QString name = pipeName(in, a[0]);
    const double timeout = waitSeconds(in, a[1]);
    const qint64 size = std::max<qint64>(integerArg(in, a[2]).value_or(kDefaultSize), 0);
    PipeBuffers& b = buffers(in.session);
    const qint64 bytes = b.send.bytes;
    auto keep = registry(in.session.server());
    PipeRegistry& r = *keep;
    std::unique_lock<std::mutex> lock(r.m);
    auto pipe = [&]() -> Pipe& {
        auto it = r.pipes.find(name);
        if (it == r.pipes.end()) {
            Pipe p;
            p.implicit = true;
            p.ownerId = in.session.userId();
            p.size = size;
            it = r.pipes.emplace(name, std::move(p)).first;
        }
        checkAccess(in.session, it->second);
        it->second.size = std::max(it->second.size, size);
        return it->second;
    };
    pipe();
    const bool fits = waitFor(in.session, r.cv, lock, timeout, [&] {
        const Pipe& p = pipe();
        return p.bytes + bytes <= p.size;
    });
    if (!fits) {
        dropIfUnused(r, name);
        return number(1);
    }
    Pipe& p = pipe();
    p.bytes += bytes;
    p.messages.push_back(std::move(b.send));
    b.send = Message();
    // The waiters wake after the lock is free, not to wait for it at once.
    lock.unlock();
    r.cv.notify_all();
    return number(0);
}

// RECEIVE_MESSAGE: the oldest message into the receive buffer; 0 received, 1 timed out.
Datum receiveMessage(Interpreter& in, std::vector<Datum>& a)
{
    const QString name = pipeName(in, a[0]);
    const double timeout = waitSeconds(in, a[1]);
    auto keep = registry(in.session.server());
    PipeRegistry& r = *keep;
    std::unique_lock<std::mutex> lock(r.m);
    const bool got = waitFor(in.session, r.cv, lock, timeout, [&] {
        const auto it = r.pipes.find(name);
        if (it == r.pipes.end())
            return false;
        checkAccess(in.session, it->second);
        return !it->second.messages.empty();
    });
    if (!got)
        return number(1);
    Pipe& p = r.pipes.find(name)->second;
    PipeBuffers& b = buffers(in.session);
    b.received = std::move(p.messages.front());
    b.next = 0;
    p.messages.pop_front();
    p.bytes -= b.received.bytes;
    dropIfUnused(r, name);
    lock.unlock();
    r.cv.notify_all();
    return number(0);
}

// UNIQUE_SESSION_NAME: a name of this session unique on the server.
Datum uniqueSessionName(Interpreter& in, std::vector<Datum>&)
{
    return text(QStringLiteral("ORA$PIPE$%1%2")
                    .arg(in.session.sid(), 6, 16, QLatin1Char('0'))
                    .arg(quintptr(&in.session.server()) & 0xffff, 4, 16, QLatin1Char('0'))
                    .toUpper());
}

}  // namespace

Members dbmsPipe()
{
    Members m;
    const char* P = "DBMS_PIPE";
    const TypeRef I = integerType();
    constant(m, P, "MAXWAIT", ora::Value::integer(kMaxWait));

    add(m, P, "CREATE_PIPE",
        {in("PIPENAME", Type::varchar2()), inDefault("MAXPIPESIZE", I, ora::Value::integer(kDefaultSize)),
         inDefault("PRIVATE", Type::boolean(), ora::Value::integer(1))},
        I, createPipe);
    add(m, P, "REMOVE_PIPE", {in("PIPENAME", Type::varchar2())}, I, removePipe);
    add(m, P, "PURGE", {in("PIPENAME", Type::varchar2())}, nullptr, purge);
    add(m, P, "RESET_BUFFER", {}, nullptr, resetBuffer);

    // PACK_MESSAGE takes an item of any type; the OUT variable of UNPACK_MESSAGE takes the
    // item as PL/SQL assigns a value of the item's type. The _RAW and _ROWID forms carry
    // and want items of their type.
    const struct {
        const char* pack;
        const char* unpack;
        int type;
        Type::Kind kind;
    } forms[] = {{"PACK_MESSAGE", "UNPACK_MESSAGE", 0, Type::Kind::Varchar2},
                 {"PACK_MESSAGE_RAW", "UNPACK_MESSAGE_RAW", RawItem, Type::Kind::Raw},
                 {"PACK_MESSAGE_ROWID", "UNPACK_MESSAGE_ROWID", RowidItem, Type::Kind::Rowid}};
    for (const auto& f : forms) {
        const int type = f.type;
        add(m, P, f.pack, {in("ITEM", Type::of(f.kind))}, nullptr, [type](Interpreter& in, std::vector<Datum>& a) {
            pack(in, a[0], type);
            return Datum();
        });
        add(m, P, f.unpack, {out("ITEM", Type::of(f.kind))}, nullptr, [type](Interpreter& in, std::vector<Datum>& a) {
            a[0] = Datum::scalar(unpack(in, type));
            return Datum();
        });
    }

    add(m, P, "NEXT_ITEM_TYPE", {}, I, nextItemType);
    add(m, P, "SEND_MESSAGE",
        {in("PIPENAME", Type::varchar2()), inDefault("TIMEOUT", I, ora::Value::integer(kMaxWait)),
         inDefault("MAXPIPESIZE", I, ora::Value::integer(kDefaultSize))},
        I, sendMessage);
    add(m, P, "RECEIVE_MESSAGE",
        {in("PIPENAME", Type::varchar2()), inDefault("TIMEOUT", I, ora::Value::integer(kMaxWait))}, I,
        receiveMessage);
    add(m, P, "UNIQUE_SESSION_NAME", {}, Type::varchar2(), uniqueSessionName);
    return m;
}

QByteArray pipesJson(Server& server)
{
    auto keep = registry(server);
    PipeRegistry& r = *keep;
    QJsonArray rows;
    std::lock_guard<std::mutex> g(r.m);
    for (const auto& [name, p] : r.pipes) {
        QJsonObject o;
        o.insert(QStringLiteral("owner"), p.isPrivate ? QJsonValue(p.ownerId) : QJsonValue());
        o.insert(QStringLiteral("name"), name);
        o.insert(QStringLiteral("type"), p.isPrivate ? QStringLiteral("PRIVATE") : QStringLiteral("PUBLIC"));
        o.insert(QStringLiteral("size"), double(p.size));
        rows.append(o);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

}  // namespace sim::pl::builtin
