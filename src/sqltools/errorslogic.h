#pragma once
// What the invalid-objects window (TfmErrors) decides without widgets: the statements
// that compile and drop an object as the list shows it (a name that is no ordinary
// identifier quoted, shell::sqlName), and the order line of its list.
#include <QString>

namespace invalidobjects {

// The statement that compiles an object of the list: "ALTER " type " " owner "." name
// " COMPILE " suffix, where a package specification (a type of at most seven
// characters beginning with "PACKAGE") compiles as PACKAGE ... COMPILE PACKAGE, its
// body as PACKAGE ... COMPILE BODY, and other types have no suffix. The listed type
// may carry blanks after it.
QString compileStatement(const QString& listedType, const QString& owner, const QString& name);

// The statement that drops an object of the list: "DROP " type " " owner "." name.
QString dropStatement(const QString& listedType, const QString& owner, const QString& name);

// The order line of the list: the invalid view's, or the state view's chosen order.
enum class Order { Invalid, Type, Name, LastModification };
QString orderLine(Order order);

}  // namespace invalidobjects
