/*
 * Turns a refresh request into the text of a PL/SQL block, and reads back what that block and the
 * parameter files produce. pieces() derives the cursor parameters, the key WHERE text, the change
 * test, the insert lists and the SET list from the key entries and the column list. refreshBlock()
 * joins them into the declarations, the copy loop, the optional delete loop and the summary.
 * refusals() and rfsProblems() check requests and file sections before anything is built,
 * parsePipeMessage() and PipeReading follow the pipe during a run, and parseRfs() with
 * applyRfsSection() turn a parameter file into successive requests.
 */
#include "schematools/refreshlogic.h"

#include "shell/textops.h"

#include <QRegularExpression>

namespace refresh {

namespace {

// Every line break inside a generated piece is CR LF, the same break blockText puts between whole
// lines.
const QString crlf = QStringLiteral("\r\n");

// The columns the block never compares and never updates (it inserts them).
bool comparable(const QString& column)
{
    // Names are compared exactly as written, so only these upper-case spellings are excluded.
    return column != QLatin1String("DATUMIPL") && column != QLatin1String("USER_IPL");
}

bool isSequenceColumn(const RefreshRequest& r, const QString& column)
{
    // A column is the sequence column only while the sequence option is on and its name equals
    // seqField exactly.
    return r.sequence && column == r.seqField;
}

// A key entry: the column name before the first blank, the type after it.
struct KeyColumn {
    QString name, type;
};

KeyColumn keyColumn(const QString& entry)
{
    // Only the first blank splits: "CODE VARCHAR2(10)" gives name CODE and type VARCHAR2(10), and
    // "DATA LONG RAW" gives type LONG RAW.
    const int blank = entry.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {entry, QString()};
    // An entry with no blank gets an empty type, which isKeyEntryForm rejects; the type is cut to
    // 30 characters.
    return {entry.left(blank), entry.mid(blank + 1, 30)};
}

// The pieces of the block derived from the key and the column list.
struct Pieces {
    QString parameters;   // sUnique1 NUMBER,sUnique2 VARCHAR2
    QString where;        // ID=sUnique1 and CODE=sUnique2 (trailing blank)
    QString sourceKeys;   // rS.ID,rS.CODE
    QString destKeys;     // rD.ID,rD.CODE
    QString sourceKeyText, destKeyText;  // the key values of a failing row
    QString test;         // the change test, "" without marks, "#" with update off
    QString insert;       // the column and value lists of the insert
    QString set;          // the update's SET list
};

QString keyValueText(const QList<KeyColumn>& keys, const QString& record)
{
    // Types CHAR, VARCHAR and VARCHAR2, matched exactly, are joined as they are; every other type
    // goes through to_char. With keys ID NUMBER and CODE VARCHAR2 the text reads to_char(rS.ID)||'
    // '||rS.CODE, each name as shell::sqlName writes it.
    QStringList parts;
    for (const KeyColumn& k : keys) {
        if (k.type == QLatin1String("CHAR") || k.type == QLatin1String("VARCHAR") ||
            k.type == QLatin1String("VARCHAR2"))
            parts << record + shell::sqlName(k.name);
        else
            parts << QStringLiteral("to_char(") + record + shell::sqlName(k.name) + QLatin1Char(')');
    }
    return parts.join(QStringLiteral("||'  '||"));
}

int setItemCount(const RefreshRequest& r)
{
    // Counts the items the update's SET list will hold, by the same rule pieces() uses: with no
    // column marked every column counts, otherwise only the marked ones, and never DATUMIPL,
    // USER_IPL or the sequence column.
    bool noneMarked = true;
    for (const RefreshColumn& c : r.columns)
        noneMarked = noneMarked && !c.marked;
    int n = 0;
    for (const RefreshColumn& c : r.columns)
        if (comparable(c.name) && (c.marked || noneMarked) && !isSequenceColumn(r, c.name))
            ++n;
    return n;
}

Pieces pieces(const RefreshRequest& r)
{
    Pieces p;
    QList<KeyColumn> keys;
    for (const QString& entry : r.keys)
        keys << keyColumn(entry);
    QStringList parameters, sourceKeys, destKeys;
    // Key k becomes cursor parameter sUnique(k+1): keys ID NUMBER and CODE VARCHAR2 give "sUnique1
    // NUMBER,sUnique2 VARCHAR2" and "ID=sUnique1 and CODE=sUnique2 ", whose trailing blank
    // separates it from the "for update" that follows.
    for (int k = 0; k < keys.size(); ++k) {
        const QString parameter = QStringLiteral("sUnique") + QString::number(k + 1);
        parameters << parameter + QLatin1Char(' ') + keys[k].type;
        if (k > 0)
            p.where += QStringLiteral("and ");
        const QString name = shell::sqlName(keys[k].name);
        p.where += name + QLatin1Char('=') + parameter + QLatin1Char(' ');
        sourceKeys << QStringLiteral("rS.") + name;
        destKeys << QStringLiteral("rD.") + name;
    }
    p.parameters = parameters.join(QLatin1Char(','));
    p.sourceKeys = sourceKeys.join(QLatin1Char(','));
    p.destKeys = destKeys.join(QLatin1Char(','));
    // The insert errors name the source record rS and the delete errors the destination record rD,
    // because each loop has only its own record at hand.
    p.sourceKeyText = keyValueText(keys, QStringLiteral("rS."));
    p.destKeyText = keyValueText(keys, QStringLiteral("rD."));

    // With no column marked the SET list takes every comparable column while the change test stays
    // empty, so every found row is updated.
    bool noneMarked = true;
    for (const RefreshColumn& c : r.columns)
        noneMarked = noneMarked && !c.marked;
    // Before the 7th, 14th, 21st and later columns a break with seven blanks goes into both insert
    // lists; the comma then starts the new line.
    const QString lineBreak = crlf + QStringLiteral("       ");
    QString columns, values;
    int counter = 0;
    int setItems = 0;
    bool first = true;
    for (const RefreshColumn& c : r.columns) {
        const QString name = shell::sqlName(c.name);
        if (++counter == 7) {
            counter = 0;
            columns += lineBreak;
            values += lineBreak;
        }
        // Only marked comparable columns enter the test. A term is true when the values differ or
        // exactly one of them is null, so two nulls count as equal; terms are joined by "or" after
        // a leading IF.
        if (comparable(c.name) && c.marked) {
            p.test += p.test.isEmpty() ? QStringLiteral("IF ") : QStringLiteral(" or ");
            p.test += QStringLiteral("((rS.%1<> rD.%1) or ( ( rS.%1 is null or rD.%1 is null) and not (rS.%1 is null "
                                     "and rD.%1 is null)) )")
                          .arg(name) +
                      crlf + QStringLiteral("     ");
        }
        if (!first) {
            columns += QLatin1Char(',');
            values += QLatin1Char(',');
        }
        first = false;
        columns += name;
        // The sequence column is inserted as iSeq, the number fetched just before the insert;
        // every other column copies rS.
        values += isSequenceColumn(r, c.name) ? QStringLiteral("iSeq") : QStringLiteral("rS.") + name;
        // The sequence column keeps the destination's number on update.
        if (comparable(c.name) && (c.marked || noneMarked) && !isSequenceColumn(r, c.name)) {
            if (setItems > 0)
                p.set += QLatin1Char(',');
            p.set += name + QStringLiteral("=rS.") + name;
            // A break follows every third SET item, and the next item's comma starts the new line.
            if (++setItems % 3 == 0)
                p.set += lineBreak;
        }
    }
    // The insert names every column in column order, marked or not, DATUMIPL and USER_IPL
    // included.
    p.insert = QStringLiteral("     (") + columns + QLatin1Char(')') + crlf + QStringLiteral("    values ") + crlf +
               QStringLiteral("     (") + values + QStringLiteral(");");
    // THEN is added only when some term exists, and refreshBlock writes the matching END if only
    // in that case.
    if (!p.test.isEmpty())
        p.test += QStringLiteral("        THEN");
    // With update off the marker "#" replaces the test, and refreshBlock writes null for a found
    // row.
    if (!r.update)
        p.test = QStringLiteral("#");
    return p;
}

// A table's name for telling two tables apart: its parts trimmed and upper-cased.
QString normalName(const QString& user, const QString& table, const QString& link = QString())
{
    // Trims and upper-cases each part: " a ", "t" and link "l" give A.T@L. Unlike sourceName there
    // is no quoting, so refusals() sees a.t and A.T as one table; the destination has no link, so
    // a source read over a link never matches it.
    QString name = user.trimmed().toUpper() + QLatin1Char('.') + table.trimmed().toUpper();
    if (!link.trimmed().isEmpty())
        name += QLatin1Char('@') + link.trimmed().toUpper();
    return name;
}

}  // namespace

QString RefreshRequest::sourceName() const
{
    // The link is appended as typed, while the user and the table go through shell::sqlName.
    QString s = shell::sqlName(sourceUser) + QLatin1Char('.') + shell::sqlName(sourceTable);
    if (!link.isEmpty())
        s += QLatin1Char('@') + link;
    return s;
}

QString RefreshRequest::destName() const
{
    return shell::sqlName(destUser) + QLatin1Char('.') + shell::sqlName(destTable);
}

namespace {

// A letter, then letters, digits, _, $ or #.
const QString identifier = QStringLiteral("[A-Za-z][A-Za-z0-9_$#]*");

bool matches(const QString& pattern, const QString& text)
{
    // The pattern is anchored at both ends, so the whole text must match.
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(pattern)).match(text).hasMatch();
}

// A data type as the dictionary names one: words, each with an optional length.
bool isTypeForm(const QString& text)
{
    // Words separated by single blanks, each with an optional length in parentheses: NUMBER,
    // VARCHAR2(30) and LONG RAW pass; an empty type does not.
    const QString word = QStringLiteral("[A-Za-z][A-Za-z0-9_]*(?:\\(\\d+\\))?");
    return matches(QStringLiteral("%1(?: %1)*").arg(word), text);
}

bool isKeyEntryForm(const QString& entry)
{
    const KeyColumn k = keyColumn(entry);
    return !k.name.isEmpty() && isTypeForm(k.type);
}

}  // namespace

bool isLinkForm(const QString& link)
{
    // One or more identifiers joined by dots, such as L or L.DOMAIN; an empty text fails, so
    // callers test for empty first.
    return matches(QStringLiteral("%1(?:\\.%1)*").arg(identifier), link);
}

QString dottedSqlName(const QString& name)
{
    // Each dot-separated part goes through shell::sqlName on its own, so the dots of owner.name
    // stay outside any quoting.
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString& part : parts)
        part = shell::sqlName(part);
    return parts.join(QLatin1Char('.'));
}

QString typedName(const QString& text)
{
    // A plain identifier is upper-cased; any other text stays as typed.
    return matches(identifier, text) ? text.toUpper() : text;
}

QStringList rfsProblems(const RfsSection& section)
{
    // One message for each setting with a bad value; keys not tested below, such as UPDATE, DELETE
    // and COMMIT, pass unchecked.
    QStringList problems;
    auto check = [&](const RfsSetting& s, bool good) {
        if (!good)
            problems << QStringLiteral("Not a valid value in the parameter file: %1=%2").arg(s.key, s.value);
    };
    // An empty value passes as a name; refusals() refuses a request whose user or table is empty.
    auto isName = [](const QString& v) { return v.isEmpty() || matches(identifier, v); };
    for (const RfsSetting& s : section.settings) {
        const QString& v = s.value;
        if (s.key == QLatin1String("OWNERS") || s.key == QLatin1String("TABLES") || s.key == QLatin1String("OWNERD") ||
            s.key == QLatin1String("TABLED")) {
            check(s, isName(v));
        } else if (s.key == QLatin1String("DBLD")) {
            check(s, v.isEmpty() || isLinkForm(v));
        } else if (s.key == QLatin1String("FIELDS")) {
            bool good = true;
            // Every comma-separated field must be a name or empty, so a trailing comma passes.
            for (const QString& f : v.split(QLatin1Char(',')))
                good = good && isName(f.trimmed());
            check(s, good);
        } else if (s.key == QLatin1String("UNIQUE")) {
            bool good = true;
            // Empty parts are skipped, and each key is collapsed to single blanks before it is
            // checked, the same form applyRfsSection stores.
            for (const QString& k : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                good = good && (k.trimmed().isEmpty() || isKeyEntryForm(k.simplified()));
            check(s, good);
        } else if (s.key == QLatin1String("SEQUENCE")) {
            // Without a comma the setting passes and applyRfsSection ignores it; with a comma the
            // field must be a name and the first 50 characters after the comma an identifier or
            // owner.identifier.
            const int comma = v.indexOf(QLatin1Char(','));
            check(s, comma < 0 || (isName(v.left(comma).trimmed()) &&
                                   matches(QStringLiteral("%1(?:\\.%1)?").arg(identifier), v.mid(comma + 1).trimmed().left(50))));
        }
    }
    return problems;
}

QStringList refusals(const RefreshRequest& r)
{
    QStringList messages;
    // With no key this message comes first and the tables message follows it; the early return
    // keeps form checks off an incomplete request.
    if (r.keys.isEmpty())
        messages << QStringLiteral("Primary key on destination table is missing");
    const bool same = normalName(r.destUser, r.destTable) == normalName(r.sourceUser, r.sourceTable, r.link);
    const bool complete = !r.sourceUser.isEmpty() && !r.sourceTable.isEmpty() && !r.destUser.isEmpty() &&
                          !r.destTable.isEmpty();
    if (r.keys.isEmpty() || !complete || same) {
        // Only one of the two messages is added, and matching names take precedence.
        messages << (same ? QStringLiteral("Same tables!") : QStringLiteral("Data is Missing !"));
        return messages;
    }
    if (!r.link.isEmpty() && !isLinkForm(r.link))
        messages << QStringLiteral("Not a valid database link: %1").arg(r.link);
    for (const QString& entry : r.keys)
        if (!isKeyEntryForm(entry))
            messages << QStringLiteral("Not a valid unique key entry (column and type): %1").arg(entry);
    // All form errors are reported together, and they stop the request before the count checks.
    if (!messages.isEmpty())
        return messages;
    // The cursors can name at most sUnique1..sUnique9. Otherwise, with update on, a request whose
    // SET list would be empty is refused, because the update would name no column.
    if (r.keys.size() > maxKeyColumns)
        messages << QStringLiteral("The unique key has more than %1 columns!").arg(maxKeyColumns);
    else if (r.update && setItemCount(r) == 0)
        messages << QStringLiteral("No field to update: DATUMIPL, USER_IPL and the sequence field are never updated!");
    return messages;
}

QStringList refreshBlock(const RefreshRequest& r, bool pipeOn)
{
    // Lines follow block order: heading, cursors, counters, helper subprograms, pipe setup, table
    // lock, copy loop, optional delete loop, summary.
    const Pieces p = pieces(r);
    const QString S = r.sourceName();
    const QString D = r.destName();
    QStringList b;
    // A row the block could not write: to the pipe with its key (mark + or -), or to the
    // error table through f_error.
    auto rowError = [&](const char* mark, const char* type, const QString& keyText, const char* indent) {
        // Key and error text are cut to 95 characters together, whichever way the row error goes.
        if (pipeOn)
            b << QStringLiteral("            sendtoPipe('REFRESH','# ?") + QLatin1String(mark) + QStringLiteral("'||substr(") +
                     keyText + QStringLiteral("||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');");
        else
            b << QLatin1String(indent) + QStringLiteral("f_error('") + QLatin1String(type) + QStringLiteral("',substr(") +
                     keyText + QStringLiteral("||'    '||SQLERRM,1,95));");
    };
    // Every hundredth row the rows read and the counters go to the pipe.
    auto progress = [&](const QString& counters) {
        // intST counts rows since the last report; intST and intSt name one variable, since PL/SQL
        // ignores case. It starts at 0 and goes back to 1 after a report, so reports come at rows
        // 101, 201 and so on; without the pipe only the counting remains.
        b << QStringLiteral("    IF intST=100 THEN ") << QStringLiteral("       intST:=1;");
        if (pipeOn)
            b << QStringLiteral("       sendtoPipe('REFRESH',' ?S'||to_char(st)||") + counters + QStringLiteral("||'?');");
        b << QStringLiteral("    ELSE ") << QStringLiteral("       intST:=intst+1; ") << QStringLiteral("    END if; ");
    };
    // With a procedure requested the text is CREATE OR REPLACE PROCEDURE, which stores the
    // procedure; otherwise it is an anonymous block that runs when executed.
    if (r.createsProcedure())
        b << QStringLiteral("CREATE OR REPLACE PROCEDURE ") + dottedSqlName(r.procName) + QStringLiteral(" IS");
    else
        b << QStringLiteral("DECLARE");
    // cPrava walks every source row, and cOrig finds the destination row with the same key and
    // locks it for the update's "where current of".
    b << QStringLiteral("  CURSOR cPrava is select * from ") + S + QLatin1Char(';');
    b << QStringLiteral("  rS ") + S + QStringLiteral("%ROWTYPE;");
    b << QStringLiteral(" CURSOR cOrig(") + p.parameters + QStringLiteral(") is select * from ") + D;
    b << QStringLiteral("    where ") + p.where + QStringLiteral("for update;");
    b << QStringLiteral("  rD ") + D + QStringLiteral("%ROWTYPE;");
    // The delete pass walks every destination row and looks its key up in the source through
    // cPravaDelete.
    if (r.deleteRows) {
        b << QStringLiteral(" CURSOR cOrigDelete is select * from ") + D + QStringLiteral(" for update;");
        b << QStringLiteral(" CURSOR cPravaDelete(") + p.parameters + QStringLiteral(") is select * from ") + S;
        b << QStringLiteral("    where ") + p.where + QStringLiteral("for update;");
    }
    b << QStringLiteral("  popr INTEGER:=0;") << QStringLiteral("  ni INTEGER:=0;") << QStringLiteral("  st INTEGER:=0;")
      << QStringLiteral("  pipe INTEGER;") << QStringLiteral("  stDel INTEGER:=0;")
      << QStringLiteral("  stDelNe INTEGER:=0;") << QStringLiteral("  intSt INTEGER:=0;") << QStringLiteral("  rt INTEGER;")
      << QStringLiteral("  iError INTEGER:=0;");
    if (!r.update)
        b << QStringLiteral("  dovoliUpdate BOOLEAN:=false;");
    if (r.sequence) {
        // f_getSequence takes the next value of the named sequence from dual; the loop calls it
        // only before an insert, so updated rows keep their number.
        b << QStringLiteral("  iSeq INTEGER;") << QStringLiteral("  FUNCTION f_getSequence RETURN INTEGER IS")
          << QStringLiteral("    cursor cSeq is select ") + dottedSqlName(r.seqName) + QStringLiteral(".nextval from dual;")
          << QStringLiteral("    seq INTEGER;") << QStringLiteral("  BEGIN") << QStringLiteral("    OPEN cSeq;")
          << QStringLiteral("    FETCH cSeq INTO seq;") << QStringLiteral("    CLOSE cSeq;")
          << QStringLiteral("    RETURN seq;") << QStringLiteral("  END;") << QString();
    }
    // Without the pipe, row errors and the summary go through f_error, which inserts into
    // zaqi_util.zaqi_err when saveErrors is set and otherwise writes to the output buffer.
    if (!pipeOn) {
        b << QString() << QStringLiteral("  PROCEDURE f_error(type CHAR,cont CHAR) IS") << QStringLiteral("  BEGIN");
        if (r.saveErrors)
            b << QStringLiteral("    insert into zaqi_util.zaqi_err (error_type,error_cont) values (type,cont);");
        else
            b << QStringLiteral("    dbms_output.put_line(type||'  '||cont);");
        b << QStringLiteral("  END;") << QString();
    }
    b << QStringLiteral("BEGIN");
    if (pipeOn) {
        // Creates the pipe, purges it and sends one empty message, all before the table lock.
        b << QStringLiteral("  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);")
          << QStringLiteral("  dbms_pipe.purge('REFRESH');") << QStringLiteral("  dbms_pipe.reset_buffer;")
          << QStringLiteral("  rt:=dbms_pipe.send_message('REFRESH');");
    }
    // NOWAIT makes the block fail at once while another session holds a conflicting lock; the lock
    // lasts until the session commits or rolls back.
    b << QStringLiteral("  LOCK TABLE ") + D + QStringLiteral(" IN EXCLUSIVE MODE NOWAIT;");
    b << QStringLiteral("  open cPrava;") << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cPrava into rS;")
      << QStringLiteral("    EXIT when cPrava%NOTFOUND;") << QStringLiteral("    st:=st+1;")
      << QStringLiteral("    open cOrig(") + p.sourceKeys + QStringLiteral(");") << QStringLiteral("    FETCH cOrig INTO rD;")
      << QStringLiteral("    IF cOrig%FOUND THEN");
    // With update off a found row is left unchanged.
    if (p.test == QLatin1String("#")) {
        b << QStringLiteral("      null;");
    } else {
        if (!p.test.isEmpty())
            b << QStringLiteral("      ") + p.test;
        // popr counts only the rows updated after the change test, or every found row when the
        // test is empty.
        b << QStringLiteral("         popr:=popr+1;") << QStringLiteral("         update ") + D + QStringLiteral(" set ")
          << QStringLiteral("         ") + p.set << QStringLiteral("         where current of cOrig;");
        if (!p.test.isEmpty())
            b << QStringLiteral("      END if;  ");
    }
    // The insert has its own exception handler, so a failing row is counted in iError and
    // reported, and the loop goes on.
    b << QStringLiteral("    ELSE ") << QStringLiteral("      BEGIN");
    if (r.sequence)
        b << QStringLiteral("       iSeq:=f_getSequence;");
    b << QStringLiteral("       INSERT INTO ") + D << QStringLiteral("         ") + p.insert
      << QStringLiteral("        ni:=ni+1;") << QStringLiteral("      EXCEPTION") << QStringLiteral("        WHEN OTHERS THEN")
      << QStringLiteral("            iError:=iError+1;");
    rowError("+", "UNIQUE+", p.sourceKeyText, "            ");
    // cOrig is closed on every row so that it can be opened again with the next key.
    b << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cOrig;");
    progress(QStringLiteral("'?U'||to_char(popr)||'?I'||to_char(ni)"));
    b << QStringLiteral("  END LOOP;") << QStringLiteral("  close cPrava;");
    if (r.deleteRows) {
        // intST restarts at 1 for the delete pass, and st keeps counting, so the S counter covers
        // the rows of both passes.
        b << QString() << QStringLiteral("  -- DELETE") << QStringLiteral("  open cOrigDelete;")
          << QStringLiteral("  intST:=1;") << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cOrigDelete INTO rD;")
          << QStringLiteral("    EXIT WHEN cOrigDelete%NOTFOUND;") << QStringLiteral("    st:=st+1;");
        progress(QStringLiteral("'?D'||to_char(stDel)"));
        b << QStringLiteral("    open cPravaDelete(") + p.destKeys + QStringLiteral(");")
          << QStringLiteral("    FETCH cPravaDelete INTO rS;") << QStringLiteral("    IF cPravaDelete%NOTFOUND THEN")
          << QStringLiteral("      BEGIN") << QStringLiteral("        DELETE ") + D + QStringLiteral(" where current of cOrigDelete;")
          << QStringLiteral("        stDel:=stDel+1;") << QStringLiteral("      EXCEPTION")
          << QStringLiteral("        WHEN OTHERS THEN") << QStringLiteral("            iError:=iError+1;");
        rowError("-", "DELETE", p.destKeyText, "         ");
        b << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cPravaDelete;")
          << QStringLiteral("  END loop;") << QStringLiteral("  close cOrigDelete;");
    }
    // The last message carries the final counters of both passes.
    if (pipeOn) {
        b << QStringLiteral("  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||"
                            "to_char(stDel)||'?');");
    } else {
        const QString summary = QStringLiteral(
            "'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||"
            "to_char(stDel)||'  ERRORS:'||to_char(iError));");
        // The destination's name stands in a text here: a quote of a quoted name is doubled.
        const QString text = QString(D).replace(QLatin1Char('\''), QStringLiteral("''"));
        // Without the pipe the same summary, headed by the destination's name, goes both to the
        // output buffer and through f_error.
        b << QStringLiteral("  dbms_output.put_line('") + text + QStringLiteral("'||'  '||") + summary;
        b << QStringLiteral("  f_error('") + text + QStringLiteral("',") + summary;
    }
    b << QStringLiteral("  END;");
    return b;
}

QString blockText(const QStringList& lines)
{
    // Every line ends with CR LF, the last one included.
    return lines.join(crlf) + crlf;
}

// --- The pipe ---------------------------------------------------------------------------------

bool isEndMessage(const QString& message)
{
    return message.startsWith(QLatin1Char('/'));
}

PipeItems parsePipeMessage(const QString& message)
{
    PipeItems items;
    QString text = message.mid(2, 100);
    while (!text.isEmpty()) {
        const QChar kind = text.at(0);
        int end = text.indexOf(QLatin1Char('?'));
        if (end < 0)
            break;
        // Because a + or - item reaches to the last "?", it is always the last item of its
        // message.
        if (kind == QLatin1Char('+') || kind == QLatin1Char('-'))
            end = text.lastIndexOf(QLatin1Char('?'));
        const QString value = text.mid(1, end - 1);
        text = text.mid(end + 1, 100);
        switch (kind.unicode()) {
        case 'S': items.counter = value; items.hasCounter = true; break;
        case 'U': items.updated = value; items.hasUpdated = true; break;
        case 'I': items.inserted = value; items.hasInserted = true; break;
        case 'D': items.deleted = value; items.hasDeleted = true; break;
        case '-': items.errors << QStringLiteral("ERROR ON DELETING:   ") + value; break;
        case '+': items.errors << QStringLiteral("ERROR ON INSERTING:   ") + value; break;
        // Unknown kinds are skipped.
        default: break;
        }
    }
    return items;
}

void PipeReading::readReturned(const QString& text)
{
    // An empty read is counted only while readAfterReturn_ is set, so it cannot count toward the
    // end on its own.
    if (isEndMessage(text))
        endSeen_ = true;
    else if (text.isEmpty() && readAfterReturn_)
        ++emptyAfterReturn_;
}

void PipeReading::blockReturned(bool failed)
{
    // A failure alone finishes the reading, whatever the pipe still holds.
    returned_ = true;
    failed_ = failed;
}

bool PipeReading::finished() const
{
    // Reading ends on the end message, on failure, or once the call has returned and either no end
    // message is expected or two empty reads have been counted.
    return endSeen_ || failed_ || (returned_ && (!endExpected_ || emptyAfterReturn_ >= 2));
}

// --- Parameter files ----------------------------------------------------------------------------

QList<RfsSection> parseRfs(const QStringList& lines)
{
    // A "#" line closes the open section, and the next other line opens a new one, so lines after
    // the last "#" form an open section that never runs. "OWNERS=a", "TABLES=b", "#" give one
    // closed section holding OWNERS=A and TABLES=B.
    QList<RfsSection> sections;
    bool open = false;
    for (const QString& raw : lines) {
        // The whole line is upper-cased, values included, so names and TRUE compare in upper case.
        const QString line = raw.toUpper();
        if (line.startsWith(QLatin1Char('#'))) {
            if (open)
                sections.last().closed = true;
            open = false;
            continue;
        }
        if (!open) {
            sections << RfsSection();
            open = true;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" adds no setting, though it has still opened a section.
        if (eq < 0)
            continue;
        // The value is cut to 200 characters, then trimmed.
        sections.last().settings << RfsSetting{line.left(eq).trimmed(), line.mid(eq + 1, 200).trimmed()};
    }
    return sections;
}

void applyRfsSection(const RfsSection& section, RefreshRequest& r, bool& commitStat, const ColumnLoader& loadColumns)
{
    // The source's old name is kept so that, after the blanking, a change of source can be
    // detected.
    const QString loaded = r.sourceName();
    r.sourceUser.clear();
    r.sourceTable.clear();
    r.destUser.clear();
    r.destTable.clear();
    r.link.clear();
    bool reload = false;
    QStringList fields;
    std::optional<QStringList> unique;
    for (const RfsSetting& s : section.settings) {
        const QString& v = s.value;
        // OWNERS and TABLES set the table written; OWNERD, TABLED and DBLD set the table read.
        if (s.key == QLatin1String("OWNERS")) {
            r.destUser = v;
        } else if (s.key == QLatin1String("TABLES")) {
            r.destTable = v;
            reload = true;
        } else if (s.key == QLatin1String("DBLD")) {
            r.link = v;
        } else if (s.key == QLatin1String("OWNERD")) {
            r.sourceUser = v;
        } else if (s.key == QLatin1String("TABLED")) {
            r.sourceTable = v;
        } else if (s.key == QLatin1String("FIELDS")) {
            for (const QString& f : v.split(QLatin1Char(',')))
                fields << f.trimmed();
        } else if (s.key == QLatin1String("UPDATE")) {
            // Any value other than TRUE turns the option off; a section that does not name it
            // keeps the current value.
            r.update = v == QLatin1String("TRUE");
        } else if (s.key == QLatin1String("DELETE")) {
            r.deleteRows = v == QLatin1String("TRUE");
        } else if (s.key == QLatin1String("UNIQUE")) {
            QStringList keys;
            for (const QString& k : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!k.trimmed().isEmpty())
                    keys << k.simplified();
            // An empty UNIQUE value gives an empty key list, which still replaces the keys.
            unique = keys;
        } else if (s.key == QLatin1String("SEQUENCE")) {
            const int comma = v.indexOf(QLatin1Char(','));
            // Without a comma the sequence settings keep the values they had.
            if (comma >= 0) {
                r.sequence = true;
                r.seqField = v.left(comma).trimmed();
                r.seqName = v.mid(comma + 1).trimmed().left(50);
            }
        } else if (s.key == QLatin1String("COMMIT")) {
            commitStat = v == QLatin1String("TRUE");
        }
    }
    // Reloads when TABLES was named, the column list is empty or the source has changed; without a
    // loader the columns stay as they are.
    if ((reload || r.columns.isEmpty() || r.sourceName() != loaded) && loadColumns)
        loadColumns(r);
    // This loop only sets marks, and a FIELDS name that matches no column exactly is ignored.
    for (const QString& f : fields) {
        for (RefreshColumn& c : r.columns) {
            if (c.name == f) {
                c.marked = true;
                break;
            }
        }
    }
    // A section without UNIQUE keeps the keys the loader or an earlier section left.
    if (unique)
        r.keys = *unique;
}

const QStringList& rfsHelpLines()
{
    // One help-page line per entry; the empty entries are blank lines.
    static const QStringList lines{
        "",
        "STRUCTURE OF RFS SCRIPT FILE:",
        "",
        "",
        "#comment",
        "OWNERS=                   Source Owner Name",
        "TABLES=                      Source Table Name",
        "DBLD=                          Destination Database Link",
        "OWNERD=                   Destination Owner Name",
        "TABLED=                      Destination Table Name",
        "FIELDS=field1,field2...   Fields Checked for Update  ",
        "UPDATE=                     True,False (default False)",
        "DELETE=                      True,False (default False)",
        "UNIQUE= field1 type1,... unique key structure",
        "SEQUENCE=field_name,sequence_name",
        "COMMIT=                     True,False  - Commit After Successful ",
        "                                                           Execution",
        "",
        "#next table",
        ".",
        ".",
        ".",
        "",
        "#                                     Obligatory at the End of File",
    };
    return lines;
}

}  // namespace refresh
