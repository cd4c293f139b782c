#pragma once
// The SQL utilities window's statements that are not about widgets.
#include <QString>

namespace sqlutl {

// The statement that drops one index of the list: owner and name as the dictionary holds
// them, written as a statement writes a name (shell::sqlName).
QString dropIndexStatement(const QString& owner, const QString& index);
// The confirmation before the drop: how many indexes of which owner go.
QString dropQuestion(int count, const QString& owner);

}  // namespace sqlutl
