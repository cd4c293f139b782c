#pragma once
// What the key-value replacement generator (genReplProc.h) computes without widgets: the
// tests a dictionary column passes to be listed, the owner list the queries take, the
// exclusion and inclusion lists of a table and their .rpl file, the current list after a
// search, a deletion or an insertion, and the PL/SQL block that replaces one key value.
//
// Owners are matched as whole names of the list: the list is bound as ",A,B," and a
// column's owner must occur in it as ",OWNER,". Entries with an empty owner, table or
// column are never listed, saved or written into the block. The lists grow as needed.
#include <QString>
#include <QStringList>
#include <vector>

namespace genrepl {

// A column: owner, table and column name.
struct ColumnRef {
    QString owner;
    QString table;
    QString column;
    bool operator==(const ColumnRef&) const = default;
    bool complete() const { return !owner.isEmpty() && !table.isEmpty() && !column.isEmpty(); }
    // "OWNER TABLE COLUMN" (the check list's item, a .rpl line without its sign).
    QString text() const;
};

// The primary key of the table: its constraint, column, data type and precision (or
// length when it has no precision), as text.
struct KeyInfo {
    QString pk;
    QString column;
    QString type;
    QString length;
    bool operator==(const KeyInfo&) const = default;
};
// The key of a table without a primary key; no column matches it.
KeyInfo placeholderKey();

// The owners bound to :lastniki: the owner, then the further owners of the comma list
// (blanks around each removed, empty ones left out), as ",OWNER,A,B,".
QString ownerListValue(const QString& owner, const QString& owners);

// A column the dictionary returned, with its data type and precision-or-length text.
struct Candidate {
    ColumnRef ref;
    QString dataType;
    QString length;
};

// The types a column may have: "CHAR,VARCHAR2" for a CHAR or VARCHAR2 key, else the
// key's type.
QString acceptedTypes(const QString& keyType);
// A column may hold the key: it is not of the base table itself, its type occurs within
// the accepted types, its precision-or-length equals the key's and it is complete.
bool qualifies(const Candidate& c, const ColumnRef& base, const KeyInfo& key);

// The exclusions, the inclusions and the current list of one table. An entry deleted
// from the current list keeps its place with an empty owner.
struct Lists {
    std::vector<ColumnRef> minus;  // aIzbMinus: never offered
    std::vector<ColumnRef> plus;   // aIzbPlus: always offered
    std::vector<ColumnRef> all;    // aIzbvse: the current list
    // The entries of the current list shown in the grid (those with an owner), in order.
    std::vector<ColumnRef> shown() const;
    // The search: the candidates that qualify and are not excluded, in order, then the
    // inclusions not yet listed.
    void search(const std::vector<Candidate>& found, const ColumnRef& base, const KeyInfo& key);
    // The similar columns offered: the candidates that qualify and are neither excluded,
    // included nor listed, as "OWNER TABLE COLUMN".
    QStringList similar(const std::vector<Candidate>& found, const ColumnRef& base, const KeyInfo& key) const;
    // Delete on the grid's row (of shown()): the entry becomes an exclusion and leaves the
    // current list and the inclusions.
    void remove(int shownRow);
    // Save Insert / Transfer: an inclusion listed at the end; false (nothing added) when
    // the entry is not complete.
    bool include(const ColumnRef& entry);
    // The .rpl file: "-OWNER TABLE COLUMN" for each exclusion, then "+..." for each
    // inclusion; entries with an empty owner left out.
    QStringList rplLines() const;
    // Empties the exclusions and inclusions and fills them from the lines of a .rpl file.
    void readRpl(const QStringList& lines);
};

// One .rpl line without its sign: the text (at most 100 characters) cut at its first
// blank into the owner, the rest (leading blanks removed) at its first blank into the
// table, what is left (trimmed) is the column.
ColumnRef parseEntry(const QString& text);

// The file names: OWNER_TABLE.rpl and OWNER_TABLE.sql.
QString rplFileName(const QString& owner, const QString& table);
QString sqlFileName(const QString& owner, const QString& table);

// Whether a data type takes a length in a declaration ("VARCHAR2(10)", not "DATE(7)").
bool takesLength(const QString& type);
// The block: old and new value (PL/SQL expressions) in variables of the key's type,
// then one UPDATE per complete entry of the list (owner, table and column as a statement
// writes them, shell::sqlName).
QStringList procedureLines(const KeyInfo& key, const QString& oldValue, const QString& newValue,
                           const std::vector<ColumnRef>& entries);

}  // namespace genrepl
