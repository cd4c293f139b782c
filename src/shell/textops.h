#pragma once
// Text operations the tool windows share (the main window offers them under the same
// names): paths, line breaks, statement ends, the export separator and the rewrite of a
// query whose result is to be edited. Positions in the comments count from 1.
#include <QString>

namespace shell {

// Splits a path at its last separator (backslash or slash): the name after it, and the
// folder up to and including it. Without a separator the name is the whole text and the
// folder is empty; a path ending in a separator has an empty name.
void FileDirName(const QString& niz, QString& fileName, QString& FileDir);

// Every CR LF becomes a single CR.
QString brezNL(const QString& niz);

// Removes the closing semicolon of a statement when at least 20 blanks or line breaks
// follow it and the eleven characters before it hold no "END" (any case): the text
// before the semicolon and at most 200 characters of what follows it. Everything else
// comes back unchanged, so PL/SQL blocks keep their "END;".
QString f_venPodpicje(const QString& niz);

// The export separator a setting stands for: "#" and a number (up to nine digits) is the
// character with that code ("#9" is a tab); any other setting, and a "#" followed by no
// number or by one beyond the 16-bit range, is the setting itself.
QString pretvoriDescriptor(const QString& currDescriptor);

// The "live" rewrite: adds the ROWID of the first table to a query so that its result
// can be edited. A text that does not begin with SELECT, or already names ROWID, comes
// back unchanged; a text with GROUP BY is refused with a message (through the message
// seam) and comes back unchanged.
//   - the first table has an alias:  select e.rowid,* ... from emp e      (a bare * list
//     becomes e.rowid,e.*, which the server accepts);
//   - otherwise every item of the select list gets the prefix "xxx.", ",rowid" follows
//     the last item, the first table gets the alias xxx, and the table's name used as a
//     qualifier ("emp.") after it becomes "xxx." (not inside longer names or literals).
// A text the rewrite does not understand may come back in a form the server refuses.
QString postaviLiveQuery(const QString& tekst);

// An identifier as a statement writes it: as it is when it is an ordinary upper-case
// name, else in double quotes with a quote inside written twice (a name in small letters
// or with other characters, or one of the server's reserved words such as DATE). The one
// rule of the program, oracle::sqlscan::quoteName, which the editing of rows uses too.
QString sqlName(const QString& name);
// An identifier in double quotes (a quote in it written twice): the name exactly as the
// dictionary holds it.
QString quotedName(const QString& name);
// Whether a text can stand in a statement as a database link's name (a link is never
// quoted): a letter, then letters, digits, "_", "$", "#" and "." (domain parts).
bool isLinkName(const QString& text);
// The name a user means by what he types where a name is asked for, read as the server
// reads a name in a statement: in double quotes it is the text between them (a doubled
// quote standing for one); otherwise the text without the blanks around it, in capitals.
QString typedName(const QString& text);

// Every character outside quotes in upper case: literals ('...') and quoted names
// ("...") keep their case (a doubled quote closes and opens again, which keeps it too).
QString upperOutsideQuotes(const QString& text);

// The message the live rewrite shows for GROUP BY.
inline constexpr const char* kLiveGroupByMessage = "SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE";

}  // namespace shell
