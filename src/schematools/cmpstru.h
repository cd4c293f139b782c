#pragma once
// The structure comparison window: takes a snapshot of a schema's objects from the
// server (ZAQI_UTIL.PCKSTRUKTURE, off the interface thread) and saves it as a .sfg file;
// loads a reference and a current snapshot into editors; compares them (the editors'
// text, edits included) into a list of at most 500 differences, which it saves as a
// .dfr file or prints. The comparison itself is cmpstrulogic.h.
//
// Automatic mode (the batch command COMPARE, batchCompare): the first showing starts the
// start timer; at its tick the window snapshots the tables of VLMR into edfDest, compares
// the reference edfSource with it, saves the differences to pShraniDir when there are
// any and closes. A failure (the server, a file) is written to the error output, closes
// the window and keeps the program open after the batch.
#include "schematools/cmpstrulogic.h"
#include "shell/batchcommands.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace platform {
class Editor;
}

namespace Ui {
class TfmCmpStru;
}

class TfmCmpStru : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(bool pAuto MEMBER pAuto)
public:
    explicit TfmCmpStru(MainContext& context, QWidget* parent = nullptr);
    ~TfmCmpStru() override;

    // --- Components --------------------------------------------------------------------
    QTimer* tiStart = nullptr;

    // --- State -------------------------------------------------------------------------
    bool pAuto = false;         // automatic mode, set by the batch command
    bool pNapake = false;       // the last comparison found differences
    QString pShraniDir;         // the difference file of the automatic mode
    std::vector<cmpstru::tipError> bError;  // the differences of the last comparison
    int stNapak = 0;            // their number

    // The pages, as the toolbar and the menu choose them.
    enum Page { CreatePage, SourcePage, DestPage, ComparePage };
    void showPage(Page page);

    // Create: takes the snapshot on a worker; snapshotTaken() tells the end.
    void btCreateClick();
    bool snapshotRunning() const;
    // Save on the create page: the snapshot to a .sfg file (edfDest in automatic mode).
    bool spSaveClick();
    // Loads a .sfg file into an editor; the path is asked for when it is empty.
    bool loadSource(const QString& path = {});
    bool loadDest(const QString& path = {});
    // Compare: the editors' texts into bError and the grid.
    void btCompareClick();
    // Save differences: the .dfr file (pShraniDir in automatic mode).
    bool btSaveDiffClick();
    // Print: the difference list in the print preview.
    void btPrintClick();

    // The batch command COMPARE (registered by the program).
    static void batchCompare(shell::BatchCall& call);

signals:
    void snapshotTaken(bool ok);
    // An automatic run has ended (ok: no failure; the differences may be there or not).
    void autoRunEnded(bool ok, const QString& failure);

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    void applyLanguage();
    void connectEditorTools(platform::Editor* editor, const QString& suffix);
    void fillGrid();
    void showEntry(int row);
    void tiStartTimer();
    void autoAfterSnapshot(bool ok);
    void endAuto(const QString& failure);
    bool loadInto(platform::Editor* editor, QLineEdit* nameEdit, const QString& path);
    void saveEditor(platform::Editor* editor, QLineEdit* nameEdit);
    void rememberFolder(const QString& path);
    // A file that cannot be read or written: the message, or the failure of the
    // automatic run.
    void fileFailure(const QString& text);

    std::unique_ptr<Ui::TfmCmpStru> ui;
    QStringList snapshotLines_;
    QString autoFailure_;
    bool autoStarted_ = false;
    std::shared_ptr<std::atomic<bool>> cancel_;

public:
    // Texts in the session's language.
    QString nizCreateSource, nizSource, nizDestination, nizCompare, nizSourceEmpty, nizDestEmpty, nizCreating,
        nizPreparing, nizEqual, nizTooMany, nizHeadType, nizHeadName, nizHeadDiff;
};
