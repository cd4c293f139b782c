/*
 * Implements the settings dialog over the main window's MainState. The parameters page copies
 * fields into controls and back. The special page stores one parameter through three prepared
 * statements. The macro page edits macros_ through two grids and a text box. fillControls fills
 * the parameters page and settingsShown snapshots it into filledSettings_, so reject can spot
 * changes; savedMacros_ does the same for the macro file and is reset on each read or save. Grid
 * edits reach macros_ through itemChanged and textChanged, while showMacros rebuilds the grids
 * with showingMacros_ set so those handlers ignore its own writes.
 */
#include "shell/setup.h"

#include "oracle/common/error.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/ikript.h"
#include "shell/language.h"
#include "shell/lastversion.h"
#include "shell/maincontext.h"
#include "shell/settings.h"
#include "shell/statements.h"
#include "shell/toolwindow.h"
#include "ui_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QIntValidator>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// The own parameter table: a parameter is counted, then updated or inserted.
const shell::Statements statements = {
    {"quCount", {" select count(*) stevilo from zaqi_util.velmoraSys ", "   where sysSprem=:sprem"},
     {{"sprem", VariableType::String}}},
    {"quUpdate", {" update zaqi_util.velmoraSys ", "   set sysVred=:vred, sysOpis=:opis", " where sysSprem=:sprem"},
     {{"sprem", VariableType::String}, {"vred", VariableType::String}, {"opis", VariableType::String}}},
    {"quInsert", {" insert into zaqi_util.velmoraSys ", "   values(:sprem,:vred,:opis)"},
     {{"sprem", VariableType::String}, {"vred", VariableType::String}, {"opis", VariableType::String}}},
};

// The controls that show a text field of the main window as it is and give it back so.
struct TextSetting {
    // The object name looked up under the dialog; controlText and setControlText try a line edit
    // first and a combo box second, so every name here must be one of the two.
    const char* control;  // a line edit or a combo box
    // A pointer to a QString member of MainState, read and written as main.*field, so one entry
    // drives both directions.
    QString MainState::*field;
};
// fillControls walks this table to fill the controls and applySettings walks it to copy them back,
// so an added pair is covered both ways without further code.
const TextSetting textSettings[] = {
    {"edUser", &MainState::connUser},
    {"edPassword", &MainState::connPassword},
    {"edPasswordUtil", &MainState::connPasswordUtil},
    {"edServer", &MainState::connServer},
    {"edLanguage", &MainState::currLanguage},
    {"edVelmoraUser", &MainState::CurrentUserIpl},
    {"cbForceOCI", &MainState::currForceOCI},
    {"edDesc", &MainState::currDescriptor},
    {"edMDQDir", &MainState::CurrentMDQInitDir},
    {"edMDQFile", &MainState::CurrentMDQLast},
    {"edPartDir", &MainState::CurrentPartInitDir},
    {"edPartFile", &MainState::CurrentPartFile},
    {"edPLDir", &MainState::TmpCurrentEditInitDir},
    {"edVerUser", &MainState::currVerOwner},
    {"edVerFile", &MainState::currVerFile},
    {"edVerType", &MainState::currVerType},
    {"edPrProject", &MainState::CurrentActiveProject},
    {"edPrType", &MainState::CurrentActiveType},
    {"edScriptFile", &MainState::currentScript},
    {"edScriptDir", &MainState::currentScriptDir},
    {"edMacroFile", &MainState::currMacroFile},
    {"edRefreshDir", &MainState::currentRefreshDir},
    {"edCompareDir", &MainState::CurrentCheckInitDir},
    {"edLargeRB", &MainState::currLargeRBName},
    {"edShowLog", &MainState::currShowLogType},
    {"edLoader", &MainState::currLoader},
    {"edVelmoraDir", &MainState::currVELMORADir},
    {"cbCharSet", &MainState::currCharset},
};

// Returns the line edit's text when the name finds one, otherwise the combo box's current text,
// which for an editable box is whatever the user typed.
QString controlText(const QObject* form, const char* name)
{
    const QString n = QLatin1String(name);
    if (const auto* edit = form->findChild<QLineEdit*>(n))
        return edit->text();
    return form->findChild<QComboBox*>(n)->currentText();
}

// Mirrors controlText: a line edit gets setText, otherwise the combo box gets setCurrentText so a
// value the list does not offer still shows in the editable box.
void setControlText(QObject* form, const char* name, const QString& text)
{
    const QString n = QLatin1String(name);
    if (auto* edit = form->findChild<QLineEdit*>(n))
        edit->setText(text);
    else
        form->findChild<QComboBox*>(n)->setCurrentText(text);
}

// A folder with a separator at its end (the one it uses already); an empty folder
// stays empty, so that the start-up's default applies.
QString withTrailingSeparator(const QString& dir)
{
    // Examples: "" stays "", "C:\tmp\" and "a/b/" come back unchanged.
    if (dir.isEmpty() || dir.endsWith(u'\\') || dir.endsWith(u'/'))
        return dir;
    // A backslash is appended only when the path has backslashes and no slash. For example,
    // "C:\tmp" becomes "C:\tmp\", while "C:\a/b" and "x" get "/".
    return dir + (dir.contains(u'\\') && !dir.contains(u'/') ? u'\\' : u'/');
}

// A descriptor "#" + number names a character; the number must be one.
bool descriptorValid(const QString& text)
{
    // Any text that does not start with "#" is accepted as it is.
    if (!text.startsWith(u'#'))
        return true;
    bool ok = false;
    // At most ten characters after "#" are parsed. "#9" passes, while "#x" fails, and so does "#"
    // alone, because the empty rest does not parse.
    text.mid(1, 10).toInt(&ok);
    return ok;
}

// The macro file's body lines as a text control shows them, and back.
QString bodyToText(const QString& body) { return QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Each "\n" becomes "\r\n". For example, "a\nb" is stored as "a\r\nb", which bodyToText turns back
// into "a\nb".
QString textToBody(const QString& text) { return QString(text).replace(u'\n', QStringLiteral("\r\n")); }

// A shortcut's value cell edits several lines.
class MultiLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A plain text edit lets the body cell hold line breaks, which a default line editor would
    // not.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return new QPlainTextEdit(parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The cell's edit-role text already carries "\n" line breaks, since showMacros fills it
        // through bodyToText.
        static_cast<QPlainTextEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Writing the model fires the table's itemChanged, which macroCellChanged turns into a
        // "\r\n" body in macros_.
        model->setData(index, static_cast<QPlainTextEdit*>(editor)->toPlainText(), Qt::EditRole);
    }

protected:
    // Tab and Shift+Tab end the edit and move on, as in every other cell; Enter makes a
    // new line of the body.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The filter sees events for the editor only; other objects and non-key events go to the
        // base filter unchanged.
        auto* editor = qobject_cast<QPlainTextEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                // The edit is committed before closing, so the typed text reaches the model before
                // the view moves to the neighbouring cell.
                emit commitData(editor);
                emit closeEditor(editor, key == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem
                                                            : QAbstractItemDelegate::EditPreviousItem);
                // The key is consumed here, so the plain text edit never receives it as a tab
                // character.
                return true;
            }
        }
        // Every other key, Enter included, goes to the base filter, which lets it through to the
        // editor.
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

}  // namespace

TFmSetup::TFmSetup(MainContext& context, QWidget* parent)
    : ToolDialog(context, parent), ui(std::make_unique<Ui::TFmSetup>())
{
    ui->setupUi(this);

    // Binds quCount, quUpdate and quInsert to the statements of the table above by name, on the
    // main session osOracle.
    makeStatements(statements, main.osOracle, {{&quCount, "quCount"}, {&quUpdate, "quUpdate"},
                                               {&quInsert, "quInsert"}});

    tiAutoSave = new QTimer(this);
    tiAutoSave->setObjectName(QStringLiteral("tiAutoSave"));
    // One shot: the timer runs once after the first show, and saveSettings then closes the dialog.
    tiAutoSave->setSingleShot(true);
    tiAutoSave->setInterval(500);
    connect(tiAutoSave, &QTimer::timeout, this, [this] { saveSettings(); });

    // Values that the lists do not offer stay as they are.
    for (QComboBox* box : {ui->cbEditPLFont, ui->cbForceOCI, ui->cbCharSet})
        box->setEditable(true);
    // Only integers can be typed; saveSettings reads both fields with toInt, so an empty field
    // writes 0.
    for (QLineEdit* edit : {ui->edTop, ui->edLeft})
        edit->setValidator(new QIntValidator(edit));

    // The menu.
    shell::onClick(this, {{ui->mmSave, &TFmSetup::saveSettings}});
    connect(ui->mmParams, &QAction::triggered, this, [this] { ui->pcSetup->setCurrentWidget(ui->tsParams); });
    connect(ui->mmShortCuts, &QAction::triggered, this, [this] { showMacroGrid(Grid::Shortcuts); });
    connect(ui->mmMacrosPopUp, &QAction::triggered, this, [this] { showMacroGrid(Grid::Popups); });
    shell::onClick(this, {{ui->mmSpecial, &TFmSetup::showSpecialPage}, {ui->mmExit, &ToolDialog::reject}});

    // The parameters page.
    connect(ui->btChange, &QPushButton::clicked, this, [this] {
        // The dialog closes only when applySettings reports that the date format was accepted;
        // otherwise it stays open with the other fields already applied.
        if (applySettings())
            accept();
    });
    shell::onClick(this, {{ui->btSave, &TFmSetup::saveSettings}, {ui->btExit, &ToolDialog::reject}});
    connect(ui->edDesc, &QLineEdit::editingFinished, this, [this] { checkDescriptor(); });
    connect(ui->cbSmall, &QCheckBox::clicked, this, [this](bool checked) {
        // The main field changes at once on click, before Change or Save, so it holds even if the
        // dialog is then left with No.
        main.currMinimizedMain = checked ? QStringLiteral("D") : QStringLiteral("N");
    });

    // The special page.
    connect(ui->btSaveSpecial, &QPushButton::clicked, this, [this] {
        // Stays false when guarded catches an exception, so the dialog closes only after the
        // parameter was really stored.
        bool saved = false;
        if (shell::ToolWindow::guarded([&] {
                saved = saveSystemParameter(QStringLiteral("OracleVersion"), ui->edOracleVersion->text(), QString());
            }) &&
            saved)
            accept();
    });

    // The macro page.
    ui->sgMacro->setItemDelegateForColumn(1, new MultiLineDelegate(ui->sgMacro));
    for (QTableWidget* grid : {ui->sgMacro, ui->sgMC}) {
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->verticalHeader()->setSectionsMovable(true);
        // Each grid's handlers carry their own Grid value, so one pair of lambdas serves both
        // tables.
        const Grid which = grid == ui->sgMacro ? Grid::Shortcuts : Grid::Popups;
        connect(grid, &QTableWidget::itemChanged, this,
                [this, which](QTableWidgetItem* item) { macroCellChanged(which, item->row(), item->column()); });
        connect(grid->verticalHeader(), &QHeaderView::sectionMoved, this,
                [this, grid, which](int, int from, int to) {
                    // The rows move in the pages, which the grid then shows.
                    QHeaderView* header = grid->verticalHeader();
                    // Signals are blocked while the header's own move is undone, so the view's
                    // visual order keeps matching the logical rows.
                    const QSignalBlocker block(header);
                    header->moveSection(to, from);
                    // The data is moved in macros_ instead, and showMacros then redraws both grids
                    // from it, keeping row r of a grid equal to entry r.
                    macros_.moveRow(which, from, to);
                    showMacros();
                    grid->selectRow(to);
                });
    }
    ui->sgMacro->setColumnWidth(0, 50);
    connect(ui->sgMC, &QTableWidget::currentCellChanged, this, [this] { showPopupBody(); });
    connect(ui->meMacro, &QPlainTextEdit::textChanged, this, [this] {
        // Every keystroke in the body box is written into the popup row selected in sgMC, unless
        // showingMacros_ marks the change as the dialog's own fill.
        const int row = ui->sgMC->currentRow();
        if (!showingMacros_ && row >= 0 && row < macros_.popups.size())
            macros_.popups[row].body = textToBody(ui->meMacro->toPlainText());
    });
    shell::onClick(this, {{ui->btReadMacro, &TFmSetup::readMacroFile}, {ui->btNewMacro, &TFmSetup::newMacro},
                          {ui->btDeleteMacro, &TFmSetup::deleteMacro}, {ui->btSaveMacro, &TFmSetup::saveMacroFile}});

    // Enter presses the Save of the page shown (the settings: write and close; the
    // special page: store the parameter), never Change, which keeps the settings in
    // memory only; on the macro page it presses nothing.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    // The default button follows the page, so Enter always presses that page's Save, or nothing on
    // the macro page.
    connect(ui->pcSetup, &QStackedWidget::currentChanged, this, [this] { setDefaultButton(); });

    // Creation.
    applyLanguage();
    // The user at creation time, passed to the password store in saveSettings along with the
    // possibly edited user.
    trenUser = main.connUser;
    // The caller sets autoSave after construction and before the dialog shows; showEvent reads it
    // on the first show.
    autoSave = false;
    ui->edShortFile->setText(main.currMacroFile);
    ui->laStat->clear();
    ui->pcMacro->setCurrentWidget(ui->tsShortcuts);
    // The grids are drawn from macros_ before the file is read. showEvent reads the file later and
    // refreshes both grids and savedMacros_.
    showMacros();
    fillControls();
    // The snapshot is taken after fillControls, so reject only sees edits made by the user.
    filledSettings_ = settingsShown();
    savedMacros_ = macros_.fileLines();
    ui->pcSetup->setCurrentWidget(ui->tsParams);
    setDefaultButton();
}

TFmSetup::~TFmSetup() = default;

void TFmSetup::applyLanguage()
{
    // Static tables built once. shell::applyLanguage picks from them by main.slovenian(), changing
    // captions and tooltips of the named controls.
    static const shell::SlovenianText slovenian[] = {
        {"btSave", shell::shared::save},
        {"btSaveSpecial", shell::shared::save},
        {"btSaveMacro", shell::shared::save, shell::shared::save},
        {"btExit", shell::shared::exit},
        {"mmExit", shell::shared::exit},
        {"mmFile", "&Datoteka"},
        {"mmSave", "&Shrani"},
        {"mmSpecial", "&Specialne nastavitve"},
        {"mmParams", "&Parametri"},
        {"mmShortcutsMacros", "&Okrajšave/makroji"},
        {"mmShortCuts", "Okrajšave"},
        {"mmMacrosPopUp", "Makroji"},
        {"laUser", "Uporabnik:"},
        {"laLanguage", "Jezik:"},
        {"cbSavePassword", "Shrani"},
        {"laPassword", "Geslo:"},
        {"laServer", "Strežnik:"},
        {"laLastVer", "Zad.ver.:"},
        {"laDateFormat", "Format dat:"},
        {"laVelmoraUser", "Velmora upor:"},
        {"gbWorkSheet", "Poizvedbe"},
        {"laFont", "Font"},
        {"laForceOCI", "OCI"},
        {"gbPartSQL", "Delni SQL"},
        {"laMacroFile", "Makro dat.:"},
        {"laRefreshDir", "Osveževalni dir.:"},
        {"laCompareDir", "Primerjalni dir.:"},
        {"laLoader", "Upor.:"},
        {"laShowLog", "LOG parametri:"},
        {"gbVersion", "Test verzije"},
        {"laVerUser", "Upor:"},
        {"laVerType", "Tip:"},
        {"laVerFile", "Datoteka:"},
        {"gbScript", "Skripte"},
        {"gbEditPL", "Ažuriranje PL/SQL blokov"},
        {"laPLFont", "Font:"},
        {"gbProject", "Projekt"},
        {"laPrProject", "Trenutni projekt:"},
        {"laPrType", "Trenutni tip:"},
        {"cbSmall", "Minimiziran ekran"},
        {"laTop", "Vrh:"},
        {"laLeft", "Levo:"},
        {"laComment", "Dir.za komentarje:"},
        {"laLargeRB", "Ime za LARGERB:"},
        {"btChange", "S&premeni"},
        {"btNewMacro", "Nov makro", "Nov makro"},
        {"btDeleteMacro", "Briši makro", "Briši makro"},
        {"laLastnik", "Lastnik:"},
        {"laOracleVersion", "Verzija Oracla"},
        {"edDesc", nullptr, "Tabulator izberete z nizom #9 "},
    };
    // Each entry sets one message member of this dialog from its two texts, so the members below
    // hold the chosen language before anything uses them.
    static const shell::MessageText<TFmSetup> messages[] = {
        {&TFmSetup::nizTrenDir, "Curr.dir:", "Tren.direktorij:"},
        {&TFmSetup::nizTrenDat, "Curr.file:", "Tren.datoteka:"},
        {&TFmSetup::nizShortcuts, "Shortcuts", "Okrajšave"},
        {&TFmSetup::nizMacro, "Macro", "Makroji"},
        {&TFmSetup::nizMcrOK, "ShortCuts/Macros successfuly saved", "Okrajšave/Makroji uspešno shranjeni"},
        {&TFmSetup::nizMcrErr, "Error on Writing to file ", "Napaka pri shranjevanje v datoteko:  "},
        {&TFmSetup::nizErrNiTabele, "Parameter table ZAQI_UTIL.VELMORASYS doesn't exists",
         "Tabela parametrov ZAQI_UTIL.VELMORASYS ne obstaja!"},
        {&TFmSetup::nizTabNOK, "After # there must be a valid number", "Po znaku # mora biti število"},
        {&TFmSetup::nizOpenTrans, "Open transaction. The parameter is not saved!",
         "Odprta transakcija. Parameter ni shranjen!"},
        {&TFmSetup::nizSaveSettings, "Save the changed settings?", "Shranim spremenjene nastavitve?"},
        {&TFmSetup::nizSaveMacros, "Save the changed macros?", "Shranim spremenjene makroje?"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
    // These labels are set after shell::applyLanguage because they take the message members it has
    // just filled.
    for (QLabel* label : {ui->laMDQDir, ui->laPartDir, ui->laPLDir, ui->laScriptDir})
        label->setText(nizTrenDir);
    for (QLabel* label : {ui->laMDQFile, ui->laPartFile, ui->laScriptFile})
        label->setText(nizTrenDat);
}

// ---------------------------------------------------------------------------------------
// The parameters page

void TFmSetup::fillControls()
{
    for (const TextSetting& s : textSettings)
        setControlText(this, s.control, main.*s.field);
    ui->cbSavePassword->setChecked(shell::passwordSavingOn(main));
    ui->edDateFormat->setText(main.currentDateFormat);
    ui->edLastnik->setText(main.currOwnerFile);
    ui->cbEditPLFont->setCurrentText(main.currEditPLFont);
    ui->edPLFont->setText(main.currEditPLFont);
    ui->edLastVer->setText(shell::GetLastVer(main));
    ui->cbSmall->setChecked(main.currMinimizedMain == QLatin1String("D"));
    // The toolbar-only position: the one kept while the main window shows its area,
    // the window's own while it shows the toolbar only.
    int top = main.currMinTop;
    int left = main.currMinLeft;
    // When the main window reports a toolbar-only position, it replaces the stored currMinTop and
    // currMinLeft in the two fields.
    if (const std::optional<QPoint> at = main.toolbarOnlyPosition()) {
        top = at->y();
        left = at->x();
    }
    ui->edTop->setText(QString::number(top));
    ui->edLeft->setText(QString::number(left));
    ui->edComment->setText(main.currCommentsFile);
    ui->cbUnicode->setChecked(main.currUnicode);
    ui->edCubeCompany->setText(main.currCubeCompany);
}

bool TFmSetup::applySettings()
{
    for (const TextSetting& s : textSettings)
        main.*s.field = controlText(this, s.control);
    main.currShrani = ui->cbSavePassword->isChecked() ? QStringLiteral("ECM1") : QStringLiteral("N");
    main.currOwner = ui->edLastnik->text();
    // currOwnerFile mirrors currOwner; fillControls reads currOwnerFile back into edLastnik.
    main.currOwnerFile = main.currOwner;
    // The font of the "Edit PL/SQL" group is the one that counts.
    main.currEditPLFont = ui->cbEditPLFont->currentText();
    main.currEditPLFont = ui->edPLFont->text();
    // The last version is written only when it differs from what GetLastVer returns, so an
    // untouched field writes nothing.
    if (ui->edLastVer->text() != shell::GetLastVer(main))
        shell::ShraniLastVer(main, ui->edLastVer->text());
    main.currMinimizedMain = ui->cbSmall->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
    // An empty folder is the folder beside the program, as at start.
    main.currCommentsFile = withTrailingSeparator(ui->edComment->text());
    // The folder check runs after withTrailingSeparator, which keeps an empty text empty, so only
    // a blank field falls back to the program's folder.
    if (main.currCommentsFile.isEmpty())
        main.currCommentsFile = platform::besideProgram(QString());
    main.currUnicode = ui->cbUnicode->isChecked();

    // The session's date format changes first; the field follows only when it did.
    const QString format = ui->edDateFormat->text();
    // The comparison short-circuits, so an unchanged format never calls changeDateFormat. A new
    // format is kept only when the session accepts it; otherwise currentDateFormat keeps its old
    // value.
    const bool accepted = format == main.currentDateFormat || main.changeDateFormat(main.osOracle, format);
    if (accepted)
        main.currentDateFormat = format;

    main.currCubeCompany = ui->edCubeCompany->text();
    return accepted;
}

void TFmSetup::saveSettings()
{
    // The result is not checked: a refused date format still lets the rest be written, with the
    // old format in place, and the dialog closes.
    applySettings();
    // The toolbar-only position is written as the controls show it.
    MainState written = main;
    written.currMinTop = ui->edTop->text().toInt();
    written.currMinLeft = ui->edLeft->text().toInt();
    // Unlike main, the written copy keeps an empty comments folder empty instead of the program's
    // folder.
    written.currCommentsFile = withTrailingSeparator(ui->edComment->text());
    if (!shell::writeMonitorIni(written))
        shell::reportSettingsNotWritten();
    // An empty password (after a logon that did not keep it) would clear the stored one.
    if (shell::passwordSavingOn(main) && !main.connPassword.isEmpty())
        TKript::shraniGeslo(main.connServer, main.connUser, trenUser, main.connPassword);
    // Save always closes, whether or not the file write or the password store succeeded.
    accept();
}

void TFmSetup::setDefaultButton()
{
    // At most one button is default at a time; on the macro page both flags are false.
    ui->btSave->setDefault(ui->pcSetup->currentWidget() == ui->tsParams);
    ui->btSaveSpecial->setDefault(ui->pcSetup->currentWidget() == ui->tabZaqiSys);
}

QStringList TFmSetup::settingsShown() const
{
    QStringList values;
    // findChildren returns the same widgets in the same order for an unchanged tree, so two
    // snapshots can be compared item by item.
    for (const QLineEdit* edit : ui->tsParams->findChildren<QLineEdit*>())
        values << edit->text();
    for (const QComboBox* box : ui->tsParams->findChildren<QComboBox*>())
        values << box->currentText();
    for (const QCheckBox* box : ui->tsParams->findChildren<QCheckBox*>())
        values << QString::number(box->isChecked());
    return values;
}

void TFmSetup::reject()
{
    // Exit, Escape and the close box: edits that are not saved are asked about first.
    const auto ask = [](const QString& question) {
        return platform::messageBox(question, platform::DialogType::Confirmation,
                                    platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel);
    };
    // Macros are asked about first. Cancel, a closed box or a failed save keeps the dialog open
    // without reaching the settings question.
    if (macros_.fileLines() != savedMacros_) {
        const int answer = ask(nizSaveMacros);
        if ((answer != platform::mr::Yes && answer != platform::mr::No) ||
            (answer == platform::mr::Yes && !saveMacroFile()))
            return;
    }
    if (settingsShown() != filledSettings_) {
        const int answer = ask(nizSaveSettings);
        // Yes saves and closes through saveSettings' accept, then returns; Cancel just returns;
        // only No falls through to the plain reject.
        if (answer == platform::mr::Yes)
            saveSettings();
        if (answer != platform::mr::No)
            return;
    }
    ToolDialog::reject();
}

void TFmSetup::checkDescriptor()
{
    // On an invalid "#" value a notice is shown and the field goes back to the last applied
    // descriptor.
    if (descriptorValid(ui->edDesc->text()))
        return;
    platform::showMessage(nizTabNOK);
    ui->edDesc->setText(main.currDescriptor);
}

// ---------------------------------------------------------------------------------------
// The special page

void TFmSetup::showSpecialPage()
{
    // The page switches before the read, so it shows even when the read throws and the field is
    // left empty.
    ui->pcSetup->setCurrentWidget(ui->tabZaqiSys);
    QString value;
    QString description;
    shell::ToolWindow::guarded([&] { main.BeriParameter(QStringLiteral("OracleVersion"), value, description); });
    ui->edOracleVersion->setText(value);
}

bool TFmSetup::saveSystemParameter(const QString& name, const QString& value, const QString& description)
{
    // The commit below would take the session's other open work with it.
    if (main.osOracle->inTransaction()) {
        platform::showMessage(nizOpenTrans);
        return false;
    }
    qint64 count = 0;
    try {
        quCount->setVariable(QStringLiteral("sprem"), name);
        quCount->open();
        // An empty result counts as zero rows, which leads to an insert.
        count = quCount->isEmpty() ? 0 : quCount->field(0).asInteger();
        quCount->close();
    } catch (const ora::OracleError&) {
        // The query is closed before the notice, so the next call can open it again.
        quCount->close();
        platform::showMessage(nizErrNiTabele);
        return false;
    }
    // One existing row means update, none means insert, so the parameter never gets two rows.
    OracleQuery* write = count != 0 ? quUpdate : quInsert;
    write->setVariable(QStringLiteral("sprem"), name);
    write->setVariable(QStringLiteral("vred"), value);
    write->setVariable(QStringLiteral("opis"), description);
    try {
        write->execute();
        main.osOracle->commit();
    } catch (const ora::OracleError&) {
        // A failed write or commit is rolled back, then rethrown for the caller's guarded call to
        // report.
        main.osOracle->rollback();
        throw;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The macro page

void TFmSetup::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    // Spontaneous shows from the window system and every show after the first are skipped, so the
    // file is read and autosave started only once.
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    readMacroFile();
    if (autoSave)
        tiAutoSave->start();
}

TFmSetup::Grid TFmSetup::shownGrid() const
{
    // The shown tab decides which grid New and Delete act on.
    return ui->pcMacro->currentWidget() == ui->tsShortcuts ? Grid::Shortcuts : Grid::Popups;
}

void TFmSetup::showMacroGrid(Grid grid)
{
    ui->pcSetup->setCurrentWidget(ui->tsMacro);
    ui->pcMacro->setCurrentWidget(grid == Grid::Shortcuts ? ui->tsShortcuts : ui->tsPopups);
    ui->laStat->setText(grid == Grid::Shortcuts ? nizShortcuts : nizMacro);
}

void TFmSetup::showMacros()
{
    // Blocking both grids keeps setItem from firing itemChanged; showingMacros_ covers meMacro,
    // whose textChanged is not blocked.
    const QSignalBlocker blockShortcuts(ui->sgMacro);
    const QSignalBlocker blockPopups(ui->sgMC);
    showingMacros_ = true;
    ui->sgMacro->setRowCount(int(macros_.shortcuts.size()));
    for (int r = 0; r < macros_.shortcuts.size(); ++r) {
        ui->sgMacro->setItem(r, 0, new QTableWidgetItem(macros_.shortcuts[r].key));
        ui->sgMacro->setItem(r, 1, new QTableWidgetItem(bodyToText(macros_.shortcuts[r].body)));
    }
    ui->sgMacro->resizeRowsToContents();
    ui->sgMC->setRowCount(int(macros_.popups.size()));
    for (int r = 0; r < macros_.popups.size(); ++r)
        ui->sgMC->setItem(r, 0, new QTableWidgetItem(macros_.popups[r].caption));
    // An out-of-range current row falls back to the first. With no rows at all, showPopupBody then
    // clears the body box.
    if (ui->sgMC->currentRow() < 0 || ui->sgMC->currentRow() >= ui->sgMC->rowCount())
        ui->sgMC->setCurrentCell(0, 0);
    showingMacros_ = false;
    // The flag is cleared first, because showPopupBody sets and clears it itself.
    showPopupBody();
}

void TFmSetup::showPopupBody()
{
    const int row = ui->sgMC->currentRow();
    showingMacros_ = true;
    // A valid row shows its body with "\n" line breaks; no row shows an empty box.
    ui->meMacro->setPlainText(row >= 0 && row < macros_.popups.size() ? bodyToText(macros_.popups[row].body)
                                                                         : QString());
    showingMacros_ = false;
}

void TFmSetup::macroCellChanged(Grid grid, int row, int column)
{
    // Changes that come from filling the grids, or rows outside macros_, are ignored.
    if (showingMacros_ || row < 0 || row >= macros_.rowCount(grid))
        return;
    const QString text = (grid == Grid::Shortcuts ? ui->sgMacro : ui->sgMC)->item(row, column)->text();
    // A popup row has only its caption in the grid; its body comes from meMacro.
    if (grid == Grid::Popups)
        macros_.popups[row].caption = text;
    else if (column == 0)
        macros_.shortcuts[row].key = text;
    else
        macros_.shortcuts[row].body = textToBody(text);
}

void TFmSetup::newMacro()
{
    const Grid grid = shownGrid();
    // addRow returns the index of the new row, which is selected and focused once the grids are
    // rebuilt.
    const int row = macros_.addRow(grid);
    showMacros();
    QTableWidget* table = grid == Grid::Shortcuts ? ui->sgMacro : ui->sgMC;
    table->setCurrentCell(row, 0);
    table->setFocus();
}

void TFmSetup::deleteMacro()
{
    const Grid grid = shownGrid();
    QTableWidget* table = grid == Grid::Shortcuts ? ui->sgMacro : ui->sgMC;
    const int row = table->currentRow();
    // When removeRow declines the row, for example none is selected, the grids stay as they are.
    if (!macros_.removeRow(grid, row))
        return;
    showMacros();
    // The same row index stays selected, clamped to the last. Deleting row 2 of 3 selects row 1,
    // and deleting the only row passes -1, which leaves nothing selected.
    table->setCurrentCell(std::min(row, table->rowCount() - 1), 0);
}

void TFmSetup::readMacroFile()
{
    const QString name = ui->edShortFile->text();
    const QString path = shell::macroFilePath(name);
    // An empty name, a missing file or an unreadable one returns silently, leaving macros_,
    // main.currMacroFile and the baseline as they were.
    if (name.isEmpty() || !QFileInfo::exists(platform::localPath(path)))
        return;
    const std::optional<QStringList> lines = platform::readTextLines(path);
    if (!lines)
        return;
    main.currMacroFile = name;
    macros_.read(*lines);
    // The read lines become the new baseline, so reject does not ask about a file just loaded.
    savedMacros_ = macros_.fileLines();
    showMacros();
}

bool TFmSetup::saveMacroFile()
{
    const QString name = ui->edShortFile->text();
    // An empty name is reported the same way as a failed write.
    if (name.isEmpty() || !platform::writeTextLines(shell::macroFilePath(name), macros_.fileLines())) {
        platform::showMessage(nizMcrErr + name + QStringLiteral(" !"));
        return false;
    }
    main.currMacroFile = name;
    // A successful save resets the baseline and tells the user; reject relies on the true result
    // before it closes.
    savedMacros_ = macros_.fileLines();
    platform::showMessage(nizMcrOK);
    return true;
}
