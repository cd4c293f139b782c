#include "schematools/grantAll.h"

#include "platform/messages.h"
#include "oracle/oraclequery.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "shell/textops.h"
#include "ui_grantAll.h"

#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kAutoDelayMs = 1000;
constexpr int kHeightPlain = 252;   // no failures shown
constexpr int kHeightErrors = 520;  // the failure memo shown

const QString ownerPlaceholder = QStringLiteral("XXXXX");

// The part both blocks share up to the statement of one object. The failure list holds
// at most 51 names of at most 128 characters and the closing line, so it never outgrows
// its variable; the server's own message reaches the window when the block fails.
QStringList blockHead(const char* excluded)
{
    return {"declare",
            "  lFilter varchar2(100) := :vFilter;",
            "  akcija varchar2(20) := :vAkcija;",
            "  akc varchar2(20);",
            "  uporabnik varchar2(300) := :vUporabnik;",
            "  tip varchar2(100) := :vTip;",
            "  pravice varchar2(100) := :vPravice;",
            "  lastnik varchar2(128) := :vLastnik;",
            "  type tObjekt is record (tip varchar2(30), ime varchar2(128));",
            "  type tObjekti is table of tObjekt index by binary_integer;",
            "  objekti tObjekti;",
            "  Izhod varchar2(8000) := '';",
            "  napak number := 0;",
            "  niz varchar2(1000);",
            "  ime varchar2(300);",
            "  toFrom varchar2(10) := ' TO ';",
            "  stevilo number := 0;",
            "  st number;",
            "  uspeh boolean;",
            "begin",
            "  akc := upper(akcija);",
            "  if akc is null or akc not in ('GRANT', 'REVOKE') then",
            "    :vIzhod := 'ACTION IS GRANT OR REVOKE!';",
            "  else",
            "    if akc = 'REVOKE' then",
            "      toFrom := ' FROM ';",
            "    end if;",
            "    for o in (select * from dba_objects",
            "               where owner = lastnik and object_name like upper(lFilter)",
            "                 and instr(tip, object_type) > 0",
            QString("                 and object_name not in (%1)").arg(QLatin1String(excluded)),
            "               order by object_name, object_type) loop",
            // A package and its body are one object for a grant: one statement.
            "      if stevilo = 0 or objekti(stevilo).ime <> o.object_name then",
            "        stevilo := stevilo + 1;",
            "        objekti(stevilo).tip := o.object_type;",
            "        objekti(stevilo).ime := o.object_name;",
            "      end if;",
            "    end loop;",
            "    for st in 1 .. stevilo loop",
            // The object's name in double quotes: exactly the dictionary's object, whatever
            // its name holds. The grantee comes written as a statement writes a name.
            "      ime := '\"' || replace(objekti(st).ime, '\"', '\"\"') || '\"';",
            "      if objekti(st).tip = 'TABLE' then",
            "        niz := akc || ' ' || pravice || ' ON ' || ime || toFrom || uporabnik;",
            "      else",
            "        niz := akc || ' EXECUTE ON ' || ime || toFrom || uporabnik;",
            "      end if;"};
}

const QStringList blockTail = {
    "      if not uspeh then",
    "        napak := napak + 1;",
    "        Izhod := Izhod || objekti(st).ime || chr(13) || chr(10);",
    "        if napak > 50 then",
    "          Izhod := Izhod || ' VEČ KOT 50 NAPAK' || chr(13) || chr(10);",
    "          exit;",
    "        end if;",
    "      end if;",
    "    end loop;",
    "    if napak = 0 then",
    "      :vIzhod := 'OK';",
    "    else",
    "      :vIzhod := Izhod;",
    "    end if;",
    "  end if;",
    "end;"};

// The connected user's objects: each statement is run here (parsing runs DDL).
QStringList ownBlock()
{
    QStringList lines = blockHead("'PCKSEMAPHORSERVER'");
    const QStringList function{"  function IzvediSQL(stavek varchar2) return boolean is",
                                                     "    c integer;",
                                                     "  begin",
                                                     "    c := dbms_sql.open_cursor;",
                                                     "    dbms_sql.parse(c, stavek, dbms_sql.v7);",
                                                     "    dbms_sql.close_cursor(c);",
                                                     "    return true;",
                                                     "  exception when others then",
                                                     "    if dbms_sql.is_open(c) then dbms_sql.close_cursor(c); end if;",
                                                     "    return false;",
                                                     "  end;"};
    const qsizetype at = lines.indexOf(QStringLiteral("begin"));
    lines = lines.mid(0, at) + function + lines.mid(at);
    lines << "      uspeh := IzvediSQL(niz);" << blockTail;
    return lines;
}

// Another owner's objects: each statement goes to the owner's procedure.
QStringList otherOwnerBlock()
{
    QStringList lines = blockHead("'PCKSEMAPHORSERVER', 'DODELIPRAVICE'");
    lines << "      begin"
          << "        XXXXX.dodeliPravice(niz);"
          << "        uspeh := true;"
          << "      exception when others then"
          << "        uspeh := false;"
          << "      end;"
          << blockTail;
    return lines;
}

const std::vector<shell::StatementVariable> blockVariables = {
    {"vFilter", VariableType::String},     {"vAkcija", VariableType::String},
    {"vUporabnik", VariableType::String},  {"vTip", VariableType::String},
    {"vPravice", VariableType::String},    {"vLastnik", VariableType::String},
    {"vIzhod", VariableType::String, nullptr, ora::BindDirection::Out},
};

const shell::Statements statements = {
    {"quPravice", ownBlock(), blockVariables},
    {"quPraviceRazlicenUser", otherOwnerBlock(), blockVariables},
};

const shell::SlovenianText slovenianTexts[] = {
    {"", "Pravice"},
    {"laOwner", "Lastnik:"},
    {"laTip", "Tip:"},
    {"laPravice", "Pravice:"},
    {"laUporabnik", "Uporabnik:"},
    {"rbGrant", "Dodaj"},
    {"rbRevoke", "Odvzemi"},
};

}  // namespace

namespace grants {

QStringList blockForOwner(const QStringList& block, const QString& owner)
{
    QStringList lines = block;
    for (QString& line : lines) {
        const qsizetype at = line.indexOf(ownerPlaceholder);
        if (at >= 0) {
            line.replace(at, ownerPlaceholder.size(), shell::sqlName(owner));
            break;
        }
    }
    return lines;
}

QString resultLines(const QString& result)
{
    QString text = result;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

}  // namespace grants

TfmGrantAll::TfmGrantAll(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmGrantAll>())
{
    ui->setupUi(this);
    // The name the main window's chooser looks for.
    setObjectName(QStringLiteral("fmGrantAll"));
    ActiveControl = ui->edFilter;

    makeStatements(statements, main.osOracle,
                   {{&quPravice, "quPravice"}, {&quPraviceRazlicenUser, "quPraviceRazlicenUser"}});
    steps_ = new shell::StepRun(this);

    tiAuto = new QTimer(this);
    tiAuto->setObjectName(QStringLiteral("tiAuto"));
    tiAuto->setInterval(kAutoDelayMs);
    tiAuto->setSingleShot(true);
    connect(tiAuto, &QTimer::timeout, this, [this] { tiAutoTimer(); });

    shell::onClickGuarded(this, {{ui->btGrantee, &TfmGrantAll::btGranteeClick}});
    shell::onClick(this, {{ui->btExit, &QWidget::close}});

    showFailures(false);
    applyLanguage();
    if (ui->edOwner->text().isEmpty())
        ui->edOwner->setText(main.currOwner.toUpper());
}

TfmGrantAll::~TfmGrantAll() = default;

void TfmGrantAll::applyLanguage()
{
    if (main.slovenian()) {
        ui->btGrantee->setText(main.nizStart);
        ui->btExit->setText(main.nizExit);
    }
    shell::applyLanguage(this, main.slovenian(), slovenianTexts);
}

void TfmGrantAll::btGranteeClick() { startRun({}); }

bool TfmGrantAll::lastRunOk() const { return lastResult_ == QLatin1String("OK"); }

bool TfmGrantAll::isRunning() const { return steps_->isRunning(); }

void TfmGrantAll::startRun(std::function<void()> ended)
{
    // Owner and grantee are read as the server reads a name typed into a statement:
    // in capitals, or exactly as written between double quotes.
    const QString owner = shell::typedName(ui->edOwner->text());
    const bool ownObjects = owner == main.connUser.toUpper();

    ui->meError->clear();
    showFailures(false);

    if (owner.isEmpty()) {
        showResult(QStringLiteral("The owner is empty."));
        if (ended)
            ended();
        return;
    }
    OracleQuery* q = ownObjects ? quPravice : quPraviceRazlicenUser;
    if (!ownObjects)
        q->setSqlLines(grants::blockForOwner(statementDef(statements, "quPraviceRazlicenUser").sql, owner));
    q->setVariable(QStringLiteral("vFilter"), ui->edFilter->text());
    q->setVariable(QStringLiteral("vTip"), ui->edTip->text());
    q->setVariable(QStringLiteral("vPravice"), ui->edPravice->text());
    q->setVariable(QStringLiteral("vLastnik"), owner);
    q->setVariable(QStringLiteral("vUporabnik"), shell::sqlName(shell::typedName(ui->edUporabnik->text())));
    q->setVariable(QStringLiteral("vAkcija"), ui->rbGrant->isChecked() ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"));

    // The block runs on the worker; the window stays responsive and shows that it works.
    // A second Start waits for the first run's end.
    ui->laAction->setText(QStringLiteral("WORKING"));
    ui->btGrantee->setEnabled(false);
    steps_->start(shell::StepRun::execute(q,
                                          [this, q](const RunOutcome& outcome) {
                                              // The server's own message when the block fails: a missing
                                              // procedure, missing rights, ...
                                              showResult(outcome.ok ? q->variableText(QStringLiteral("vIzhod"))
                                                                    : outcome.errorMessage);
                                              return true;
                                          }),
                  [this, ended = std::move(ended)](bool) {
                      ui->btGrantee->setEnabled(true);
                      if (ended)
                          ended();
                  });
}

void TfmGrantAll::showResult(const QString& result)
{
    lastResult_ = result;
    if (result == QLatin1String("OK")) {
        ui->laAction->setText(QStringLiteral("OK"));
        return;
    }
    ui->laAction->setText(QStringLiteral("ERRORS"));
    ui->meError->setPlainText(grants::resultLines(result));
    showFailures(true);
}

// The failure memo takes the room the empty space below the fields takes without it, and
// grows and shrinks with the window.
void TfmGrantAll::showFailures(bool on)
{
    ui->meError->setVisible(on);
    ui->spFill->changeSize(0, 0, QSizePolicy::Minimum, on ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    ui->layMain->invalidate();
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    const int height = on ? kHeightErrors : kHeightPlain;
    if (frame->isWindow() && frame->isVisible() && frame->screen()) {
        // A window of its own (shown modally) grows about its centre and stays on the screen.
        const QRect before = frame->frameGeometry();
        const QSize after(before.width(), before.height() + height - frame->height());
        frame->resize(frame->width(), height);
        frame->move(shell::centredOn(after, before, frame->screen()->availableGeometry()).topLeft());
        return;
    }
    frame->resize(frame->width(), height);
}

void TfmGrantAll::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    if (pAuto && lastResult_.isEmpty())
        tiAuto->start();
}

void TfmGrantAll::tiAutoTimer()
{
    tiAuto->stop();
    guarded([this] {
        startRun([this] {
            const bool ok = lastRunOk();
            emit autoRunEnded(ok, lastResult_);
            // A failed run stays in view, unless the batch must go on without anyone.
            if (ok || pCloseAlways || platform::unattended())
                close();
        });
    });
}

void TfmGrantAll::FormClose() { tiAuto->stop(); }

void TfmGrantAll::batchGrant(shell::BatchCall& call)
{
    auto* w = call.create<TfmGrantAll>(QStringLiteral("TfmGrantAll"));
    if (!w)
        return;
    w->ui->edFilter->setText(QStringLiteral("%"));
    w->ui->rbGrant->setChecked(true);
    w->ui->edOwner->setText(call.line.p1);
    w->ui->edUporabnik->setText(call.line.p2);
    w->pAuto = true;
    w->pCloseAlways = call.hosted;
    bool ended = false;
    bool failed = false;
    QObject::connect(w, &TfmGrantAll::autoRunEnded, w, [&ended, &failed, &call](bool ok, const QString& result) {
        ended = true;
        if (ok)
            return;
        failed = true;
        std::fprintf(stderr, "GRANT %s %s: ERRORS\n%s\n", qPrintable(call.line.p1), qPrintable(call.line.p2),
                     qPrintable(grants::resultLines(result)));
        std::fflush(stderr);
    });
    // The window waits through the kit's modal showing until it closes: after its run, or
    // when it was closed before its run ended, which did not do the command's work.
    call.show(w, shell::Shown::Modal);
    if (!ended) {
        std::fprintf(stderr, "GRANT %s %s: not finished\n", qPrintable(call.line.p1), qPrintable(call.line.p2));
        std::fflush(stderr);
        call.fail();
        if (call.hosted)
            call.context.pExecuteScriptNapaka = true;
    } else if (failed) {
        call.keepProgramOpen();
        if (call.hosted)
            call.context.pExecuteScriptNapaka = true;
    }
}
