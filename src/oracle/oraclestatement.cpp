#include "oracle/oraclestatement.h"

#include "oracle/common/errors.h"
#include "oracle/oraclesession.h"
#include "oracle/common/sqlscan.h"
#include "oracle/valuetext.h"

#include <QRegularExpression>

void throwLayerError(const QString& message) { throw ora::OracleError(0, message); }

ora::Type serverType(VariableType type)
{
    switch (type) {
    case VariableType::String: return ora::Type::Varchar2;
    case VariableType::Integer:
    case VariableType::Float: return ora::Type::Number;
    case VariableType::Date: return ora::Type::Date;
    case VariableType::Long: return ora::Type::Long;
    case VariableType::Rowid: return ora::Type::Rowid;
    case VariableType::Cursor: return ora::Type::Cursor;
    }
    return ora::Type::Varchar2;
}

OracleStatement::OracleStatement(QObject* parent) : QObject(parent) {}

OracleStatement::~OracleStatement() = default;

void OracleStatement::setSession(OracleSession* session) { session_ = session; }

OracleSession* OracleStatement::session() const { return session_; }

void OracleStatement::changed() { sqlChanged(); }

void OracleStatement::setSql(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    lines_ = text.isEmpty() ? QStringList() : text.split(lineEnd);
    changed();
}

QString OracleStatement::sql() const { return lines_.join('\n'); }

void OracleStatement::setSqlLines(const QStringList& lines)
{
    lines_ = lines;
    changed();
}

void OracleStatement::addSqlLine(const QString& line)
{
    lines_.append(line);
    changed();
}

void OracleStatement::setSqlLine(int index, const QString& line)
{
    if (index < 0)
        return;
    while (lines_.size() <= index)
        lines_.append(QString());
    lines_[index] = line;
    changed();
}

QString OracleStatement::sqlLine(int index) const
{
    return index >= 0 && index < lines_.size() ? lines_[index] : QString();
}

void OracleStatement::clearSql()
{
    lines_.clear();
    changed();
}

OracleStatement::Variable* OracleStatement::findVariable(const QString& name)
{
    for (Variable& v : variables_)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

const OracleStatement::Variable* OracleStatement::findVariable(const QString& name) const
{
    return const_cast<OracleStatement*>(this)->findVariable(name);
}

OracleStatement::Variable& OracleStatement::variable(const QString& name)
{
    if (Variable* v = findVariable(name))
        return *v;
    throwLayerError(QStringLiteral("Variable %1 is not declared").arg(name));
}

const OracleStatement::Variable& OracleStatement::variable(const QString& name) const
{
    return const_cast<OracleStatement*>(this)->variable(name);
}

void OracleStatement::declareVariable(const QString& name, VariableType type, ora::BindDirection direction)
{
    const QString plain = name.startsWith(':') ? name.mid(1) : name;
    if (Variable* v = findVariable(plain)) {
        v->type = type;
        v->direction = direction;
        return;
    }
    variables_.push_back({plain, type, direction, {}});
}

void OracleStatement::deleteVariable(const QString& name)
{
    const QString plain = name.startsWith(':') ? name.mid(1) : name;
    std::erase_if(variables_, [&](const Variable& v) { return v.name.compare(plain, Qt::CaseInsensitive) == 0; });
}

void OracleStatement::deleteVariables() { variables_.clear(); }

bool OracleStatement::hasVariable(const QString& name) const { return findVariable(name) != nullptr; }

QStringList OracleStatement::variableNames() const
{
    QStringList names;
    for (const Variable& v : variables_)
        names.append(v.name);
    return names;
}

VariableType OracleStatement::variableType(const QString& name) const { return variable(name).type; }

void OracleStatement::setVariable(const QString& name, const ora::Value& value) { variable(name).value = value; }

void OracleStatement::setVariable(const QString& name, const QString& text)
{
    variable(name).value = ora::Value::text(text);
}

ora::Value OracleStatement::getVariable(const QString& name) const { return variable(name).value; }

QString OracleStatement::variableText(const QString& name) const
{
    const Variable& v = variable(name);
    return oracle::valueText(v.value, serverType(v.type), sessionDateFormat());
}

QString OracleStatement::sessionDateFormat() const { return session_ ? session_->dateFormat() : QString(); }

OracleStatement::Prepared OracleStatement::prepare() const
{
    if (!session_)
        ora::raiseError(1012);
    Prepared p;
    p.session = session_;
    p.sql = sql();
    const QString dateFormat = session_->dateFormat();
    const QStringList named = oracle::sqlscan::bindNames(p.sql);
    for (const Variable& v : variables_) {
        if (!named.contains(v.name.toUpper()))
            continue;
        ora::Bind b;
        b.name = v.name;
        b.type = serverType(v.type);
        b.direction = v.direction;
        if (v.direction != ora::BindDirection::Out) {
            b.value = oracle::coerceValue(v.value, b.type, dateFormat);
            if (v.type == VariableType::Integer && b.value.kind() == ora::Value::Kind::Real)
                b.value = ora::Value::integer(b.value.asInteger());
            else if (v.type == VariableType::Float && b.value.kind() == ora::Value::Kind::Integer)
                b.value = ora::Value::real(double(b.value.asInteger()));
        }
        p.binds.push_back(std::move(b));
    }
    return p;
}

OracleStatement::Outcome OracleStatement::run(Prepared prepared)
{
    Outcome out;
    out.binds = std::move(prepared.binds);
    try {
        out.result = prepared.session->call(
            [&](ora::BackendSession& s) { return s.execute(prepared.sql, out.binds); });
    } catch (const ora::OracleError& e) {
        out.error = e;
    }
    return out;
}

void OracleStatement::resetRunState()
{
    errorLine_ = 0;
    errorPosition_ = 0;
    warning_.reset();
}

void OracleStatement::absorb(Outcome& outcome)
{
    resetRunState();
    if (outcome.error) {
        errorLine_ = outcome.error->line();
        errorPosition_ = outcome.error->position();
        throw *outcome.error;
    }
    warning_ = outcome.result.warning;
    for (const ora::Bind& b : outcome.binds)
        if (b.direction != ora::BindDirection::In)
            if (Variable* v = findVariable(b.name))
                v->value = b.value;
}
