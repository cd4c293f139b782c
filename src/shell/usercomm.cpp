#include "shell/usercomm.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "shell/language.h"
#include "shell/mainstate.h"
#include "shell/usercommlogic.h"
#include "ui_usercomm.h"

#include <QFontDatabase>

TfmComments::TfmComments(MainState& context, QWidget* parent)
    : QDialog(parent), context_(context), ui(std::make_unique<Ui::TfmComments>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    applyLanguage();
    ui->meComments->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    file_ = usercomm::commentsFile(context_.currCommentsFile);
    saved_ = usercomm::readComments(file_).value_or(QString());
    ui->meComments->setPlainText(saved_);
    ui->meComments->setFocus();

    connect(ui->btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(ui->btExit, &QPushButton::clicked, this, [this] { reject(); });
}

TfmComments::~TfmComments() = default;

void TfmComments::applyLanguage()
{
    const shell::MessageText<TfmComments> messages[] = {
        {&TfmComments::nizSaveChanges, "Save Changes", "Shrani spremembe?"},
        {&TfmComments::nizCannotWrite, "Cannot create file \"%1\".", "Ne morem zapisati datoteke \"%1\"."},
    };
    const shell::SlovenianText slovenian[] = {{"", "Uporabniške pripombe"}};
    shell::applyLanguage(this, context_.slovenian(), slovenian, messages);
    if (!context_.slovenian())
        return;
    // The buttons take the main window's shared texts.
    ui->btSave->setText(context_.nizSave);
    ui->btExit->setText(context_.nizExit);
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
        platform::messageBox(nizSaveChanges, platform::DialogType::Confirmation,
                             platform::Btn::Yes | platform::Btn::No) == platform::mr::Yes &&
        !btSaveClick())
        return;
    QDialog::done(result);
}
