#pragma once
// Batch command lines: a keyword followed by up to three parameters, separated by
// blanks. A parameter is a word (up to the next blank) or a text in double quotes,
// which may hold blanks. Keyword and parameters are upper-cased, file names and
// quoted texts included. Lines are not cut: a long quoted text or path stays whole.
#include <QString>

namespace shell {

struct CommandLine {
    QString keyword;  // empty for a line that begins with a blank: such a line does nothing
    QString p1;
    QString p2;
    QString p3;
};

// Takes one parameter off the front of `vrsta` (the rest of a line, changed in place)
// into `parameter`, upper-cased and trimmed; the new rest has its leading blanks
// removed. The result is true when text remains. A rest that begins with a double
// quote yields the text up to the closing quote; without a closing quote, or for a
// last word without a blank after it, the parameter is empty and the rest stays as it
// was.
bool vzemiEnParameter(QString& vrsta, QString& parameter);

// Splits a command line: the keyword is the text before the first blank, then up to
// three parameters are taken from the rest; anything after the third is ignored.
CommandLine splitCommand(const QString& line);

// Whether the keyword is one of the batch language's (the commands and LANGUAGE, which
// is taken at start-up); a line with another keyword does nothing.
bool isBatchKeyword(const QString& keyword);

// The name of a file a batch command writes: the folder of `path` (up to and including
// its last backslash or slash; "a:\" when it has none), the two-letter prefix and the
// organisation's registration number; the prefix "DF" adds "!.txt". So COMPARE writes
// its differences to folder + "DF" + number + "!.txt", SISTEM its report to folder +
// "SI" + number and the backup history to folder + "SH" + number, and IZVEDISQL its
// results to the folder of its statement file + "QU" + number + ".txt".
QString buildBatchFileName(const QString& path, const QString& prefix, const QString& registrationNumber);

// The interval of the timers that close a window after a batch run (the main window's
// and the script window's): a second, or less where the environment variable
// PLSQLED_CLOSE_TIMER_MS asks for it (the tests of the whole program, which wait for it
// to end).
int closeTimerInterval();

}  // namespace shell
