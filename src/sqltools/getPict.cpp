/*
 * Shows one field of a data set, either as a picture or as text, through a read-only link, and
 * lets the user replace it from a file. viewField sets the field and whether loading is allowed,
 * while showField alone only rebinds and leaves popravljanje as it was. A load checks that
 * permission, asks for a file, reads it with getpict and hands the value to getpict::store for the
 * bound field.
 */
#include "sqltools/getPict.h"

#include "oracle/oracledataset.h"
#include "platform/messages.h"
#include "shell/dbcontrols.h"
#include "shell/handlers.h"
#include "sqltools/getpictlogic.h"
#include "ui_getPict.h"

TfmGetPict::TfmGetPict(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmGetPict>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmGetPict"));
    ActiveControl = ui->LoadButton;
    nizErr = QStringLiteral("This result cannot be changed: a value can only be loaded into a result that "
                            "selects the ROWID of its table.");
    shell::onClick(this, {{ui->LoadButton, &TfmGetPict::LoadButtonClick}, {ui->btExit, &TfmGetPict::btExitClick}});
}

TfmGetPict::~TfmGetPict() = default;

void TfmGetPict::viewField(OracleDataSet* dataSet, const QString& fieldName, bool picture, bool editable)
{
    showField(dataSet, fieldName, picture);
    popravljanje = editable;
}

void TfmGetPict::showField(OracleDataSet* dataSet, const QString& fieldName, bool picture)
{
    dataSet_ = dataSet;
    fieldName_ = fieldName;
    pImage = picture;
    ui->LoadButton->setText(picture ? QStringLiteral("Load Image") : QStringLiteral("Load text"));
    ui->sbImage->setVisible(picture);
    ui->DBMemo->setVisible(!picture);
    // The previous link goes first, so calling showField again leaves only the new field bound.
    delete link_;
    link_ = new shell::DbFieldLink(picture ? static_cast<QWidget*>(ui->DBImage) : ui->DBMemo, dataSet, fieldName,
                                   this);
    // The text changes only by a loaded file.
    link_->setReadOnly(true);
}

void TfmGetPict::LoadButtonClick()
{
    // Loading is refused with nizErr until viewField has allowed editing and a data set has been
    // bound.
    if (!popravljanje || !dataSet_) {
        platform::showMessage(nizErr);
        return;
    }
    platform::FileDialog dialog;
    if (pImage) {
        dialog.filter = QStringLiteral("Bitmaps (*.bmp,*.jpg)|*.jpg;*.bmp");
    } else {
        dialog.filter = QStringLiteral("teksti|*.txt");
        dialog.defaultExt = QStringLiteral("txt");
    }
    const QString path = platform::openFileName(dialog);
    // A cancelled dialog gives an empty path and changes nothing.
    if (path.isEmpty())
        return;
    const getpict::Loaded loaded = pImage ? getpict::readPicture(path) : getpict::readText(path);
    // A failed read is reported, and the field stays as it was.
    if (!loaded.ok()) {
        platform::messageBox(loaded.error, platform::DialogType::Error, platform::Btn::OK);
        return;
    }
    shell::BusyCursor busy;
    // The value is stored into the data set and field that showField last bound.
    guarded([&] { getpict::store(*dataSet_, fieldName_, loaded.value); });
}

void TfmGetPict::btExitClick() { close(); }
