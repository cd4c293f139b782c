#pragma once
// The message seam: every question and notice of the program, and every file
// dialog, passes through ask(). In a normal run ask() shows the real dialog; a
// test installs a MessageAnswerer, which is handed a record of what would have
// been shown and returns the answer, so no test ever waits for a person.
//
// The dialogs:
//   - the own message dialog (idialogs.h, messageDialog), kind OwnDialog;
//   - the platform's message box, messageBox(): a type (icon) and a set of
//     buttons with the platform's captions, answering with the same modal results
//     as the own dialog (Yes 6, No 7, ...); showMessage() is its plain form (no
//     icon, OK); the confirmation box of the windows is messageBox() with
//     DialogType::Confirmation and Yes+No;
//   - the file dialogs: open one or several files, save a file, choose a folder;
//   - the print preview of a report and the print dialog before printing one
//     (report.h), kinds Preview and Print.
// Dialogs are shown on the interface thread only.
//
// When an answerer has no answer left it decides what happens; the test fixture
// (tests/support/scriptedmessages.h) records a test failure and returns
// Answer::none(), which is modal result 0 (no button) or no file (cancelled), so
// the program never blocks.
//
// Unattended runs: when nobody can answer a window (no answerer is installed and the
// platform shows nothing: the offscreen or minimal platform, or no display), ask()
// shows nothing and waits for nobody. It writes one line to standard error (the
// message source in force, then the text; for a question also the answer taken) and
// answers by itself with the answer that keeps data safe: the only button of a notice;
// for a question the answer of the SafeAnswer scope in force, or else the first of
// Cancel, No, Abort, Ignore, OK, Yes, All that the box has (never a retry); no file
// for a file dialog; nothing printed for a preview or the print dialog.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace platform {

// Dialog type: which standard icon the box shows.
enum class DialogType : quint8 { Warning, Error, Notice, Confirmation, Custom };

// The button kinds, in the order their buttons appear from left to right.
enum class Btn : quint8 { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, Help, Popravi };
constexpr int buttonKindCount = 10;

// A set of button kinds, bit i standing for kind i.
class Buttons {
public:
    constexpr Buttons() = default;
    constexpr Buttons(Btn b) : bits_(quint16(1u << unsigned(b))) {}
    constexpr static Buttons fromBits(quint16 bits)
    {
        Buttons s;
        s.bits_ = bits;
        return s;
    }
    constexpr Buttons operator|(Buttons other) const { return fromBits(quint16(bits_ | other.bits_)); }
    constexpr bool has(Btn b) const { return bits_ & (1u << unsigned(b)); }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr int count() const
    {
        int n = 0;
        for (int i = 0; i < buttonKindCount; ++i)
            n += has(Btn(i)) ? 1 : 0;
        return n;
    }
    constexpr quint16 bits() const { return bits_; }
    constexpr bool operator==(const Buttons&) const = default;

private:
    quint16 bits_ = 0;
};
constexpr Buttons operator|(Btn a, Btn b) { return Buttons(a) | b; }

// Modal results: what a dialog answers (the platform's values; Yes is 6).
namespace mr {
constexpr int None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, All = 8;
}

enum class MessageKind { OwnDialog, MessageBox, OpenFile, OpenFiles, SaveFile, ChooseFolder, Preview, Print };

// What a dialog shows (handed to the answerer; the fields a kind does not use stay empty).
struct ShownMessage {
    MessageKind kind = MessageKind::MessageBox;
    QString caption;               // window title
    QString text;                  // message text; for Preview and Print the report's lines joined by LF
    DialogType type = DialogType::Custom;
    Buttons buttons;
    QStringList buttonCaptions;    // OwnDialog and MessageBox: the captions, left to right
    QString initialDir;            // file dialogs
    QString filter;                //   the filter as the caller gave it
    QString defaultExt;            //   added to a name typed without extension
    QString fileName;              //   proposed file name
};

// An answer: a modal result for the message boxes, the chosen path(s) for the
// file dialogs (an int answer to a file dialog other than OK cancels it); for the
// print dialog a path prints to that PDF file and an int cancels.
struct Answer {
    Answer(int modalResult) : result(modalResult) {}
    Answer(const QString& path) : result(mr::OK), values{path} {}
    Answer(const char* path) : Answer(QString::fromUtf8(path)) {}
    Answer(const QStringList& paths) : result(mr::OK), values(paths) {}
    static Answer cancelled() { return Answer(mr::Cancel); }
    static Answer none() { return Answer(mr::None); }

    int result = mr::None;
    QStringList values;
};

class MessageAnswerer {
public:
    virtual ~MessageAnswerer() = default;
    virtual Answer answer(const ShownMessage& shown) = 0;
};

// Installs the answerer (nullptr: real dialogs) and returns the one it replaces.
MessageAnswerer* setMessageAnswerer(MessageAnswerer* answerer);
MessageAnswerer* messageAnswerer();

// The seam itself: the installed answerer answers, or else showReal() shows the
// real dialog. Every dialog function of the platform calls this.
Answer ask(const ShownMessage& shown, const std::function<Answer()>& showReal);

// --- Unattended runs ---------------------------------------------------------------------

// Whether nobody can answer a window (see above). A test that drives real dialogs on
// the offscreen platform says that someone is there (Presence::Attended); one that
// tries the unattended answers says that nobody is (Presence::Unattended).
bool unattended();
enum class Presence : quint8 { Detect, Attended, Unattended };
void setPresence(Presence presence);

// The source of the messages shown while the scope lives (a batch command line): an
// unattended run writes it in front of each message's text. Scopes nest; the
// innermost holds.
class MessageSource {
public:
    explicit MessageSource(const QString& source);
    ~MessageSource();
    MessageSource(const MessageSource&) = delete;
    MessageSource& operator=(const MessageSource&) = delete;
};
// The source in force, empty when none.
QString messageSource();

// The answer a question asked while the scope lives takes in an unattended run, and
// what that answer does (written after it: "rolled back"). A box without that button
// takes the general safe answer. Scopes nest; the innermost holds.
class SafeAnswer {
public:
    SafeAnswer(int modalResult, const QString& meaning = {});
    ~SafeAnswer();
    SafeAnswer(const SafeAnswer&) = delete;
    SafeAnswer& operator=(const SafeAnswer&) = delete;
};

// Writes one line to standard error: the message source in force and ": " (when there
// is one), then the text with its line breaks turned into " / ".
void writeStandardError(const QString& text);

// The application's title: the program file's name without its extension, taken
// at the first call. Captions of the message boxes.
QString applicationTitle();

// The platform's message box; returns the modal result of the pressed button
// (closing the box answers Cancel, 2, when it has no Cancel or No button).
int messageBox(const QString& text, DialogType type, Buttons buttons);
// The plain message box: the text, no icon, OK.
void showMessage(const QString& text);
// The question with Yes and No (the confirmation box unless another type is given):
// true for Yes.
bool askYesNo(const QString& text, DialogType type = DialogType::Confirmation);

// File dialogs. `filter` uses the program's form "Text|*.a;*.b|Other|*.c" (a
// filter without "|" is a pattern list); paths may be Windows paths. They return
// local paths, empty when cancelled.
struct FileDialog {
    QString caption;
    QString initialDir;
    QString filter;
    QString defaultExt;
    QString fileName;
};
QString openFileName(const FileDialog& dialog);
QStringList openFileNames(const FileDialog& dialog);
QString saveFileName(const FileDialog& dialog);
QString chooseFolder(const QString& caption, const QString& initialDir);

// The program's filter form as the name filters of a Qt file dialog:
// "SQL FILES |*.sql" -> {"SQL FILES (*.sql)"}, "*.SQL" -> {"*.SQL"}.
QStringList qtNameFilters(const QString& filter);

}  // namespace platform
