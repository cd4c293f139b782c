#pragma once
// The datasets and queries of a window as data: each window keeps one table of them at
// the top of its unit (component name, SQL lines, bind variables), and creation makes
// the components from it. Code replaces single lines or the whole text at run time and
// sets the variables; it writes no SQL of a component's design anywhere else.
//
//   const shell::Statements statements = {
//       {"quGetTime", {"select  sysdate cas from dual"}},
//       {"quError", {}, {{"trenCas", VariableType::Date}}},
//       {"quRestricted", {"select ... :grupa ..."}, {{"grupa", VariableType::String, "QPN"}}},
//   };
//   makeStatements(statements, session, {{&quGetTime, "quGetTime"}, {&quError, "quError"}});  // ToolWindow, ToolDialog
#include "oracle/oraclestatement.h"

#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class OracleSession;

namespace shell {

struct StatementVariable {
    const char* name;
    VariableType type = VariableType::String;
    const char* value = nullptr;  // a starting value, as text; nullptr: none
    ora::BindDirection direction = ora::BindDirection::In;  // Out: a block's result
};

struct StatementDef {
    const char* name;                           // the component's name
    QStringList sql = {};                       // the design-time text; empty: set at run time
    std::vector<StatementVariable> variables = {};
};

using Statements = std::vector<StatementDef>;

// The definition of a component; a name the table lacks is a fault of the window (it
// aborts with the name).
const StatementDef& statementDef(const Statements& table, const char* name);

// A new statement object (OracleQuery, OracleDataSet) of the definition, on the session
// (which may be null: set later), with no parent.
template <class T>
std::unique_ptr<T> newStatement(const StatementDef& def, OracleSession* session)
{
    auto statement = std::make_unique<T>(session);
    statement->setObjectName(QString::fromLatin1(def.name));
    statement->setSqlLines(def.sql);
    for (const StatementVariable& v : def.variables) {
        statement->declareVariable(QString::fromLatin1(v.name), v.type, v.direction);
        if (v.value)
            statement->setVariable(QString::fromLatin1(v.name), QString::fromUtf8(v.value));
    }
    return statement;
}

// The same, a child of `parent`, from the table's definition of `name`.
template <class T>
T* newChildStatement(QObject* parent, const Statements& table, const char* name, OracleSession* session)
{
    T* statement = newStatement<T>(statementDef(table, name), session).release();
    statement->setParent(parent);
    return statement;
}

// A member that holds one of a window's statements (OracleQuery*, OracleDataSet*) and the
// name of the statement's definition, which becomes its object name.
class StatementSlot {
public:
    template <class T>
    StatementSlot(T** member, const char* name)
        : make_([member, name](QObject* parent, const Statements& table, OracleSession* session) {
              *member = newChildStatement<T>(parent, table, name, session);
          })
    {
    }
    // The statement, a child of `parent` on the session, into the member.
    void make(QObject* parent, const Statements& table, OracleSession* session) const { make_(parent, table, session); }

private:
    std::function<void(QObject*, const Statements&, OracleSession*)> make_;
};

// Each member's statement from the table, in the order given.
inline void newChildStatements(QObject* parent, const Statements& table, OracleSession* session,
                               std::initializer_list<StatementSlot> members)
{
    for (const StatementSlot& member : members)
        member.make(parent, table, session);
}

}  // namespace shell
