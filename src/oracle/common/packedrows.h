#pragma once
// Rows packed one after another in large blocks. A large result is mostly rows that are
// only read: packed, such a row costs its bytes and a handle instead of a Value per cell.
// A back end can pack rows straight from its own storage (RowPacker), without making a
// Value of every cell first.
#include "oracle/common/value.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace ora {

using Row = std::vector<Value>;

// Builds the packed form of one row, cell by cell.
class RowPacker {
public:
    void begin(int columns);
    void null();
    void integer(qint64 v);
    void real(double v);
    void text(const char* utf8, qsizetype size);  // empty text is NULL
    void text(const QString& s);
    void date(const DateTime& d);
    void bytes(const char* data, qsizetype size);
    void decimal(const QString& numberText);  // an exact number (Value::decimal)
    void decimal(const char* numberText, qsizetype size);
    // Any value but a cursor (which packs as NULL here).
    void value(const Value& v);
    QByteArray data() const { return QByteArray(buf_.get(), qsizetype(size_)); }

private:
    friend class PackedRows;
    void cursor(quint64 index);  // a cursor kept beside the rows by PackedRows
    // Room for n more bytes at the end; the caller fills them (and may give back the
    // unused part with size_ -= k). Packing is on the path of every fetched row, so the
    // buffer is plain memory written in place.
    char* grow(size_t n)
    {
        if (size_ + n > capacity_)
            enlarge(n);
        char* p = buf_.get() + size_;
        size_ += n;
        return p;
    }
    void enlarge(size_t n);
    void tagged(unsigned char tag, quint64 v);
    std::unique_ptr<char[]> buf_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The values of one row packed by a RowPacker.
Row unpackRow(const QByteArray& packed);

// Reads packed cells as they are stored, without making a Value of each (text stays
// UTF-8); a cursor cell reads as null().
class CellVisitor {
public:
    virtual ~CellVisitor() = default;
    virtual void null() = 0;
    virtual void integer(qint64 v) = 0;
    virtual void real(double v) = 0;
    virtual void text(const char* utf8, qsizetype size) = 0;
    virtual void date(const DateTime& d) = 0;
    virtual void bytes(const char* data, qsizetype size) = 0;
    // An exact number's text (Value::decimal); by default the nearest double.
    virtual void decimal(const char* text, qsizetype size) { real(QByteArray(text, size).toDouble()); }
};

// Hands a Value to a RowPacker or a CellVisitor as the call of its kind, as it is packed:
// empty text and an invalid date are NULL, a cursor is NULL.
template <class Out>
void putValue(Out& out, const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Integer: out.integer(v.asInteger()); break;
    case Value::Kind::Real: out.real(v.asReal()); break;
    case Value::Kind::Text: {
        const QByteArray u = v.asText().toUtf8();
        if (u.isEmpty())
            out.null();
        else
            out.text(u.constData(), u.size());
        break;
    }
    case Value::Kind::Date:
        if (v.asDate().isValid())
            out.date(v.asDate());
        else
            out.null();
        break;
    case Value::Kind::Bytes: out.bytes(v.asBytes().constData(), v.asBytes().size()); break;
    case Value::Kind::Decimal: {
        const QByteArray t = v.decimalText().toLatin1();
        out.decimal(t.constData(), t.size());
        break;
    }
    case Value::Kind::Cursor:
    case Value::Kind::Null: out.null(); break;
    }
}

class PackedRows {
public:
    using Handle = quint64;

    Handle add(const Row& row);
    Handle add(const RowPacker& packed);
    Row row(Handle h) const;
    Value cell(Handle h, int column) const;
    // Hands the cells of a row to the visitor, in column order.
    void visit(Handle h, CellVisitor& visitor) const;
    void clear();
    // Forgets every row but keeps the first block for the rows to come (a reader that
    // passes rows on and packs the next ones in the same place).
    void reuse();
    // Takes over the rows of `other` (rows read elsewhere, on another thread): `handles`,
    // handles of `other`, become handles of this store. `other` is left empty.
    void append(PackedRows&& other, std::vector<Handle>& handles);

private:
    // Blocks grow from FirstBlockSize to BlockSize, so that a row or two (a re-read) does
    // not pay for a large block.
    static constexpr size_t FirstBlockSize = 4096;
    static constexpr size_t BlockSize = 1 << 20;
    const unsigned char* at(Handle h) const;
    Handle store(const char* data, size_t size);

    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t used_ = 0;      // bytes used in the last block
    size_t capacity_ = 0;  // bytes of the last block
    std::vector<std::shared_ptr<BackendCursor>> cursors_;
};

}  // namespace ora
