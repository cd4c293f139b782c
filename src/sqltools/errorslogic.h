#pragma once
// What the invalid-objects window (TfmErrors) decides without widgets: the statements
// that compile and drop an object as the list shows it (a name that is no ordinary
// identifier quoted, shell::sqlName), and the order line of its list.
#include "shell/objectddl.h"

#include <QString>

namespace invalidobjects {

// The statement that compiles an object of the list (shell/objectddl.h).
using shell::compileStatement;

// The statement that drops an object of the list: "DROP " type " " owner "." name.
QString dropStatement(const QString& listedType, const QString& owner, const QString& name);

// The order line of the list: the invalid view's, or the state view's chosen order.
enum class Order { Invalid, Type, Name, LastModification };
QString orderLine(Order order);

}  // namespace invalidobjects
