#pragma once
// The SQL utilities window's statements that are not about widgets.
#include <QString>

namespace sqlutl {

// The statement that drops one index of the list: owner and name as the dictionary holds
// them, each in double quotes, so that no typed text becomes part of it.
QString dropIndexStatement(const QString& owner, const QString& index);

}  // namespace sqlutl
