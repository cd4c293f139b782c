#pragma once
// The script registry ZAQI_UTIL.ZAQI_EXS as the hosted-installations window filters it,
// apart from the window: the order of the installations' overview, the status letters
// of the registry, and the filter of the scripts to delete.
#include <QString>
#include <QStringList>

#include <vector>

namespace moreinstall {

// The column the overview of installations is ordered by, for a choice of the order
// list: "INDEX" UserIndex, "UPORABNIK" userName, "ZADNJA SKRIPTA" LastScriptDate,
// "INSTANCA" Instance (any other choice: UserIndex).
QString orderColumn(const QString& choice);

// The statement's lines with line `orderLine` (counted from 1) replaced by
// "order by " + column; a shorter text is filled up with empty lines first.
QStringList withOrderLine(QStringList lines, int orderLine, const QString& column);

// The registry's statuses chosen: "X" (executed) when `executed`, then "E" (failed)
// for `failed`, then "N" (not executed) for `notExecuted`.
QString statusLetters(bool executed, bool failed, bool notExecuted);

// The filter of the scripts to delete, from the fields "Skripte manjše od:" (names up to
// it), "Skripta enaka:" (names that begin with it) and "Izvedeno OD:" (run up to that
// date). A field that is empty or "%" adds nothing; the others add their condition,
// joined by " and ":
//   "script_name <=:manjse", " script_name like :enaka" (the value followed by "%"),
//   " script_date <= :datum" (:datum a date variable, its text read in the session's
//   date format).
// The values go to the server as bind variables, never into the text, so that no text
// typed can reach other rows than those it names.
struct ScriptFilter {
    struct Bind {
        QString name;
        QString value;
        bool date = false;
    };
    QString where;             // " where " + conditions, or empty
    std::vector<Bind> binds;   // in the order of the conditions
    bool isEmpty() const { return where.isEmpty(); }
};
ScriptFilter buildScriptFilter(const QString& lessThan, const QString& equal, const QString& upToDate);

// What leaving "Skripte manjše od:" puts into "Skripta enaka:": the first character of
// its value followed by "%".
QString equalFromLessThan(const QString& lessThan);

}  // namespace moreinstall
