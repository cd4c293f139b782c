#include "oracle/sim/script.h"

#include <QRegularExpression>
#include <QStringList>

namespace sim {

namespace {

// A statement that holds PL/SQL ends only at a "/" line.
bool isPlsql(const QString& statement)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(DECLARE|BEGIN|<<|CREATE\\s+(OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// Where a line leaves off inside a string literal or a comment, carried to the next line.
struct LexState {
    enum class In { Code, String, QString, Identifier, BlockComment };
    In in = In::Code;
    QChar closing;  // the character before the closing quote of q'[...]'
};

// Reads one line on from `st`; returns the offset of a ";" that ends the statement (one
// outside strings and comments with nothing but blanks or a line comment after it), or
// -1. A ";" inside a literal or a comment ends nothing.
int scanLine(const QString& line, LexState& st)
{
    int end = -1;
    using In = LexState::In;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        switch (st.in) {
        case In::String:
            if (c == QLatin1Char('\'')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('\''))
                    ++i;
                else
                    st.in = In::Code;
            }
            continue;
        case In::QString:
            if (c == st.closing && i + 1 < line.size() && line[i + 1] == QLatin1Char('\'')) {
                ++i;
                st.in = In::Code;
            }
            continue;
        case In::Identifier:
            // A quoted name ends at its next quote (a doubled one reads as two names
            // side by side, which changes nothing here).
            if (c == QLatin1Char('"'))
                st.in = In::Code;
            continue;
        case In::BlockComment:
            if (c == QLatin1Char('*') && i + 1 < line.size() && line[i + 1] == QLatin1Char('/')) {
                ++i;
                st.in = In::Code;
            }
            continue;
        case In::Code:
            break;
        }
        if (c == QLatin1Char('-') && i + 1 < line.size() && line[i + 1] == QLatin1Char('-'))
            return end;  // the rest of the line is a comment
        if (!c.isSpace() && c != QLatin1Char(';'))
            end = -1;
        if (c == QLatin1Char(';')) {
            end = i;
        } else if (c == QLatin1Char('/') && i + 1 < line.size() && line[i + 1] == QLatin1Char('*')) {
            st.in = In::BlockComment;
            ++i;
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < line.size()
                   && line[i + 1] == QLatin1Char('\'') && (i == 0 || !(line[i - 1].isLetterOrNumber()
                                                                         || line[i - 1] == QLatin1Char('_')))) {
            const QChar open = line[i + 2];
            st.closing = open == QLatin1Char('[')   ? QLatin1Char(']')
                         : open == QLatin1Char('{') ? QLatin1Char('}')
                         : open == QLatin1Char('(') ? QLatin1Char(')')
                         : open == QLatin1Char('<') ? QLatin1Char('>')
                                                    : open;
            st.in = In::QString;
            i += 2;
        } else if (c == QLatin1Char('\'')) {
            st.in = In::String;
        } else if (c == QLatin1Char('"')) {
            st.in = In::Identifier;
        }
    }
    return st.in == In::Code ? end : -1;
}

}  // namespace

std::vector<ScriptItem> splitScript(const QString& script)
{
    QString normalized = script;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    static const QRegularExpression connectRe(QStringLiteral("^\\s*conn(ect)?\\s+(\\S+)\\s*;?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commandRe(QStringLiteral("^\\s*(var(iable)?|exec(ute)?|print)(\\s.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    std::vector<ScriptItem> items;
    QStringList current;
    int startLine = 0;
    LexState state;
    auto flush = [&] {
        QString text = current.join(QLatin1Char('\n'));
        if (!text.trimmed().isEmpty())
            items.push_back({ScriptItem::Kind::Statement, text, startLine});
        current.clear();
        state = LexState();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (current.isEmpty()) {
            if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1String("--")))
                continue;
            if (const auto m = connectRe.match(line); m.hasMatch()) {
                items.push_back({ScriptItem::Kind::Connect, m.captured(2), i + 1});
                continue;
            }
            if (commandRe.match(line).hasMatch()) {
                QString command = line.trimmed();
                if (command.endsWith(QLatin1Char(';')))
                    command.chop(1);
                items.push_back({ScriptItem::Kind::Command, command.trimmed(), i + 1});
                continue;
            }
            if (line.trimmed() == QLatin1String("/"))
                continue;
            startLine = i + 1;
        }
        if (line.trimmed() == QLatin1String("/") && state.in == LexState::In::Code) {
            flush();
            continue;
        }
        current << line;
        const int end = scanLine(line, state);
        if (end >= 0 && !isPlsql(current.join(QLatin1Char('\n')))) {
            current.back() = line.left(end);
            flush();
        }
    }
    flush();
    return items;
}

}  // namespace sim
