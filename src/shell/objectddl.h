#pragma once
// Statements about a stored object of the dictionary, shared by the windows that list
// invalid objects: the statement that compiles one, and the statements that create one
// again from what the dictionary keeps of it (its source lines, a trigger's header, WHEN
// condition and body, a view's columns and query).
#include <QString>
#include <QStringList>

namespace shell {

// "ALTER " type " " owner "." name " COMPILE " suffix, where a package declaration (a
// type of at most seven characters beginning with "PACKAGE") compiles as PACKAGE ...
// COMPILE PACKAGE, its body as PACKAGE ... COMPILE BODY, and other types have no suffix.
// The type may carry blanks after it (as lists show it); a name that is no ordinary
// identifier is quoted.
QString compileStatement(const QString& listedType, const QString& owner, const QString& name);

// "CREATE OR REPLACE " and the source lines in order, each followed by CR LF (a line end
// the dictionary keeps on a line is not doubled). Empty without lines.
QString unitCreation(const QStringList& sourceLines);

// "CREATE OR REPLACE TRIGGER " + the trigger's header (its DESCRIPTION), then, when it
// has one, its WHEN condition as "WHEN (" condition ")", then CR LF and the body.
QString triggerCreation(const QString& description, const QString& whenClause, const QString& body);

// "CREATE OR REPLACE VIEW " name, its column list in parentheses when one is known (so
// that the view keeps the names of its columns), " AS " and the query text.
QString viewCreation(const QString& viewName, const QStringList& columns, const QString& text);

}  // namespace shell
