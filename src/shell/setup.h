#pragma once
// The settings dialog (form FmSetup): every setting of the main window in one modal
// window, written to MONITOR.INI, with the macro file's editor and the own parameter
// OracleVersion. Opened from the menu ("Setup"), or from the toolbar in autosave mode
// (autoSave set before it shows): then it saves everything half a second after it has
// shown and closes.
//
//   - Change copies every control back into the main window's field (the date format
//     only when the main session accepts it) and closes the dialog when the date format
//     was accepted; Save does the same, writes every key and, with password saving on,
//     stores the user's password; Exit writes nothing. Enter presses the Save of the
//     page shown (never Change); Exit, Escape and the close box ask first whether to save
//     changed settings or macros (Yes, No, Cancel).
//   - The macro page edits the macro file as two grids (shell::MacroPages); it is read
//     when the dialog shows and by the read button, and written by its Save.
//   - The special page stores OracleVersion in ZAQI_UTIL.VELMORASYS and commits it at
//     once; with an open transaction on the main session it refuses (the commit would
//     take other work with it).
#include "shell/macros.h"
#include "shell/tooldialog.h"

#include <memory>

class MainContext;
class OracleDataSet;
class OracleQuery;
class QTableWidget;
class QTimer;

namespace Ui {
class TFmSetup;
}

class TFmSetup : public shell::ToolDialog {
    Q_OBJECT
    Q_PROPERTY(bool autoSave MEMBER autoSave)
public:
    explicit TFmSetup(MainContext& context, QWidget* parent = nullptr);
    ~TFmSetup() override;

    bool autoSave = false;  // save and close half a second after showing
    QString trenUser;       // the connected user when the dialog was made

    // Change: the controls back into the fields; true when the date format was accepted.
    bool applySettings();
    // Save: Change, then MONITOR.INI and the password store; closes the dialog.
    void saveSettings();
    // Stores a parameter of ZAQI_UTIL.VELMORASYS and commits it; false (with a notice)
    // when the table is missing or the main session holds an open transaction.
    bool saveSystemParameter(const QString& name, const QString& value, const QString& description);

    // The macro page: the file named in edShortFile read into the grids, or written.
    void readMacroFile();
    bool saveMacroFile();

    QTimer* tiAutoSave = nullptr;

    QString nizTrenDir;
    QString nizTrenDat;
    QString nizShortcuts;
    QString nizMacro;
    QString nizMcrOK;
    QString nizMcrErr;
    QString nizErrNiTabele;
    QString nizTabNOK;
    QString nizOpenTrans;
    QString nizSaveSettings;
    QString nizSaveMacros;

    // Exit, Escape and the close box: changed macros and changed settings are asked
    // about first (Yes saves, No drops them, Cancel keeps the dialog open).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();
    void fillControls();
    void checkDescriptor();
    void setDefaultButton();
    // What the parameters page shows, to tell whether the user changed it.
    QStringList settingsShown() const;
    void showSpecialPage();

    // The macro grids.
    using Grid = shell::MacroPages::Grid;
    Grid shownGrid() const;
    void showMacroGrid(Grid grid);
    void showMacros();
    void macroCellChanged(Grid grid, int row, int column);
    void showPopupBody();
    void newMacro();
    void deleteMacro();

    std::unique_ptr<Ui::TFmSetup> ui;
    OracleDataSet* quCount = nullptr;
    OracleQuery* quUpdate = nullptr;
    OracleQuery* quInsert = nullptr;
    shell::MacroPages macros_;
    bool showingMacros_ = false;  // the grids are being filled from macros_
    bool shown_ = false;
    QStringList filledSettings_;  // the parameters page as filled from the fields
    QStringList savedMacros_;     // the macro file's lines as last read or saved
};
