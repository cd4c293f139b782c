/*
 * Fills the texts that several windows share with either English or Slovenian wording, from a
 * table that pairs a pointer to each MainState member with its two texts. setSharedTexts reads
 * currLanguage once, through slovenian(), and then writes every member the table lists. It has to
 * run again after currLanguage changes.
 */
#include "shell/mainstate.h"

#include "shell/language.h"

namespace {

struct SharedText {
    // Pointer to the MainState member that receives the text; the loop assigns through
    // this->*field.
    QString MainState::*field;
    const char* english;
    // Both texts go through QString::fromUtf8, so they may hold non-ASCII characters; several
    // entries reuse the shell::shared texts.
    const char* slovenian;
};

const SharedText sharedTexts[] = {
    {&MainState::nizMain, "PL/SQL Editor", "PL/SQL urejevalnik"},
    {&MainState::nizSave, "&Save", shell::shared::save},
    {&MainState::nizExit, "E&xit", shell::shared::exit},
    {&MainState::nizCommit, "COMMIT", shell::shared::commit},
    {&MainState::nizRollback, "ROLLBACK", shell::shared::rollback},
    {&MainState::nizStart, "Start", "Začni"},
    {&MainState::nizStop, "STOP", "STOP"},
    {&MainState::nizRefresh, "&Refresh", shell::shared::refresh},
    {&MainState::nizError, "ERROR", "NAPAKA"},
    {&MainState::nizDone, "Done", "Narejeno."},
    {&MainState::nizErrorRB, "ERROR ON PUTING", "NAPAKA PRI POSTAVLJANJU"},
    {&MainState::napakaRestricted, "ERROR ON RESTRICTED SESSION", "NAPAKA PRI DOVOLJENJU ZA PRIJAVO!"},
    {&MainState::nizRestricted, "There are non restricted sessions!  Terminate script execution?",
     "Obstajajo nezaželjene prijave! Prekinitev izvajanja skripte?"},
    {&MainState::nizMissingRights,
     "CHECK  SELECT ANY DICTIONARY(FROM 10G)  or  SELECT ANY TABLE(TILL 10G)  rights !",
     "Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !"},
};

}  // namespace

void MainState::setSharedTexts()
{
    const bool slo = slovenian();
    for (const SharedText& t : sharedTexts)
        this->*t.field = QString::fromUtf8(slo ? t.slovenian : t.english);
}
