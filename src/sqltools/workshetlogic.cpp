/*
 * Turns the editor's text into what the worksheet sends, and the server's answers back into text.
 * On the run path, `stripLeadingComments` removes what precedes the statement and
 * `classifyStatement` decides how it runs; for a describe it builds the query through
 * `describeCondition` and `describeSql`. On the error path, `errorPageLines` uses the counts kept
 * in `StrippedText` to move the server's line and column back onto the editor's lines, and
 * `errorMarker` draws the marker line. `compileErrorSql` builds the query whose opened dataset
 * `compileErrors` then reads and closes. The rest are helpers for elapsed time, export text, file
 * encodings, Pascal string constants and the explain statement.
 */
#include "sqltools/workshetlogic.h"

#include "oracle/oracledataset.h"
#include "platform/textfile.h"

namespace worksheet {

namespace {

// Lines are joined with CR LF, the same line ending the editor's text uses.
const QLatin1String kCrLf("\r\n");

bool startsWithUpper(const QString& text, const char* word)
{
    // Compares as many leading characters as the word has, so a text shorter than the word never
    // matches.
    return text.left(int(qstrlen(word))).toUpper() == QLatin1String(word);
}

// A number with at least two digits.
QString twoDigits(qint64 n)
{
    // For example, 5 becomes "05" and 123 stays "123".
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

}  // namespace

StrippedText stripLeadingComments(const QString& text)
{
    StrippedText out;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    for (;;) {
        while (pos < n) {
            // The blank count restarts at each line break, so in the end it counts only the blanks
            // before the statement on its first line.
            if (text[pos] == QLatin1Char(' ')) {
                ++pos;
                ++out.columnsRemoved;
            } else if (text[pos] == QLatin1Char('\r')) {
                // A CR skips two characters, taking the LF after it along, and counts one whole
                // editor line.
                pos += 2;
                ++out.linesRemoved;
                out.columnsRemoved = 0;
            } else {
                break;
            }
        }
        // A "--" comment line is skipped through its CR LF, and the loop then starts over with
        // blanks and breaks.
        if (pos + 1 < n && text[pos] == QLatin1Char('-') && text[pos + 1] == QLatin1Char('-')) {
            const qsizetype cr = text.indexOf(QLatin1Char('\r'), pos);
            // A comment with no CR after it reaches to the end of the text, so nothing is left to
            // send.
            if (cr < 0) {
                pos = n;
                break;
            }
            pos = cr + 2;
            ++out.linesRemoved;
            out.columnsRemoved = 0;
            continue;
        }
        break;
    }
    // A lone CR at the very end pushes the position past the text, which this guard allows for.
    out.text = pos < n ? text.mid(pos) : QString();
    return out;
}

Statement classifyStatement(const QString& stripped)
{
    Statement st;
    // These flags are set even for a describe; they look only at the first six characters.
    st.lSelect = startsWithUpper(stripped, "SELECT");
    st.lUpdate = startsWithUpper(stripped, "UPDATE");
    st.lDelete = startsWithUpper(stripped, "DELETE");
    st.lInsert = startsWithUpper(stripped, "INSERT");
    if (startsWithUpper(stripped, "DESC")) {
        // Skips "DESC" and the character after it. For example, "desc  scott.emp ;\r\n" goes
        // through the next steps as " scott.emp ;", then "SCOTT.EMP ;", and ends as "SCOTT.EMP".
        QString name = stripped.mid(5, 200);
        qsizetype blanks = 0;
        while (blanks < name.size() && name[blanks] == QLatin1Char(' '))
            ++blanks;
        name = name.mid(blanks).toUpper();
        const qsizetype end = name.indexOf(kCrLf);
        if (end >= 0)
            name.truncate(end);
        // Blanks or a semicolon typed after the name are no part of it.
        auto chopBlanks = [&name] {
            while (name.endsWith(QLatin1Char(' ')))
                name.chop(1);
        };
        chopBlanks();
        if (name.endsWith(QLatin1Char(';')))
            name.chop(1);
        chopBlanks();
        st.kind = StatementKind::Describe;
        st.describedName = name;
        st.sql = describeSql(describeCondition(name)).join(kCrLf);
        // A describe counts as editable only when the described name itself contains ROWID.
        st.editable = name.contains(QLatin1String("ROWID"));
        return st;
    }
    // Anything not starting with SELECT (or DESC), such as WITH, runs as Other and is never
    // editable.
    st.kind = st.lSelect ? StatementKind::Select : StatementKind::Other;
    st.sql = stripped;
    st.editable = st.lSelect && stripped.toUpper().contains(QLatin1String("ROWID"));
    return st;
}

QString describeCondition(const QString& name)
{
    // The name goes between quotes: a quote in it is written twice.
    auto literal = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
    // Splits at the first dot: "SCOTT.EMP" gives owner='SCOTT' and table_name='EMP'. A name with
    // no dot means the connected user's table, and O'X becomes 'O''X'.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        return QLatin1String("owner=") + literal(name.left(dot)) + QLatin1String(" and table_name=") +
               literal(name.mid(dot + 1));
    return QLatin1String("owner=user and table_name=") + literal(name);
}

QStringList describeSql(const QString& condition)
{
    // For NUMBER columns, precision is shown in the length column and scale in the precision
    // column; other types show their length and a null there.
    return {QStringLiteral("select substr(column_name,1,20) column_name,substr(data_type,1,20) data_type,"
                           "decode(data_type,'NUMBER',data_precision,data_length) data_length,"
                           "decode(data_type,'NUMBER',data_scale,null) data_precision,nullable,data_default "),
            QStringLiteral(" from all_tab_columns "),
            QStringLiteral("where ") + condition + QStringLiteral(" order by column_id")};
}

QStringList compileErrorSql(const QString& oracleVersion)
{
    // Compares versions as text: "6" and "7" pick the older column names `position` and `type`,
    // while "8" and any longer text such as "10" pick `position#` and `type#`.
    const bool current = oracleVersion > QLatin1String("7") || oracleVersion.size() > 1;
    return {current ? QStringLiteral("select  o.name object, e.line line,e.position# position,e.text text")
                    : QStringLiteral("select  o.name object, e.line line,e.position position,e.text text"),
            QStringLiteral(" from sys.obj$ o, sys.error$ e"),
            QStringLiteral(" where o.obj#=e.obj#"),
            current ? QStringLiteral(" and  o.type# in (4,7,8,9,11,12)") : QStringLiteral(" and  o.type in (4,7,8,9,11,12)"),
            QStringLiteral(" and o.owner#=userenv('SCHEMAID')"),
            QStringLiteral(" and o.mtime >= :trenCas"),
            QStringLiteral(" order by o.name,line")};
}

QString errorMarker(const QString& lineText, int position)
{
    // A position of 0 or 1 starts the marker at column 0.
    const int from = qMax(position - 1, 0);
    const QString rest = lineText.mid(from, 1000);
    static const QString delimiters = QStringLiteral(" ,()+-/*\r\n");
    // The word runs to the first delimiter, and the asterisk count is that delimiter's index. For
    // "select x frm t" at position 10, this gives 9 blanks then "***". With no delimiter the whole
    // rest is marked; at a delimiter nothing is.
    qsizetype k = rest.size() + 1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (delimiters.contains(rest[i])) {
            k = i + 1;
            break;
        }
    }
    // Limiting `k` to 20 keeps the marker to at most 19 asterisks.
    k = qMin<qsizetype>(k, 20);
    return QString(from, QLatin1Char(' ')) + QString(k - 1, QLatin1Char('*'));
}

QStringList errorPageLines(const QStringList& editorLines, const StrippedText& sent, int line, int position,
                           const QString& message)
{
    QStringList out;
    // Line and position both 0 mean the server gave no place, so only the message is shown.
    if (line != 0 || position != 0) {
        // The server counts in the text that was sent; the echo shows the editor's lines.
        const int markedLine = line + sent.linesRemoved;
        const int markedColumn = line == 1 ? position + sent.columnsRemoved : position;
        for (int i = 0; i < editorLines.size(); ++i) {
            out << editorLines[i];
            if (i + 1 == markedLine)
                out << errorMarker(editorLines[i], markedColumn);
        }
        out << QString();
    }
    QString rest = message;
    // Each piece ending in an LF becomes a line of its own. "ORA-1\nORA-2" gives "ORA-1", "",
    // "ORA-2"; a message ending in an LF adds nothing after the empty line.
    for (qsizetype lf = rest.indexOf(QLatin1Char('\n')); lf >= 0; lf = rest.indexOf(QLatin1Char('\n'))) {
        out << rest.left(lf);
        rest = rest.mid(lf + 1, 100000);
    }
    out << QString();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

QString elapsedText(qint64 milliseconds, bool final)
{
    // Negative input counts as 0. For 3725004 ms the result is "01:02:05", or "01:02:05:04" when
    // final; when hours are shown, minutes are shown too, even at 0.
    const qint64 ms = qMax<qint64>(milliseconds, 0);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    QString text;
    if (hours != 0)
        text += twoDigits(hours) + QLatin1Char(':');
    if (hours != 0 || minutes != 0)
        text += twoDigits(minutes) + QLatin1Char(':');
    text += twoDigits(seconds);
    if (final)
        text += QLatin1Char(':') + twoDigits(ms % 1000);
    return text;
}

CompileErrors compileErrors(OracleDataSet& quError)
{
    // Closes the dataset on every way out of the function, including when a field read throws.
    struct Closer {
        OracleDataSet& ds;
        ~Closer() { ds.close(); }
    } closer{quError};
    CompileErrors errors;
    QString object;
    // The rows come ordered by object name, so reading stops at the first row of a second object.
    // With no rows, `found` stays false.
    for (quError.first(); !quError.eof(); quError.next()) {
        const QString name = quError.fieldByName(QStringLiteral("object")).asString();
        if (!errors.found)
            object = name;
        else if (name != object)
            break;
        errors.found = true;
        errors.lines << quError.fieldByName(QStringLiteral("line")).asString() + QLatin1Char('/') +
                            quError.fieldByName(QStringLiteral("position")).asString()
                     << quError.fieldByName(QStringLiteral("text")).asString();
    }
    return errors;
}

// ---------------------------------------------------------------------------------------
// Utilities and files

std::optional<QStringList> convertStringConstant(const QString& text)
{
    // "#$A" also ends every "#$D#$A". So when one remains, b lies three past a and the CR LF
    // marker wins; a lone "#$A" earlier wins instead, and with no CR LF left a is -1.
    const QLatin1String crLf("#$D#$A");
    const QLatin1String lf("#$A");
    if (!text.contains(crLf))
        return std::nullopt;
    QStringList lines;
    QString rest = text;
    for (;;) {
        const qsizetype a = rest.indexOf(crLf);
        const qsizetype b = rest.indexOf(lf);
        if (a < 0 && b < 0)
            break;
        // The marker that comes first; the piece before it without its first character
        // and the one just before the marker (the quotes around it).
        const bool crLfFirst = a >= 0 && a < b;
        const qsizetype at = crLfFirst ? a : b;
        // Drops the piece's first character and the one just before the marker: "'select *'"
        // followed by the marker gives "select *".
        lines << rest.mid(1, qMax<qsizetype>(0, at - 2));
        rest = rest.mid(at + (crLfFirst ? crLf.size() : lf.size()));
    }
    // The last piece loses trailing blanks, and then its outer quotes when it starts with one:
    // "'from t'  " gives "from t".
    while (rest.endsWith(QLatin1Char(' ')))
        rest.chop(1);
    if (rest.startsWith(QLatin1Char('\'')))
        rest = rest.mid(1, rest.size() - 2);
    lines << rest;
    return lines;
}

QString exportValue(const QString& value, const QString& separator)
{
    // An empty separator is not tested, since every text would contain it. For example, a"b
    // becomes "a""b".
    const bool quote = (!separator.isEmpty() && value.contains(separator)) || value.contains(QLatin1Char('\n')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('"'));
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList resultsAsText(const QStringList& titles, const QList<QStringList>& rows, const QString& separator)
{
    // The title line keeps three blanks after its last title.
    QStringList out{QStringLiteral(">>>")};
    QString titleLine;
    for (const QString& t : titles)
        titleLine += t + QStringLiteral("   ");
    out << titleLine << QString(80, QLatin1Char('-'));
    for (const QStringList& row : rows) {
        QStringList values;
        for (const QString& v : row)
            values << exportValue(v, separator);
        out << values.join(separator);
    }
    return out;
}

FileText decodeFileText(const QByteArray& bytes)
{
    // Only even-sized files are checked. Zeros are counted at the odd offsets, and there are
    // size/2 of those, so ASCII stored as UTF-16LE (all odd bytes zero) qualifies. Odd-sized files
    // are always read as plain text.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        qsizetype zeros = 0;
        for (qsizetype i = 1; i < bytes.size(); i += 2)
            zeros += bytes[i] == 0 ? 1 : 0;
        if (zeros * 2 >= bytes.size() / 2) {
            QString text(bytes.size() / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < text.size(); ++i)
                text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
            return {text, TextMode::Utf16Le};
        }
    }
    // Anything else goes through the platform's usual text decoding.
    return {platform::decodeText(bytes), TextMode::Plain};
}

QByteArray encodeUtf16Le(const QString& text)
{
    QByteArray out;
    // Writes each UTF-16 code unit low byte first, so a surrogate pair comes out as two units of
    // two bytes each.
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QString explainStatement(const QStringList& editorLines)
{
    // The editor's lines are joined with CR LF, so each one keeps its own line in the statement
    // sent.
    return QStringLiteral("EXPLAIN PLAN INTO ZAQI_UTIL.ZAQI_PLAN_TABLE FOR ") + editorLines.join(kCrLf);
}

}  // namespace worksheet
