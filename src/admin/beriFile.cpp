#include "admin/beriFile.h"

#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "ui_beriFile.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

const shell::Statements statements = {
    {"quBeriPot", {"begin", "  :retPot:=vlmr.pckOsnUtil.getPot;", "end;"},
     {{"retPot", VariableType::String, nullptr, ora::BindDirection::Out}}},
    // Lines are read whole up to UTL_FILE's longest line; an error inside the loop
    // closes the file and is noted at the end of the text.
    {"quBeri",
     {"DECLARE",
      "  niz VARCHAR2(32767);",
      "  fd UTL_FILE.FILE_TYPE;",
      "  lnRetNiz PLS_INTEGER:=0;",
      "BEGIN",
      "    :retNiz:='';",
      "    BEGIN",
      "        fd:=utl_file.fOpen(:direktorij,:datoteka,'R',32767);",
      "    EXCEPTION",
      "      WHEN OTHERS THEN",
      "           :retNiz:='NE MOREM ODPRETI DATOTEKE ';",
      "          utl_file.fclose(fd);",
      "          RETURN;",
      "    END;",
      " ",
      "",
      "  LOOP",
      "    BEGIN",
      "       UTL_FILE.GET_LINE(fd,niz);",
      "       IF lnRetNiz+length(niz)>=32000 THEN",
      "          :retNiz:=:retNiz || chr(13)  || chr(10) || chr(13)  || chr(10) || 'PREVELIKA DATOTEKA';",
      "          EXIT;",
      "       END if;",
      "       :retNiz:=:retNiz|| chr(13)  || chr(10) || niz;",
      "       lnRetNiz:=length(:retNiz);",
      "    EXCEPTION",
      "       WHEN NO_DATA_FOUND THEN     ",
      "          EXIT;",
      "       WHEN OTHERS THEN",
      "          :retNiz:=:retNiz || chr(13)  || chr(10) || chr(13)  || chr(10) || 'NAPAKA PRI BRANJU: ' || SQLERRM;",
      "          EXIT;",
      "    END;",
      "  END loop;",
      "  utl_file.fclose(fd);",
      "  RETURN;",
      "END;"},
     {{"retNiz", VariableType::String, nullptr, ora::BindDirection::InOut}, {"direktorij"}, {"datoteka"}}},
};

}  // namespace

TfmBeriFile::TfmBeriFile(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmBeriFile>())
{
    ui->setupUi(this);
    makeStatements(statements, main.osOracle, {{&quBeriPot, "quBeriPot"}, {&quBeri, "quBeri"}});
    // Plain text: no SQL colours.
    ui->meTekst->setLexer(nullptr);
    ui->meTekst->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui->meTekst->setReadOnly(false);
    shell::onClickGuarded(this, {{ui->btRead, &TfmBeriFile::btReadClick}});
    // Read is the default button: Enter in either field presses it.
    for (QLineEdit* edit : {ui->edPath, ui->edFileName})
        connect(edit, &QLineEdit::returnPressed, ui->btRead, &QPushButton::click);
    shell::onClick(this, {{ui->btExit, &QWidget::close}, {ui->tbSave, &TfmBeriFile::tbSaveClick}});
    connect(ui->tbCopy, &QToolButton::clicked, ui->meTekst, &QsciScintilla::copy);
    connect(ui->tbSelectAll, &QToolButton::clicked, ui->meTekst, [this] { ui->meTekst->selectAll(); });
    shell::onClick(this, {{ui->tbFind, &TfmBeriFile::tbFindClick}, {ui->edFind, &TfmBeriFile::tbFindClick}});
    applyLanguage();
    // The server's directory and the file are read on the worker; Escape and closing the
    // window break the read, and Read waits for the run. A directory typed before the
    // server's has come is kept.
    steps_ = new shell::StepRun(this);
    steps_->breakOnStop(main.osOracle);
    steps_->disableWhileRunning({ui->btRead});
    steps_->start(shell::StepRun::execute(quBeriPot, [this](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(outcome.errorMessage);
        else if (!ui->edPath->isModified())
            ui->edPath->setText(quBeriPot->getVariable(QStringLiteral("retPot")).asText());
        return outcome.ok;
    }));
    ActiveControl = ui->edFileName;
}

TfmBeriFile::~TfmBeriFile() = default;

void TfmBeriFile::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"", "Prikaži Oracle datoteko"},
        {"laPath", "Direktorij"},
        {"laFileName", "Datoteka"},
        {"btRead", "&Beri"},
        {"btExit", "&Konec"},
        {"tbSave", "Shrani", "Shrani"},
        {"tbCopy", "Kopiraj", "Kopiraj"},
        {"tbSelectAll", "Izberi vse", "Izberi vse"},
        {"tbFind", "Najdi", "Najdi naslednje mesto besedila"},
    };
    static const shell::MessageText<TfmBeriFile> messages[] = {
        {&TfmBeriFile::nizNotSaved, "The file %1 could not be written.", "Datoteke %1 ni mogoče zapisati."},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
}

void TfmBeriFile::btReadClick()
{
    if (steps_->isRunning())
        return;
    quBeri->setVariable(QStringLiteral("direktorij"), ui->edPath->text());
    quBeri->setVariable(QStringLiteral("datoteka"), ui->edFileName->text());
    steps_->start(shell::StepRun::execute(quBeri, [this](const RunOutcome& outcome) {
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
            return false;
        }
        ui->meTekst->clear();
        ui->meTekst->setText(quBeri->getVariable(QStringLiteral("retNiz")).asText());
        return true;
    }));
}

void TfmBeriFile::tbSaveClick()
{
    const QString path = platform::saveFileName({QString(), QString(), QStringLiteral("*.txt"), QStringLiteral("txt"), QString()});
    if (!path.isEmpty() && !ui->meTekst->saveFile(path))
        platform::showMessage(nizNotSaved.arg(path));
}

void TfmBeriFile::tbFindClick()
{
    const QString what = ui->edFind->text();
    if (what.isEmpty()) {
        ui->edFind->setFocus();
        return;
    }
    // From the caret on, case ignored, round the end to the beginning.
    if (!ui->meTekst->findFirst(what, false, false, false, true))
        QApplication::beep();
}
