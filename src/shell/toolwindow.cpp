#include "shell/toolwindow.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclerunner.h"
#include "platform/messages.h"
#include "shell/dbcontrols.h"
#include "shell/maincontext.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace shell {

QRect centredOn(const QSize& size, const QRect& over, const QRect& screen)
{
    const QSize fitted = size.boundedTo(screen.size());
    QRect r(QPoint(0, 0), fitted);
    r.moveCenter(over.center());
    r.moveLeft(qBound(screen.left(), r.left(), screen.right() + 1 - fitted.width()));
    r.moveTop(qBound(screen.top(), r.top(), screen.bottom() + 1 - fitted.height()));
    return r;
}

// A window of its own opens centred on `over` (else on the active window) and wholly on
// the screen (the window manager would put it anywhere, partly off both).
static void placeOver(QWidget* w, const QWidget* over)
{
    if (!over)
        over = QApplication::activeWindow();
    const QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is not known before the window shows: room for a title bar and borders.
    const QSize frame(8, 32);
    const QRect area = screen->availableGeometry();
    const QRect place = centredOn(w->size() + frame, over ? over->frameGeometry() : area, area);
    w->resize(place.size() - frame);
    w->move(place.topLeft());
}

int execModal(QWidget* w, const QWidget* over)
{
    if (auto* dialog = qobject_cast<QDialog*>(w))
        return dialog->exec();
    // A tool window: the caller waits until it has closed (or gone).
    QEventLoop wait;
    QObject::connect(w, &QObject::destroyed, &wait, &QEventLoop::quit);
    if (auto* tool = qobject_cast<ToolWindow*>(w))
        QObject::connect(tool, &ToolWindow::closed, &wait, &QEventLoop::quit);
    else
        w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    placeOver(w, over);
    w->show();
    wait.exec();
    auto* tool = qobject_cast<ToolWindow*>(w);
    return tool ? tool->modalResult() : 0;
}

QString connectionSuffix(const QString& user, const QString& alias)
{
    return QStringLiteral("  (") + user + u'@' + alias + u')';
}

void typedInCapitals(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int at = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(at);
    });
}

BusyCursor::BusyCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

ToolWindow::ToolWindow(MainContext& context, QWidget* parent) : QWidget(parent), main(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The first child: it breaks the runs and waits for them before the components the
    // runs use go.
    runner_ = new OracleRunner(this);
    main.toolWindows_.append(this);
}

ToolWindow::~ToolWindow()
{
    runner_->breakAndWait();
    main.toolWindows_.removeOne(this);
}

void ToolWindow::showConnection(const QString& user, const QString& alias)
{
    if (sCaption.isNull())
        sCaption = windowTitle();
    setWindowTitle(sCaption + connectionSuffix(user, alias));
}

void ToolWindow::reportError(const ora::OracleError& error) { platform::showMessage(error.message()); }

QMdiSubWindow* ToolWindow::frame() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

bool ToolWindow::agreesToProgramClose() { return leaveEditingOfDataSets() && queryProgramClose(); }

bool ToolWindow::leaveEditingOfDataSets()
{
    for (OracleDataSet* ds : findChildren<OracleDataSet*>()) {
        const OracleDataSet::State state = ds->state();
        if (state != OracleDataSet::State::Edit && state != OracleDataSet::State::Insert)
            continue;
        if (ds->isModified())
            showForQuestion();
        if (!leaveEditing(*ds))
            return false;
    }
    return true;
}

void ToolWindow::showForQuestion()
{
    QMdiSubWindow* f = frame();
    QWidget* shown = f ? static_cast<QWidget*>(f) : this;
    if (shown->isMinimized())
        shown->showNormal();
    if (QMdiArea* area = f ? f->mdiArea() : nullptr)
        area->setActiveSubWindow(f);
    else if (isWindow()) {
        raise();
        activateWindow();
    }
}

bool ToolWindow::saveDiscardOrCancel(const QString& question, const std::function<bool()>& save)
{
    showForQuestion();
    const int answer = platform::messageBox(question, platform::DialogType::Confirmation,
                                            platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel);
    if (answer == platform::mr::No)
        return true;
    return answer == platform::mr::Yes && save();
}

void ToolWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    closed_ = false;
    frameClosing_ = false;
    // After the frame's own activation, which would put the focus on the window's
    // first widget.
    if (ActiveControl)
        QTimer::singleShot(0, ActiveControl, [control = QPointer<QWidget>(ActiveControl)] {
            if (control && control->isVisible())
                control->setFocus(Qt::OtherFocusReason);
        });
}

bool ToolWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        if (QMdiSubWindow* f = frame(); f && f != watchedFrame_) {
            watchedFrame_ = f;
            f->installEventFilter(this);
            connect(f, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                        if (!(oldState & Qt::WindowActive) && (newState & Qt::WindowActive))
                            scheduleActivate();
                    });
        }
    // A window of its own (no MDI frame) is active when its window is; an MDI child is
    // active when its frame becomes the active sub-window (above), not each time the
    // main window is.
    if (event->type() == QEvent::WindowActivate && !frame() && isWindow())
        scheduleActivate();
    return QWidget::event(event);
}

void ToolWindow::scheduleActivate()
{
    if (activatePending_)
        return;
    activatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        activatePending_ = false;
        if (!closed_)
            FormActivate();
    });
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == parentWidget())
        frameClosing_ = true;
    return QWidget::eventFilter(watched, event);
}

void ToolWindow::endModal(int result)
{
    if (windowModality() == Qt::NonModal || !isVisible())
        return;
    modalResult_ = result;
    close();
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    // A record being edited is left as leaving it does, so that closing never drops
    // what was typed into it.
    if (!FormCloseQuery() || !leaveEditingOfDataSets()) {
        frameClosing_ = false;
        event->ignore();
        return;
    }
    event->accept();
    closed_ = true;
    // Closed by itself inside an MDI frame: the frame goes (or hides) too.
    if (QMdiSubWindow* f = frame(); f && !frameClosing_)
        QMetaObject::invokeMethod(f, &QWidget::close, Qt::QueuedConnection);
    FormClose();
    emit closed();
}

}  // namespace shell
