#pragma once
// The PL/SQL source browser without a window: the text filter's bind value and the
// stored source turned into a statement that creates the object again.
#include <QString>
#include <QStringList>

namespace plstru {

// The bind value of the text filter: "ALL" (no filter) for an empty text or "%", else
// the text in capitals with "%" appended (a line that begins with the text).
QString textFilter(const QString& filter);

// The source as ALL_SOURCE holds it ("PROCEDURE GET_X(P IN NUMBER) IS", ...) as a
// statement for the owner: a first line that begins with CREATE is only put into
// capitals (a name or text in quotes keeps its case); any other first line becomes
// "CREATE OR REPLACE  " and the line in capitals, with the owner (as a statement
// writes it) and "." put before the object's name, which follows the first word (and
// BODY after it), on the first line or, when the line holds nothing more, on the lines
// below. A source without a name, and a name that already holds its owner
// ("PS.GET_X", as the server keeps a unit created so), get no owner.
QStringList editableSource(const QStringList& lines, const QString& owner);

}  // namespace plstru
