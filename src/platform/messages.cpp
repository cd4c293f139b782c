/*
 * Implements the message seam: every box and file dialog builds a ShownMessage record and passes
 * it to ask(), which gives it to the installed answerer, answers it unattended, or runs the real
 * dialog through a lambda. The state is process-wide: the answerer, the presence setting, and two
 * stacks of scopes that constructors push and destructors pop, so scopes must end in reverse order
 * of creation. Unattended answers are reported as one stderr line through writeStandardError,
 * prefixed with the innermost source.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/paths.h"

namespace platform {

namespace {

// Not owned here; setMessageAnswerer only swaps the pointer.
MessageAnswerer* installed = nullptr;
Presence presence = Presence::Detect;
// MessageSource's destructor pops the last entry, so the scopes must nest like locals.
QStringList sources;  // the MessageSource scopes, innermost last
struct Safe {
    int result;
    QString meaning;
};
QList<Safe> safeAnswers;  // the SafeAnswer scopes, innermost last

// Whether the platform shows nothing a person could answer.
bool headless()
{
    // qobject_cast on a null instance also yields null, so a missing application or a
    // QCoreApplication-only one counts as headless.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           !QGuiApplication::primaryScreen();
}


QMessageBox::Icon iconOf(DialogType type)
{
    switch (type) {
    case DialogType::Warning: return QMessageBox::Warning;
    case DialogType::Error: return QMessageBox::Critical;
    case DialogType::Notice: return QMessageBox::Information;
    case DialogType::Confirmation: return QMessageBox::Question;
    case DialogType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

// The platform's button of a kind and the modal result it answers.
struct PlatformButton {
    QMessageBox::StandardButton button;
    int result;
};
// Indexed by the Btn value, so the order must match the enum. Help answers mr::None; Popravi has
// no standard button because messageBox adds it as an ActionRole button, and it answers mr::Retry.
constexpr PlatformButton platformButtons[buttonKindCount] = {
    {QMessageBox::Yes, mr::Yes},       {QMessageBox::No, mr::No},         {QMessageBox::Ok, mr::OK},
    {QMessageBox::Cancel, mr::Cancel}, {QMessageBox::Abort, mr::Abort},   {QMessageBox::Retry, mr::Retry},
    {QMessageBox::Ignore, mr::Ignore}, {QMessageBox::YesToAll, mr::All},  {QMessageBox::Help, mr::None},
    {QMessageBox::NoButton, mr::Retry},  // Popravi: a button of its own, below
};

// A text on one line: its lines trimmed, the empty ones left out, joined by " / ".
QString oneLine(const QString& text)
{
    // Example: "Line one\r\n\r\n  two " splits into "Line one" and "  two ", giving "Line one /
    // two"; removeAll drops lines that only became empty after trimming.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines.join(QStringLiteral(" / "));
}

// The button kinds a question takes unattended, in order of preference: the one that
// changes nothing first; a retry never.
constexpr Btn safeOrder[] = {Btn::Cancel, Btn::No, Btn::Abort, Btn::Ignore, Btn::OK, Btn::Yes, Btn::All};

// The names of the kinds in the line written to standard error.
constexpr const char* kindNames[buttonKindCount] = {"Yes",   "No",     "OK",  "Cancel", "Abort",
                                                    "Retry", "Ignore", "All", "Help",   "Popravi"};

// The unattended answer to a shown message, and the line that says so.
Answer answerUnattended(const ShownMessage& shown)
{
    switch (shown.kind) {
    case MessageKind::OpenFile:
    case MessageKind::OpenFiles:
    case MessageKind::SaveFile:
    case MessageKind::ChooseFolder:
        writeStandardError(shown.caption.isEmpty() ? QStringLiteral("no file chosen")
                                                   : shown.caption + QStringLiteral(": no file chosen"));
        return Answer::cancelled();
    case MessageKind::Preview:
    case MessageKind::Print:
        writeStandardError(shown.caption + QStringLiteral(": not printed"));
        return Answer::cancelled();
    case MessageKind::OwnDialog:
    case MessageKind::MessageBox:
        break;
    }
    // A notice with one button or none prints its text and answers that button's result, or mr::OK
    // when the set is empty.
    if (shown.buttons.count() <= 1) {
        writeStandardError(shown.text);
        for (int i = 0; i < buttonKindCount; ++i)
            if (shown.buttons.has(Btn(i)))
                return platformButtons[i].result;
        return mr::OK;
    }
    std::optional<Btn> chosen;
    QString meaning;
    // The SafeAnswer result is matched against the box's buttons; Retry and Popravi are excluded
    // because both map to mr::Retry. Example: SafeAnswer(mr::No, "rolled back") on a Yes|No box
    // writes "text -> No: rolled back". If no button matches, the meaning stays empty and the
    // general order decides.
    if (!safeAnswers.isEmpty()) {
        for (int i = 0; i < buttonKindCount; ++i)
            if (shown.buttons.has(Btn(i)) && platformButtons[i].result == safeAnswers.last().result &&
                Btn(i) != Btn::Popravi && Btn(i) != Btn::Retry) {
                chosen = Btn(i);
                meaning = safeAnswers.last().meaning;
            }
    }
    // Example: Yes|No|Cancel takes Cancel; a box holding only Retry and Popravi gets no answer and
    // returns mr::None.
    for (Btn b : safeOrder)
        if (!chosen && shown.buttons.has(b))
            chosen = b;
    if (!chosen) {
        writeStandardError(oneLine(shown.text) + QStringLiteral(" -> no answer"));
        return Answer::none();
    }
    writeStandardError(oneLine(shown.text) + QStringLiteral(" -> ") + QLatin1String(kindNames[int(*chosen)]) +
                       (meaning.isEmpty() ? QString() : QStringLiteral(": ") + meaning));
    return platformButtons[int(*chosen)].result;
}

// An empty folder stays empty so the dialog picks its own start; otherwise a Windows path becomes
// local.
QString resolvedDir(const QString& dir) { return dir.isEmpty() ? dir : localPath(dir); }

// Parentless and owned by the caller.
QFileDialog* makeFileDialog(const FileDialog& d, QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode)
{
    auto* dialog = new QFileDialog(nullptr, d.caption, resolvedDir(d.initialDir));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(fileMode);
    if (!d.filter.isEmpty())
        dialog->setNameFilters(qtNameFilters(d.filter));
    if (!d.defaultExt.isEmpty())
        dialog->setDefaultSuffix(d.defaultExt);
    if (!d.fileName.isEmpty())
        dialog->selectFile(d.fileName);
    return dialog;
}

ShownMessage fileRecord(MessageKind kind, const FileDialog& d)
{
    ShownMessage shown;
    shown.kind = kind;
    shown.caption = d.caption;
    shown.initialDir = d.initialDir;
    shown.filter = d.filter;
    shown.defaultExt = d.defaultExt;
    shown.fileName = d.fileName;
    return shown;
}

QStringList runFileDialog(MessageKind kind, const FileDialog& d, QFileDialog::AcceptMode mode,
                          QFileDialog::FileMode fileMode)
{
    // The lambda runs only when no answerer is installed and someone is present; unique_ptr
    // deletes the dialog on every return.
    const Answer answer = ask(fileRecord(kind, d), [&]() -> Answer {
        std::unique_ptr<QFileDialog> dialog(makeFileDialog(d, mode, fileMode));
        if (dialog->exec() != QDialog::Accepted)
            return Answer::cancelled();
        return Answer(dialog->selectedFiles());
    });
    // Any result but OK (a cancel, Answer::none(), any other int) yields an empty list.
    return answer.result == mr::OK ? answer.values : QStringList();
}

}  // namespace

// The caller keeps ownership; returning the previous answerer lets a test restore it.
MessageAnswerer* setMessageAnswerer(MessageAnswerer* answerer)
{
    MessageAnswerer* previous = installed;
    installed = answerer;
    return previous;
}

MessageAnswerer* messageAnswerer() { return installed; }

Answer ask(const ShownMessage& shown, const std::function<Answer()>& showReal)
{
    // An installed answerer wins even under Presence::Unattended.
    if (installed)
        return installed->answer(shown);
    if (unattended())
        return answerUnattended(shown);
    return showReal();
}

bool unattended()
{
    switch (presence) {
    case Presence::Attended: return false;
    case Presence::Unattended: return true;
    case Presence::Detect: break;
    }
    // In Detect mode an installed answerer means someone answers, so callers asking directly see
    // false.
    return !installed && headless();
}

void setPresence(Presence p) { presence = p; }

MessageSource::MessageSource(const QString& source) { sources.append(source); }
MessageSource::~MessageSource() { sources.removeLast(); }
QString messageSource() { return sources.isEmpty() ? QString() : sources.last(); }

SafeAnswer::SafeAnswer(int modalResult, const QString& meaning) { safeAnswers.append({modalResult, meaning}); }
SafeAnswer::~SafeAnswer() { safeAnswers.removeLast(); }

void writeStandardError(const QString& text)
{
    QString line = oneLine(text);
    // A blank source adds no prefix.
    const QString source = messageSource().trimmed();
    if (!source.isEmpty())
        line = source + QStringLiteral(": ") + line;
    // Flushed at once so each line is out before the next dialog or an exit.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString applicationTitle()
{
    // A function-local static, computed on the first call only.
    static const QString title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return title;
}

int messageBox(const QString& text, DialogType type, Buttons buttons)
{
    ShownMessage shown;
    shown.kind = MessageKind::MessageBox;
    shown.caption = applicationTitle();
    shown.text = text;
    shown.type = type;
    shown.buttons = buttons;
    // The box is built before ask() so the record carries the platform's real button captions even
    // when an answerer replies; plain text keeps markup-like text literal.
    QMessageBox box(iconOf(type), shown.caption, text);
    box.setTextFormat(Qt::PlainText);
    QHash<QAbstractButton*, int> results;
    for (int i = 0; i < buttonKindCount; ++i) {
        if (!buttons.has(Btn(i)))
            continue;
        // Popravi gets its own "&Edit" button; its result comes from the table (mr::Retry).
        QAbstractButton* b = Btn(i) == Btn::Popravi ? box.addButton(QObject::tr("&Edit"), QMessageBox::ActionRole)
                                                    : box.addButton(platformButtons[i].button);
        results.insert(b, platformButtons[i].result);
        shown.buttonCaptions << b->text();
    }
    return ask(shown, [&]() -> Answer {
               box.exec();
               QAbstractButton* clicked = box.clickedButton();
               // No clicked button, or one not added here, answers mr::Cancel.
               return clicked && results.contains(clicked) ? results.value(clicked) : mr::Cancel;
           })
        .result;
}

void showMessage(const QString& text) { messageBox(text, DialogType::Custom, Btn::OK); }

// Only Yes gives true; No, Cancel and mr::None all give false.
bool askYesNo(const QString& text, DialogType type) { return messageBox(text, type, Btn::Yes | Btn::No) == mr::Yes; }

QString openFileName(const FileDialog& dialog)
{
    // value(0) gives an empty string when nothing was chosen.
    return runFileDialog(MessageKind::OpenFile, dialog, QFileDialog::AcceptOpen, QFileDialog::ExistingFile)
        .value(0);
}

QStringList openFileNames(const FileDialog& dialog)
{
    return runFileDialog(MessageKind::OpenFiles, dialog, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

QString saveFileName(const FileDialog& dialog)
{
    return runFileDialog(MessageKind::SaveFile, dialog, QFileDialog::AcceptSave, QFileDialog::AnyFile).value(0);
}

QString chooseFolder(const QString& caption, const QString& initialDir)
{
    FileDialog d;
    d.caption = caption;
    d.initialDir = initialDir;
    const Answer answer = ask(fileRecord(MessageKind::ChooseFolder, d), [&]() -> Answer {
        // getExistingDirectory returns an empty string when cancelled, which becomes a cancel
        // answer.
        const QString dir = QFileDialog::getExistingDirectory(nullptr, caption, resolvedDir(initialDir));
        return dir.isEmpty() ? Answer::cancelled() : Answer(dir);
    });
    return answer.result == mr::OK ? answer.values.value(0) : QString();
}

QStringList qtNameFilters(const QString& filter)
{
    // Parts alternate description and patterns. Example: "SQL FILES |*.sql;*.txt|All|*" gives
    // {"SQL FILES (*.sql *.txt)", "All (*)"}; with an odd count the last description has no
    // patterns and is dropped by the loop bound.
    const QStringList parts = filter.split(u'|');
    if (parts.size() < 2)
        return {filter.trimmed()};
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        result << parts[i].trimmed() + " (" + patterns.join(u' ') + ")";
    }
    return result;
}

}  // namespace platform
