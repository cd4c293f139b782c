/*
 * Turns a script file's lines into stored statements, and later runs those statements row by row.
 * splitBlocks cuts the lines into blocks at "/" lines. A ScriptLoad must then take the blocks one
 * at a time in file order, because its store_ and governed_ flags carry an #IF result from one
 * process call to the next, while declarations pile up in names_ and values_. At run time RowRun
 * reads each row, prepareStatement decides what the text stands for, and runWithRetries and
 * outcomeOf turn the attempts into an "X" or "E" outcome that is committed in batches.
 * statisticsTable sums status counts per script.
 */
#include "sqltools/execscrlogic.h"

#include "oracle/common/error.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QHash>
#include <utility>

namespace script {

namespace {

// Any code unit at or below the space counts, so tabs, CR, LF and other control characters are
// blanks too.
bool isBlank(QChar c) { return c.unicode() <= u' '; }

// The first line of a text (up to its first line break).
QString firstLine(const QString& text)
{
    // With no CR or LF the whole text is returned; "ab\r\ncd" gives "ab".
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            end = i;
            break;
        }
    }
    return text.left(end);
}

}  // namespace

// --- Splitting -------------------------------------------------------------------------------

bool endsBlock(const QString& line)
{
    // Only the first non-blank character decides: "  /" ends a block, "x /" does not, and an empty
    // or all-blank line returns false.
    for (const QChar c : line) {
        if (!isBlank(c))
            return c == u'/';
    }
    return false;
}

std::vector<QStringList> splitBlocks(const QStringList& lines)
{
    std::vector<QStringList> blocks;
    QStringList current;
    // The ending line itself joins no block, and two ending lines in a row give an empty block.
    // Only lines with "--" at position 0 are dropped, so " --x" is kept.
    for (const QString& line : lines) {
        if (endsBlock(line)) {
            blocks.push_back(std::move(current));
            current.clear();
        } else if (!line.startsWith(QLatin1String("--"))) {
            current << line;
        }
    }
    return blocks;
}

// --- Directives ------------------------------------------------------------------------------

QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // "\t ab \r\n" gives "ab"; an all-blank text gives an empty string once first meets last.
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

std::optional<QString> ScriptLoad::process(const QStringList& lines)
{
    QString block;
    // Every line, the last included, gets a CRLF, which condition() relies on when it skips past
    // "#ENDIF".
    for (const QString& line : lines)
        block += line + QStringLiteral("\r\n");
    if (hooks_.retarget)
        block = hooks_.retarget(block);
    block = trimBlanks(block);

    const bool declaration = block.left(8).toUpper() == QLatin1String("#DECLARE");
    if (declaration) {
        declare(block);
        // The #DECLARE block itself is not stored; the next ungoverned block sets store_ again.
        store_ = false;
    }
    // Substitution runs before #IF handling, so both a condition and the statement after #ENDIF
    // see the values. The ":VAR_" trigger is case-sensitive, while substitute() matches
    // placeholders in any case.
    if (!names_.isEmpty() && block.contains(QLatin1String(":VAR_")))
        block = substitute(block);
    if (block.left(3).toUpper() == QLatin1String("#IF"))
        block = condition(block);
    // While governed_ is above zero, the store_ an #IF left stays. At zero or below, which
    // includes after an "#IF0", each non-declaration block is stored.
    if (governed_ <= 0 && !declaration)
        store_ = true;
    // The hook hears of the file even when the block is not stored.
    if (hooks_.plsqlFile && block.startsWith(QLatin1String("#PL/SQL#")))
        hooks_.plsqlFile(plsqlFileOf(block));

    std::optional<QString> stored;
    // Blocks of five characters or fewer after trimming are neither stored nor counted, such as
    // the empty statement an #IF without #ENDIF leaves.
    if (store_ && block.size() > 5) {
        ++counter_;
        stored = block;
    }
    // For "#IF3", condition() sets governed_ to 3 and this block leaves it at 2. The next two
    // blocks leave it at 1 and then 0, so the statement and the two blocks after it follow the
    // condition.
    if (governed_ > 0)
        --governed_;
    return stored;
}

void ScriptLoad::declare(const QString& block)
{
    // The limit is checked before appending, so the 21st declaration throws and leaves the lists
    // unchanged.
    if (names_.size() >= kMaxDeclarations)
        throw TooManyDeclarations();
    // Offset 9 skips "#DECLARE" and one separator, and at most 200 characters are read. `#DECLARE
    // VAR_X "abc" tail` gives name "VAR_X" and value "abc". Without quotes the whole rest is the
    // value, and an unclosed quote takes everything after it.
    QString text = block.mid(9, 200);
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    text = text.mid(start);
    const qsizetype blank = text.indexOf(u' ');
    const QString name = (blank < 0 ? text : text.left(blank)).toUpper();
    const QString rest = blank < 0 ? QString() : text.mid(blank + 1);
    QString value = rest;
    if (const qsizetype quote = rest.indexOf(u'"'); quote >= 0) {
        const qsizetype close = rest.indexOf(u'"', quote + 1);
        value = close < 0 ? rest.mid(quote + 1) : rest.mid(quote + 1, close - quote - 1);
    }
    // A repeated name is appended again. substitute() takes slots in order, so the first value
    // wins and later slots find no placeholder left.
    names_ << name;
    values_ << value;
}

QString ScriptLoad::substitute(const QString& block) const
{
    // One pass per declaration, left to right: a value that holds its own placeholder
    // stays as it is written.
    QString text = block;
    // Slots run in declaration order, so an earlier value holding a later placeholder, such as
    // VAR_A = ":VAR_B:", is resolved in VAR_B's pass, but not the other way round.
    for (qsizetype slot = 0; slot < names_.size(); ++slot) {
        const QString placeholder = u':' + names_[slot] + u':';
        QString out;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(placeholder, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            out += QStringView(text).mid(from, at - from);
            out += values_[slot];
            from = at + placeholder.size();
        }
        // from stays 0 only when nothing matched, since a match moves it past a non-empty
        // placeholder; the text is then left as it is.
        if (from == 0)
            continue;
        out += QStringView(text).mid(from);
        text = out;
    }
    return text;
}

QString ScriptLoad::condition(const QString& block)
{
    const bool negate = block.left(6).toUpper() == QLatin1String("#IFNOT");
    QString rest = block.mid(negate ? 6 : 3);
    qsizetype end = 0;
    // The count runs to the first blank or CR. "#IF2 SELECT" gives 2; "#IF SELECT" gives an empty
    // run and "#IFX" a non-number, and both of those fall back to 1.
    while (end < rest.size() && rest[end] != u' ' && rest[end] != u'\r')
        ++end;
    const QString run = rest.left(end);
    rest = rest.mid(end);
    bool whole = false;
    int count = run.toInt(&whole);
    if (run.isEmpty() || !whole)
        count = 1;

    // Without #ENDIF the condition is empty, which fails, and nothing is governed.
    const qsizetype endif = rest.indexOf(QLatin1String("#ENDIF"), 0, Qt::CaseInsensitive);
    QString statement;
    bool result = false;
    if (endif >= 0) {
        const QString text = rest.left(endif);
        // The eight characters are "#ENDIF" plus the CRLF that process() appended after its line,
        // so "#ENDIF\r\nINSERT" yields "INSERT".
        statement = trimBlanks(rest.mid(endif + 8));
        const bool wantsRow = text.contains(QLatin1String("REZULTAT"), Qt::CaseInsensitive);
        if (hooks_.condition && !trimBlanks(text).isEmpty()) {
            const ConditionOutcome outcome = hooks_.condition(text, wantsRow);
            // When REZULTAT appears, the first value must exist and be non-zero, and a missing
            // value counts as 0. Otherwise running without error is enough. Without a hook, or
            // with a blank condition, the result stays false.
            result = wantsRow ? outcome.ran && outcome.first.value_or(0) != 0 : outcome.ran;
        }
    }
    // An #IFNOT whose condition fails or cannot run therefore stores what it governs.
    store_ = negate ? !result : result;
    governed_ = count;
    return statement;
}

QString scriptNameOfFile(const QString& path)
{
    // Either separator counts; with neither, lastIndexOf gives -1 and the whole path is the name.
    // "C:\x\a.b.sql" gives "A.B", and dot > 0 keeps ".sql" whole.
    const qsizetype slash = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    QString name = path.mid(slash + 1);
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name = name.left(dot);
    return name.toUpper();
}

QString plsqlFileOf(const QString& statement)
{
    if (!statement.startsWith(QLatin1String("#PL/SQL#")))
        return QString();
    // "#PL/SQL# pkg.sql\r\n..." gives "pkg.sql", while a name placed only on the next line gives
    // an empty string.
    return trimBlanks(firstLine(statement.mid(8)));
}

// --- Running a row ---------------------------------------------------------------------------

TableRef tableRefOf(const QString& reference, const QString& user)
{
    // The split is at the first dot: "hr.emp.x" gives owner "HR" and table "EMP.X", and "emp" with
    // user "scott" gives "SCOTT" and "EMP".
    const qsizetype dot = reference.indexOf(u'.');
    if (dot < 0)
        return {user.trimmed().toUpper(), reference.trimmed().toUpper()};
    return {reference.left(dot).trimmed().toUpper(), reference.mid(dot + 1).trimmed().toUpper()};
}

PreparedStatement prepareStatement(const QString& stored, const std::function<QString(const QString&)>& retarget,
                                   const PrepareTexts& texts)
{
    using Kind = PreparedStatement::Kind;
    PreparedStatement p;
    // Both markers are matched case-sensitively and before anything else; "#ENABLE# hr.emp" gives
    // reference "hr.emp" and mode "ENABLE".
    for (const auto& [marker, mode] : {std::pair{"#ENABLE#", "ENABLE"}, std::pair{"#DISABLE#", "DISABLE"}}) {
        const QLatin1String m(marker);
        if (stored.startsWith(m)) {
            p.kind = Kind::EnableDisable;
            p.reference = trimBlanks(firstLine(stored.mid(m.size())));
            p.mode = QLatin1String(mode);
            return p;
        }
    }
    p.text = stored;
    p.fileName = plsqlFileOf(stored);
    // The second test catches a "#PL/SQL#" line with no file name. It ends as MissingFile, with an
    // error that starts with the blank.
    if (!p.fileName.isEmpty() || stored.startsWith(QLatin1String("#PL/SQL#"))) {
        const std::optional<QString> content =
            p.fileName.isEmpty() ? std::nullopt : platform::readText(platform::localPath(p.fileName));
        if (!content) {
            p.kind = Kind::MissingFile;
            p.error = p.fileName + u' ' + texts.missingFile;
            return p;
        }
        // Only a file's text is cleaned and retargeted here; any other stored text runs as stored.
        // A readable but blank file ends as Empty, not MissingFile.
        p.text = f_pocistiNiz(*content);
        if (retarget)
            p.text = retarget(p.text);
    }
    if (trimBlanks(p.text).isEmpty())
        p.kind = Kind::Empty;
    return p;
}

QString f_pocistiNiz(const QString& niz)
{
    const qsizetype semicolon = niz.lastIndexOf(u';');
    if (semicolon < 0)
        return niz;
    // The test looks at up to eleven characters before the last ";". "BEGIN NULL; END;\r\n/\r\n"
    // is cut after "END;", while "SELECT 1 FROM dual;" stays whole. The match is a plain
    // substring, so "APPEND(x);" is cut as well.
    const qsizetype from = std::max<qsizetype>(0, semicolon - 11);
    if (!niz.mid(from, semicolon - from).contains(QLatin1String("END"), Qt::CaseInsensitive))
        return niz;
    return niz.left(semicolon + 1);
}

bool DopustnaNapaka(const QString& napaka)
{
    // The text is upper-cased first, so case does not matter. A DROP TABLE without "TMP_" anywhere
    // is not tolerated, even if the text also holds DROP INDEX.
    const QString text = napaka.toUpper();
    if (text.contains(QLatin1String("DROP TABLE ")))
        return text.contains(QLatin1String("TMP_"));
    return text.contains(QLatin1String("DROP CONSTRAINT")) || text.contains(QLatin1String("DROP INDEX"));
}

bool RetryPolicy::retry(const QString& errorMessage)
{
    // A message holding both codes is treated as ORA-04068 while that retry is still unused.
    if (errorMessage.contains(QLatin1String("ORA-04068")) && !retried04068_) {
        retried04068_ = true;
        return true;
    }
    if (errorMessage.contains(QLatin1String("ORA-01555")) && retries01555_ < kSnapshotRetries) {
        ++retries01555_;
        return true;
    }
    return false;
}

std::optional<QString> runWithRetries(const std::function<std::optional<QString>()>& attempt)
{
    // Each call gets a fresh policy, so the limits apply per statement: at most six attempts,
    // being the first plus one ORA-04068 retry plus four ORA-01555 retries.
    RetryPolicy policy;
    for (;;) {
        std::optional<QString> error = attempt();
        if (!error || !policy.retry(*error))
            return error;
    }
}

Outcome outcomeOf(const PreparedStatement& prepared, const std::optional<QString>& error, const QString& emptyText)
{
    using Kind = PreparedStatement::Kind;
    Outcome o;
    switch (prepared.kind) {
    case Kind::Run:
        if (!error) {
            o = {QStringLiteral("X"), QString(), true};
        } else {
            // A tolerated failure stays recorded as one, but does not stop a run.
            o = {QStringLiteral("E"), *error, DopustnaNapaka(prepared.text)};
        }
        break;
    case Kind::EnableDisable:
        o = error ? Outcome{QStringLiteral("E"), *error, false} : Outcome{QStringLiteral("X"), QString(), true};
        break;
    case Kind::MissingFile:
        // MissingFile and Empty never count as success, so with stopOnError they end a run.
        o = {QStringLiteral("E"), prepared.error, false};
        break;
    case Kind::Empty:
        o = {QStringLiteral("E"), emptyText, false};
        break;
    }
    // Every message is cut to kMaxErrorLength characters, including a file error or emptyText.
    o.err = o.err.left(kMaxErrorLength);
    return o;
}

// --- A run of rows ----------------------------------------------------------------------------

bool keepsTheTransaction(const QString& statement)
{
    // The first word, past blanks and comments.
    qsizetype i = 0;
    const qsizetype n = statement.size();
    for (;;) {
        // Control characters are skipped along with spaces. A "--" comment jumps to its newline,
        // which the next pass then skips.
        while (i < n && (statement[i].isSpace() || statement[i] < u' '))
            ++i;
        if (statement.mid(i, 2) == QLatin1String("--")) {
            i = statement.indexOf(u'\n', i);
            // An unterminated comment leaves no first word, so the statement counts as not keeping
            // the transaction.
            if (i < 0)
                return false;
        } else if (statement.mid(i, 2) == QLatin1String("/*")) {
            i = statement.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                return false;
            i += 2;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < n && statement[end].isLetter())
        ++end;
    const QString word = statement.mid(i, end - i).toUpper();
    return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE") ||
           word == QLatin1String("MERGE") || word == QLatin1String("SELECT");
}

void RowRun::commitPending()
{
    // pending_ is cleared only after commit returns, so a commit that throws leaves the outcomes
    // pending.
    if (!pending_)
        return;
    db_.commit();
    pending_ = false;
}

RowRun::Result RowRun::run(const std::vector<RunRow>& rows, const std::atomic<bool>& stop,
                           const std::function<void(int index, const QString& text)>& started)
{
    Result result;
    try {
        // The stop flag is read only between rows; a statement that is running is not cut short.
        for (size_t index = 0; index < rows.size() && !stop.load(); ++index) {
            const RunRow& row = rows[index];
            // With longStatement at 1900, a 1899-character text is used as listed, while a
            // 1900-character one is fetched whole by its rowid.
            const QString text = row.stored.size() < options_.longStatement ? row.stored : db_.longText(row.rowid);
            result.lastText = text;
            if (started)
                started(int(index), text);
            const PreparedStatement prepared = prepareStatement(text, options_.retarget, options_.texts);
            std::optional<QString> error;
            bool keeps = true;
            switch (prepared.kind) {
            case PreparedStatement::Kind::Run:
                keeps = keepsTheTransaction(prepared.text);
                // Outcomes already written are committed on their own before a statement that may
                // end or undo the transaction they sit in.
                if (!keeps)
                    commitPending();
                error = runWithRetries([&] { return db_.run(prepared.text); });
                break;
            case PreparedStatement::Kind::EnableDisable:
                keeps = false;
                commitPending();
                error = db_.enableDisable(prepared.reference, prepared.mode);
                break;
            // MissingFile and Empty run nothing; keeps stays true and outcomeOf records the
            // failure.
            default:
                break;
            }
            const Outcome outcome = outcomeOf(prepared, error, options_.emptyText);
            db_.write(row.rowid, outcome);
            result.outcomes.push_back(outcome);
            if (!pending_)
                oldestPending_ = db_.clock();
            pending_ = true;
            // After a failure the commit makes its "E" outcome durable before the run stops or
            // goes on.
            if (!keeps || !outcome.success || db_.clock() - oldestPending_ >= kCommitIntervalMs)
                commitPending();
            if (!outcome.success && options_.stopOnError) {
                result.failedAndStopped = true;
                break;
            }
        }
        commitPending();
    } catch (const ora::OracleError& e) {
        // Only OracleError is caught here; any other exception leaves run() without the final
        // commit.
        result.error = e.message();
        // What was written before the failure is kept, if the session still can.
        try {
            // A second failure while committing is dropped, so result.error keeps the first
            // message.
            commitPending();
        } catch (const ora::OracleError&) {
        }
    }
    return result;
}

// --- Statistics ------------------------------------------------------------------------------

std::vector<QStringList> statisticsTable(const std::vector<StatRow>& rows, bool notExecuted, bool errors,
                                         bool deleted)
{
    // The column of a status: its place in "__XNED".
    auto columnOf = [](const QString& stat) -> int {
        static const QString order = QStringLiteral("__XNED");
        // The search starts at index 2, so the "_" padding never matches. "X" maps to StatOK, "N"
        // to StatNotExecuted, "E" to StatErrors and "D" to StatDeleted. An empty or other status
        // gives -1 and is skipped, though its script still gets a row.
        const qsizetype at = stat.isEmpty() ? -1 : order.indexOf(stat[0], 2);
        return at < 0 ? -1 : int(StatOK + (at - 2));
    };
    std::vector<QStringList> table;
    std::vector<std::vector<qint64>> counts;
    QHash<QString, size_t> index;
    for (const StatRow& r : rows) {
        // The newline keeps owner and name apart, so one script under two owners gives two rows.
        // The date kept is that of the first row seen.
        const QString key = r.owner + u'\n' + r.name;
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, table.size());
            QStringList row(StatColumns);
            row[StatScript] = r.name;
            row[StatUser] = r.owner;
            row[StatDate] = r.date;
            table.push_back(row);
            counts.emplace_back(StatColumns, 0);
        }
        if (const int column = columnOf(r.stat); column >= 0) {
            counts[*it][column] += r.count;
            // The cell shows the running sum, so two "E" rows with counts 2 and 3 show "5"; a
            // status never seen leaves its cell empty.
            table[*it][column] = QString::number(counts[*it][column]);
        }
    }
    if (!notExecuted && !errors && !deleted)
        return table;
    std::vector<QStringList> kept;
    for (size_t i = 0; i < table.size(); ++i) {
        // Ticked boxes combine with "or": a script stays when any ticked column has a count above
        // zero.
        if ((notExecuted && counts[i][StatNotExecuted] > 0) || (errors && counts[i][StatErrors] > 0) ||
            (deleted && counts[i][StatDeleted] > 0))
            kept.push_back(table[i]);
    }
    return kept;
}

}  // namespace script
