#pragma once
// The server file reader: a text file that lies on the database server, read through
// UTL_FILE by one anonymous block into one text of up to about 32000 characters and
// shown in an editor with save, copy, select all and find. The directory starts as the
// server's log directory (VLMR.pckOsnUtil.getPot).
//
// The block reads lines of up to 32767 bytes whole. A file that cannot be opened gives
// the text "NE MOREM ODPRETI DATOTEKE "; a file too large the lines that fit, an empty
// line and "PREVELIKA DATOTEKA"; an error while reading closes the file and ends the
// text with an empty line and "NAPAKA PRI BRANJU: " and the server's message.
#include "shell/toolwindow.h"

#include <memory>

class OracleQuery;

namespace Ui {
class TfmBeriFile;
}
namespace shell {
class StepRun;
}

class TfmBeriFile : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmBeriFile(MainContext& context, QWidget* parent = nullptr);
    ~TfmBeriFile() override;

    void btReadClick();
    void tbSaveClick();
    void tbFindClick();  // the next place of the find text after the caret

    OracleQuery* quBeriPot = nullptr;
    OracleQuery* quBeri = nullptr;
    QString nizNotSaved;

private:
    void applyLanguage();

    shell::StepRun* steps_ = nullptr;
    std::unique_ptr<Ui::TfmBeriFile> ui;
};
