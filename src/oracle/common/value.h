#pragma once
// Values that travel between the access layer and a server back end: one cell of a
// result row, one bind variable, one column of a table.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <variant>

namespace ora {

class BackendCursor;

// The Oracle data types the program meets.
enum class Type {
    Varchar2,
    Char,
    Number,
    Date,
    Long,
    Clob,
    Blob,
    Raw,
    LongRaw,
    Rowid,
    Cursor,  // REF CURSOR (bind variables only)
};

// The Oracle name of a type ("VARCHAR2", "NUMBER", ...).
QString typeName(Type t);

// A calendar date and time to the second, without time zone (Oracle DATE).
// Held as seconds since 0001-01-01 00:00:00 of the proleptic Gregorian calendar.
class DateTime {
public:
    DateTime() = default;
    static DateTime fromSeconds(qint64 s) { DateTime d; d.secs_ = s; return d; }
    // Returns an invalid (isValid() false) value when a field is out of range.
    static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    bool isValid() const { return secs_ >= 0; }
    qint64 seconds() const { return secs_; }
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    void date(int& year, int& month, int& day) const;  // the three at once
    int dayOfWeek() const;  // 1 = Monday ... 7 = Sunday
    int dayOfYear() const;
    // Days as a real number since 0001-01-01 (date arithmetic of the server).
    double days() const { return double(secs_) / 86400.0; }
    static DateTime fromDays(double days);
    // "YYYY-MM-DD HH24:MI:SS": the storage form of the simulated server (sorts as the date does).
    QString isoText() const;
    static DateTime fromIsoText(const QString& text);  // invalid when the text is not that form
    bool operator==(const DateTime& o) const { return secs_ == o.secs_; }
    bool operator<(const DateTime& o) const { return secs_ < o.secs_; }

private:
    qint64 secs_ = -1;
};

// A number that neither a 64-bit integer nor a double carries exactly: more than 15
// significant digits (up to 40), not integral within 64 bits. Held as its text as
// TO_CHAR(n) gives it ("12345678901234567890123", "1234567890.1234567891"), which is
// unique for each number.
struct ExactNumber {
    QString text;
    bool operator==(const ExactNumber& o) const { return text == o.text; }
};

// One value: NULL, a whole or real number, text, a date, bytes, or an open cursor.
// Oracle treats an empty string as NULL; isNull() is true for both. A number is an
// Integer when integral and within 64 bits, a Real when 15 significant digits carry it,
// and a Decimal (exact) otherwise.
class Value {
public:
    enum class Kind { Null, Integer, Real, Text, Date, Bytes, Cursor, Decimal };

    Value() = default;
    static Value integer(qint64 v) { Value r; r.v_ = v; return r; }
    static Value real(double v) { Value r; r.v_ = v; return r; }
    static Value text(const QString& v) { Value r; r.v_ = v; return r; }
    static Value date(const DateTime& v) { Value r; r.v_ = v; return r; }
    static Value bytes(const QByteArray& v) { Value r; r.v_ = v; return r; }
    static Value cursor(std::shared_ptr<BackendCursor> c) { Value r; r.v_ = std::move(c); return r; }
    // An exact number from its canonical text (see ExactNumber); numberValue and
    // parseNumber (number.h) choose the kind, so most code never calls this.
    static Value decimal(const QString& numberText) { Value r; r.v_ = ExactNumber{numberText}; return r; }

    Kind kind() const { return Kind(v_.index()); }
    bool isNull() const;
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Real || kind() == Kind::Decimal; }

    qint64 asInteger() const;   // numbers (real truncated toward zero); 0 otherwise
    double asReal() const;      // numbers (a Decimal to the nearest double); 0 otherwise
    QString decimalText() const;  // a Decimal's text; empty otherwise
    QString asText() const;     // text; empty otherwise
    DateTime asDate() const;    // dates; invalid otherwise
    QByteArray asBytes() const; // bytes; empty otherwise
    std::shared_ptr<BackendCursor> asCursor() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    std::variant<std::monostate, qint64, double, QString, DateTime, QByteArray,
                 std::shared_ptr<BackendCursor>, ExactNumber>
        v_;
};

// What a result column or a table column is.
struct ColumnInfo {
    QString name;             // as Oracle reports it: upper case unless quoted
    Type type = Type::Varchar2;
    int size = 0;             // character length for VARCHAR2 / CHAR, 22 NUMBER, 7 DATE, 18 ROWID
    int precision = 0;        // NUMBER(p,s); 0 when not given
    int scale = 0;
    bool scaleGiven = false;  // NUMBER(p,s) with s written (s may be 0)
    bool nullable = true;
    // Where a result column comes from, when it is a plain column (or the ROWID) of a
    // table of the query; empty otherwise. Editable results write back through these.
    QString baseOwner;
    QString baseTable;
    QString baseColumn;       // "ROWID" for the row identifier
};

}  // namespace ora
