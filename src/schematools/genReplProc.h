#pragma once
// The key-value replacement generator: for a table's primary key it lists the columns
// that hold the key's values (the foreign keys that reference it, and the columns of the
// key's name, type and length in the listed owners), lets the user remove and add
// entries (kept per table in OWNER_TABLE.rpl) and writes OWNER_TABLE.sql, a PL/SQL block
// that replaces one key value by another in all of them. The block is only written. The
// files stand beside the program. The lists and texts are genreplproclogic.h.
#include "schematools/genreplproclogic.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <QString>
#include <memory>

class OracleDataSet;
class QListWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace Ui {
class TfmGenReplProc;
}

class TfmGenReplProc : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmGenReplProc(MainContext& context, QWidget* parent = nullptr);
    ~TfmGenReplProc() override;

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quKey = nullptr;
    OracleDataSet* quKolone = nullptr;
    OracleDataSet* quDodatno = nullptr;

    // --- State -------------------------------------------------------------------------
    genrepl::Lists lists;  // aIzbMinus, aIzbPlus, aIzbvse

    // The key of the table, when edPolje is empty.
    void lookupKey();
    // Leaving the table field: the key, and the table's .rpl file into the lists.
    void edTabelaExit();
    void btRefreshClick();
    void spDeleteClick();
    void spInsertClick();
    void spSaveInsertClick();
    bool spSaveClick();
    void btDodatClick();
    void spPrenosClick();
    bool btPripraviProcClick();

    // The files of the current owner and table.
    QString rplPath() const;
    QString sqlPath() const;

    QString nizCreated1, nizCreated2;

private:
    void applyLanguage();
    void showList();
    std::vector<genrepl::Candidate> candidates(OracleDataSet* ds);
    genrepl::ColumnRef base() const;
    genrepl::KeyInfo key() const;

    std::unique_ptr<Ui::TfmGenReplProc> ui;
    bool inserting_ = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
