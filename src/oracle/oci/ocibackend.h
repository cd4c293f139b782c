#pragma once
// The access layer's back end over the Oracle Call Interface: sessions on a real Oracle
// server through Oracle's client library, which is loaded at the first logon (see
// ociclient.h for where it is looked for). The connect string goes to the client as it
// is: a net service name of tnsnames.ora, an EZConnect "host:port/service" or a whole
// connect descriptor.
//
// Besides the caller's statements the back end runs a few of its own: one query at logon
// for the user and the date format (again after ALTER statements and PL/SQL that sets
// NLS values), and the DBMS_OUTPUT calls behind enableOutput(), disableOutput() and
// outputLine(). isOwnStatement() tells them apart.
#include "oracle/common/backend.h"

namespace oci {

ora::Backend& backend();

// True for the text of a statement the back end runs on its own.
bool isOwnStatement(const QString& sql);

// Fills the base table and column of the result columns that a query names plainly
// ("t.col", "col AS x", "t.*", "ROWID") from the query's text, as far as its select list
// and FROM list tell: the client reports no such thing.
void inferBaseColumns(const QString& sql, std::vector<ora::ColumnInfo>& columns);

}  // namespace oci
