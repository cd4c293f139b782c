#include "oracle/common/packedrows.h"

#include <algorithm>
#include <cstring>

namespace ora {

namespace {

// Cell tags.
enum : unsigned char { Null, Integer, Real, Text, Date, Bytes, Cursor, Decimal };

// Writes v in 7-bit groups, low first; returns the bytes written (at most 10).
int encodeVarint(char* out, quint64 v)
{
    int n = 0;
    while (v >= 0x80) {
        out[n++] = char(v | 0x80);
        v >>= 7;
    }
    out[n++] = char(v);
    return n;
}

quint64 getVarint(const unsigned char*& p)
{
    quint64 v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= quint64(*p++ & 0x7f) << shift;
        shift += 7;
    }
    v |= quint64(*p++) << shift;
    return v;
}

quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

// Reads one cell and moves p past it.
Value readCell(const unsigned char*& p, const std::vector<std::shared_ptr<BackendCursor>>& cursors)
{
    switch (*p++) {
    case Integer: return Value::integer(unzigzag(getVarint(p)));
    case Real: {
        double d;
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return Value::real(d);
    }
    case Text: {
        const quint64 n = getVarint(p);
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
        p += n;
        return Value::text(s);
    }
    case Date: return Value::date(DateTime::fromSeconds(qint64(getVarint(p))));
    case Bytes: {
        const quint64 n = getVarint(p);
        QByteArray b(reinterpret_cast<const char*>(p), qsizetype(n));
        p += n;
        return Value::bytes(b);
    }
    case Cursor: return Value::cursor(cursors[size_t(getVarint(p))]);
    case Decimal: {
        const quint64 n = getVarint(p);
        const QString s = QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(n));
        p += n;
        return Value::decimal(s);
    }
    default: return Value();
    }
}

void skipCell(const unsigned char*& p)
{
    switch (*p++) {
    case Integer:
    case Date:
    case Cursor: getVarint(p); break;
    case Real: p += sizeof(double); break;
    case Text:
    case Bytes:
    case Decimal: p += getVarint(p); break;
    default: break;
    }
}

}  // namespace

void RowPacker::enlarge(size_t n)
{
    const size_t capacity = std::max<size_t>({64, capacity_ * 2, size_ + n});
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_)
        std::memcpy(bigger.get(), buf_.get(), size_);
    buf_ = std::move(bigger);
    capacity_ = capacity;
}

// A cell's tag and its number.
void RowPacker::tagged(unsigned char tag, quint64 v)
{
    char* p = grow(11);
    p[0] = char(tag);
    size_ -= 10 - size_t(encodeVarint(p + 1, v));
}

void RowPacker::begin(int columns)
{
    size_ = 0;  // keeps the buffer for the next row
    char* p = grow(10);
    size_ -= 10 - size_t(encodeVarint(p, quint64(columns)));
}

void RowPacker::null() { *grow(1) = char(Null); }

void RowPacker::integer(qint64 v) { tagged(Integer, zigzag(v)); }

void RowPacker::real(double v)
{
    char* p = grow(1 + sizeof v);
    p[0] = char(Real);
    std::memcpy(p + 1, &v, sizeof v);
}

void RowPacker::text(const char* utf8, qsizetype size)
{
    if (size <= 0) {
        null();
        return;
    }
    tagged(Text, quint64(size));
    std::memcpy(grow(size_t(size)), utf8, size_t(size));
}

void RowPacker::text(const QString& s)
{
    const QByteArray u = s.toUtf8();
    text(u.constData(), u.size());
}

void RowPacker::date(const DateTime& d)
{
    if (!d.isValid()) {
        null();
        return;
    }
    tagged(Date, quint64(d.seconds()));
}

void RowPacker::bytes(const char* data, qsizetype size)
{
    tagged(Bytes, quint64(size));
    if (size > 0)
        std::memcpy(grow(size_t(size)), data, size_t(size));
}

void RowPacker::decimal(const QString& numberText)
{
    const QByteArray t = numberText.toLatin1();
    decimal(t.constData(), t.size());
}

void RowPacker::decimal(const char* numberText, qsizetype size)
{
    tagged(Decimal, quint64(size));
    if (size > 0)
        std::memcpy(grow(size_t(size)), numberText, size_t(size));
}

void RowPacker::cursor(quint64 index)
{
    tagged(Cursor, index);
}

void RowPacker::value(const Value& v) { putValue(*this, v); }

Row unpackRow(const QByteArray& packed)
{
    if (packed.isEmpty())
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(packed.constData());
    const quint64 n = getVarint(p);
    static const std::vector<std::shared_ptr<BackendCursor>> noCursors;
    Row r;
    r.reserve(n);
    for (quint64 i = 0; i < n; ++i)
        r.push_back(readCell(p, noCursors));
    return r;
}

PackedRows::Handle PackedRows::add(const Row& row)
{
    RowPacker p;
    p.begin(int(row.size()));
    for (const Value& v : row) {
        if (v.kind() == Value::Kind::Cursor) {
            p.cursor(cursors_.size());
            cursors_.push_back(v.asCursor());
        } else {
            p.value(v);
        }
    }
    return add(p);
}

PackedRows::Handle PackedRows::add(const RowPacker& packed)
{
    return store(packed.buf_.get(), packed.size_);
}

PackedRows::Handle PackedRows::store(const char* data, size_t size)
{
    if (blocks_.empty() || used_ + size > capacity_) {
        // A row larger than a block gets a block of its own.
        const size_t next = blocks_.empty() ? FirstBlockSize : std::min(BlockSize, capacity_ * 2);
        capacity_ = std::max(next, size);
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(capacity_));
        used_ = 0;
    }
    const Handle h = (quint64(blocks_.size() - 1) << 40) | quint64(used_);
    unsigned char* dst = blocks_.back().get() + used_;
    used_ += size;
    std::memcpy(dst, data, size);
    return h;
}

const unsigned char* PackedRows::at(Handle h) const
{
    return blocks_[size_t(h >> 40)].get() + (h & ((quint64(1) << 40) - 1));
}

Row PackedRows::row(Handle h) const
{
    const unsigned char* p = at(h);
    const quint64 n = getVarint(p);
    Row r;
    r.reserve(n);
    for (quint64 i = 0; i < n; ++i)
        r.push_back(readCell(p, cursors_));
    return r;
}

Value PackedRows::cell(Handle h, int column) const
{
    const unsigned char* p = at(h);
    const quint64 n = getVarint(p);
    if (column < 0 || quint64(column) >= n)
        return Value();
    for (int i = 0; i < column; ++i)
        skipCell(p);
    return readCell(p, cursors_);
}

void PackedRows::visit(Handle h, CellVisitor& v) const
{
    const unsigned char* p = at(h);
    const quint64 n = getVarint(p);
    for (quint64 i = 0; i < n; ++i) {
        switch (*p++) {
        case Integer: v.integer(unzigzag(getVarint(p))); break;
        case Real: {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            v.real(d);
            break;
        }
        case Text:
        case Bytes: {
            const bool text = p[-1] == Text;
            const quint64 size = getVarint(p);
            if (text)
                v.text(reinterpret_cast<const char*>(p), qsizetype(size));
            else
                v.bytes(reinterpret_cast<const char*>(p), qsizetype(size));
            p += size;
            break;
        }
        case Date: v.date(DateTime::fromSeconds(qint64(getVarint(p)))); break;
        case Decimal: {
            const quint64 size = getVarint(p);
            v.decimal(reinterpret_cast<const char*>(p), qsizetype(size));
            p += size;
            break;
        }
        case Cursor:
            getVarint(p);
            v.null();
            break;
        default: v.null(); break;
        }
    }
}

void PackedRows::reuse()
{
    // The last block is the largest: it is kept.
    if (blocks_.size() > 1) {
        std::swap(blocks_.front(), blocks_.back());
        blocks_.resize(1);
    }
    cursors_.clear();
    used_ = 0;
}

void PackedRows::append(PackedRows&& other, std::vector<Handle>& handles)
{
    if (!other.cursors_.empty()) {
        // Cursor cells count in the store's own list of cursors: such rows are packed
        // again here.
        for (Handle& h : handles)
            h = add(other.row(h));
        other.clear();
        return;
    }
    if (other.blocks_.empty())
        return;
    // The blocks move as they are; a handle names its block by number.
    const quint64 shift = quint64(blocks_.size()) << 40;
    for (Handle& h : handles)
        h += shift;
    for (auto& block : other.blocks_)
        blocks_.push_back(std::move(block));
    used_ = other.used_;
    capacity_ = other.capacity_;
    other.clear();
}

void PackedRows::clear()
{
    blocks_.clear();
    cursors_.clear();
    used_ = 0;
    capacity_ = 0;
}

}  // namespace ora
