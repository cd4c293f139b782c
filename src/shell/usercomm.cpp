#include "shell/usercomm.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/usercommlogic.h"
#include "ui_usercomm.h"

#include <QFontDatabase>

TfmComments::TfmComments(MainContext& context, QWidget* parent)
    : ToolDialog(context, parent), ui(std::make_unique<Ui::TfmComments>())
{
    ui->setupUi(this);
    applyLanguage();
    ui->meComments->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    file_ = usercomm::commentsFile(main.currCommentsFile);
    saved_ = usercomm::readComments(file_).value_or(QString());
    ui->meComments->setPlainText(saved_);
    ui->meComments->setFocus();

    shell::onClick(this, {{ui->btSave, &TfmComments::btSaveClick}, {ui->btExit, &QDialog::reject}});
}

TfmComments::~TfmComments() = default;

void TfmComments::applyLanguage()
{
    const shell::MessageText<TfmComments> messages[] = {
        {&TfmComments::nizSaveChanges, "Save Changes", "Shrani spremembe?"},
        {&TfmComments::nizCannotWrite, "Cannot create file \"%1\".", "Ne morem zapisati datoteke \"%1\"."},
    };
    const shell::SlovenianText slovenian[] = {
        {"", "Uporabniške pripombe"},
        {"btSave", shell::shared::save},
        {"btExit", shell::shared::exit},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
}

bool TfmComments::btSaveClick()
{
    const QString text = ui->meComments->toPlainText();
    if (!usercomm::writeComments(file_, text)) {
        platform::showMessage(nizCannotWrite.arg(platform::displayPath(platform::localPath(file_))));
        return false;
    }
    saved_ = text;
    return true;
}

void TfmComments::done(int result)
{
    if (ui->meComments->toPlainText() != saved_ &&
        platform::askYesNo(nizSaveChanges) &&
        !btSaveClick())
        return;
    ToolDialog::done(result);
}
