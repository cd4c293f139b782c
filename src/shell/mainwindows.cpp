// The main window: what the menu and toolbar open, the window chooser, the list of all
// windows and the toolbar-only size.
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/main.h"
#include "shell/toolwindow.h"
#include "shell/toolwindows.h"
#include "ui_main.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QToolBar>

namespace {

// A caption as the text of a menu item (an "&" shows as itself).
QString itemText(const QString& caption)
{
    // The copy is needed because replace works in place; doubling "&" stops Qt from reading it as
    // a mnemonic, so "A&B" becomes "A&&B" and shows as "A&B".
    QString text = caption;
    return text.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

// Wires each toolbar button and menu item to its handler. The window and modal helpers record the
// class name through uses and return a handler that opens that class in the area or as a dialog.
// The chooser helper wraps an opener: it first offers the open windows whose object name starts
// with the prefix, in a popup placed under the button, and opens a new window only when none
// match.
void TfmMain::connectActions()
{
    auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
    // Every window class the menu and toolbar open is named once here.
    auto uses = [this](const char* className) {
        // The name is appended while connectActions runs, once for each call of uses, so a class
        // that several items open appears more than once.
        menuWindowClasses_.append(QLatin1String(className));
        return QLatin1String(className);
    };
    auto window = [this, uses](const char* className) {
        return [this, className = uses(className)] { showToolWindow(className); };
    };
    auto modal = [this, uses](const char* className) {
        return [this, className = uses(className)] { showModalWindow(className); };
    };
    // The worksheet is opened through openWorkSheet rather than window(), so its class is recorded
    // here by hand.
    uses("TfmWorkSheet");
    auto chooser = [this](QAction* button, const char* prefix, std::function<void()> open) {
        return [this, button, prefix, open] { chooseOrOpen(QLatin1String(prefix), buttonLeft(button), open); };
    };

    // Toolbar.
    on(ui->tbConnect, [this] { tbConnectClick(); });
    on(ui->tbWorkSheet, chooser(ui->tbWorkSheet, "WorkSheet", [this] { openWorkSheet(); }));
    on(ui->tbMasterDetail, chooser(ui->tbMasterDetail, "fmMasterDetail", window("TfmMasterDetail")));
    on(ui->tbWSPart, chooser(ui->tbWSPart, "fmSQLPart", window("TfmSQLPart")));
    on(ui->tbEditPL, chooser(ui->tbEditPL, "fmEdit", window("TfmEditPL")));
    on(ui->tbOpenProject, window("TfmCheckVersion"));
    // The same handler serves the Execute Script menu item; the toolbar wraps it in a chooser,
    // while the menu item opens TfmScript directly.
    auto execScript = window("TfmScript");
    on(ui->tbExecScript, chooser(ui->tbExecScript, "fmScript", execScript));
    on(ui->tbErrors, [this] { tbErrorsClick(); });
    on(ui->tbStructures, chooser(ui->tbStructures, "fmTableStru", window("TfmTableStru")));
    on(ui->tbPLBlocks, chooser(ui->tbPLBlocks, "fmplSQLStru", window("TfmplSQLStru")));
    on(ui->tbMin, [this] { toggleMinimized(false); });
    on(ui->tbOkna, [this] { showWindowList(); });
    // Only this button passes autoSave true in the request; the Setup menu item opens the same
    // class without it.
    on(ui->ToolButton4, [this, setup = uses("TFmSetup")] {
        showModalWindow(setup, {{{QStringLiteral("autoSave"), true}}});
    });
    on(ui->tbExit, [this] { close(); });

    // Main menu.
    on(ui->mmConnect, [this] { mmConnectClick(); });
    on(ui->mmDisconnect, [this] { mmDisconnectClick(); });
    on(ui->mmSetup, modal("TFmSetup"));
    on(ui->mmUserComments, modal("TfmComments"));
    on(ui->mmNormal, [this] { openWorkSheet(); });
    on(ui->mmMasterDetail, window("TfmMasterDetail"));
    on(ui->mmScript, window("TfmSQLPart"));
    on(ui->Project1, window("TfmProject"));
    on(ui->mmVersionCheck, window("TfmCheckVersion"));
    on(ui->mmInstalations, window("TfmInstUsers"));
    on(ui->mmEditPL, window("TfmEditPL"));
    on(ui->mmExecScript, execScript);
    on(ui->mmTabStru, window("TfmTableStru"));
    on(ui->mmPLSQLStru, window("TfmplSQLStru"));
    // The menu item has no button of its own, so its popup is placed at the Structures toolbar
    // button.
    on(ui->mmGrantRevokerights, chooser(ui->tbStructures, "fmGrantAll", window("TfmGrantAll")));
    on(ui->mmStatus, window("TfmErrors"));
    // checked is the state Qt has already switched the action to, so setting !checked restores the
    // mark from before the click.
    connect(ui->mmActivateLargeRB, &QAction::triggered, this, [this](bool checked) {
        // The mark follows the switch's outcome, not the click.
        ui->mmActivateLargeRB->setChecked(!checked);
        mmActivateLargeRBClick(this);
    });
    on(ui->mmVelmoraLOGactivities, window("TfmShowLog"));
    on(ui->mmShowVELMORAlog, window("TfmZaqiLog"));
    on(ui->mmShowOraclesfile, window("TfmBeriFile"));
    on(ui->mmPipe, window("TfmPipes"));
    on(ui->mmSistemskiParametri, modal("TfmSistemskiParametri"));
    on(ui->mmRestrictedEnable, [this] { setRestrictedSession(QStringLiteral("ENABLE")); });
    on(ui->mmRestrictedDisable, [this] { setRestrictedSession(QStringLiteral("DISABLE")); });
    on(ui->mmShowSession, [this] {
        QString list;
        listUnrestrictedSessions(QStringLiteral("P"), list);
    });
    on(ui->mmLongLogin, window("TfmLongLogins"));
    on(ui->mmRefreshTables, window("TfmRefresh"));
    on(ui->mmCompare2, window("TfmCmpStru"));
    on(ui->mmChecktables, window("TfmValiStru"));
    on(ui->mmRepairtables, window("TfmRepairTable"));
    on(ui->mmConstraints, window("TfmDisRef"));
    on(ui->mmSearchfordisabledtriggers, window("TfmDisTrigg"));
    on(ui->mmSQLUtil, window("TfmSQLUtl"));
    on(ui->mmTablesreccount, window("TfmtableUtil"));
    on(ui->mmSistem, window("TfmSysCheck"));
    on(ui->mmGenerateProc, window("TfmGenReplProc"));
    on(ui->mmInstalationsformoreusers, window("TfmMoreUsers"));
    on(ui->mmLock, window("TfmLock"));
    on(ui->mmAudit, window("TfmAudit"));
    on(ui->mmKocka, window("TfmKocka"));
    // Opens the monitor only when more than one ZAQI_UTIL table matches ZMON_%; otherwise only the
    // notice is shown.
    on(ui->mmMonitor, [this, monitor = uses("TfmZaqiMonitor")] {
        openCounted(QStringLiteral("ZMON_%"), [](qint64 n) { return n > 1; }, QStringLiteral("Potrebna je nastavitev"),
                    monitor);
    });
    // Opens the table lengths window only when exactly three ZAQI_UTIL tables match ZAQI_DT_%.
    on(ui->mmTableLength, [this, lengths = uses("TFmDolTabel")] {
        openCounted(QStringLiteral("ZAQI_DT_%"), [](qint64 n) { return n == 3; }, QStringLiteral("INIT NEEDED"),
                    lengths);
    });
    on(ui->mmAnalyzeTable, window("TfmAly"));
    on(ui->mmAbout, window("TfmAbout"));
    on(ui->mmExit, [this] { close(); });
}

void TfmMain::enableConnectedTools(bool on)
{
    // Whole submenus are switched through their menuAction, which also disables every item inside
    // them.
    for (QAction* tool : {ui->tbWorkSheet, ui->tbWSPart, ui->tbOpenProject, ui->tbEditPL, ui->tbExecScript,
                          ui->tbErrors, ui->tbStructures, ui->tbPLBlocks, ui->mmWorkSheet->menuAction(),
                          ui->mmProject->menuAction(), ui->mmEditPL, ui->mmExecScript, ui->mmCompare->menuAction(),
                          ui->mmStructures->menuAction(), ui->mmStatus})
        tool->setEnabled(on);
}

// --- Opening windows ---------------------------------------------------------------------------

QWidget* TfmMain::showToolWindow(const QString& className, const shell::WindowRequest& request)
{
    // When createWindow returns null, nothing is shown and null goes back to the caller.
    QWidget* w = shell::createWindow(className, *this, request);
    if (w)
        showInArea(w);
    return w;
}

// The subwindow takes over the widget's WA_DeleteOnClose, so closing the frame deletes the widget
// only if the widget asked for that. The designed size is read before addSubWindow, and the frame
// size is measured only after both widgets are shown. Example: designed 600x400, frame 10x30 and
// room 800x300 give a subwindow of 610x300.
void TfmMain::showInArea(QWidget* w)
{
    // The window keeps the size it was made with (its form's), as far as the area has room.
    const QSize designed = w->size();
    QMdiSubWindow* sub = ui->mdiArea->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose, w->testAttribute(Qt::WA_DeleteOnClose));
    w->show();
    sub->show();
    const QSize frame = sub->size() - w->size();
    const QSize room = ui->mdiArea->viewport()->size();
    // Example: room width 800, subwindow width 610 and x 300 give x = max(0, min(300, 190)) = 190.
    sub->resize((designed + frame).boundedTo(room));
    // Placed beside or below the windows already open, it is moved back as far as it
    // must to lie inside the area.
    sub->move(qMax(0, qMin(sub->x(), room.width() - sub->width())),
              qMax(0, qMin(sub->y(), room.height() - sub->height())));
}

int TfmMain::showModalWindow(const QString& className, const shell::WindowRequest& request)
{
    QWidget* w = shell::createWindow(className, *this, request);
    // Returns the dialog's result, or 0 when the window could not be created.
    return w ? execWindow(w) : 0;
}

int TfmMain::execWindow(QWidget* w) { return shell::execModal(w, this); }

void TfmMain::openWorkSheet()
{
    if (!shell::hasWindowClass(QStringLiteral("TfmWorkSheet")))
        return;
    // The counter goes up before creation, so a failed creation still uses up a number.
    ++workSheetStevec;
    QWidget* w = shell::createWindow(QStringLiteral("TfmWorkSheet"), *this,
                                     {{{QStringLiteral("WorkStevec"), workSheetStevec}}});
    if (!w)
        return;
    // A name such as "WorkSheet_3" matches the "WorkSheet" prefix that the worksheet toolbar
    // button's chooser looks for.
    w->setObjectName(QStringLiteral("WorkSheet_") + QString::number(workSheetStevec));
    showInArea(w);
}

void TfmMain::tbErrorsClick()
{
    chooseOrOpen(QStringLiteral("fmErrors"), buttonLeft(ui->tbErrors),
                 [this] { showToolWindow(QStringLiteral("TfmErrors")); });
}

void TfmMain::openCounted(const QString& likePattern, bool (*enough)(qint64), const QString& notice,
                          const QString& className)
{
    // The pattern is placed straight into the SQL text; the only patterns passed in are the fixed
    // literals from connectActions.
    const qint64 count = countOf(quDynDS, QStringLiteral("select count(*) stev from dba_tables where owner='ZAQI_UTIL' "
                                                        "and  table_name like '") +
                                             likePattern + QStringLiteral("' "));
    if (enough(count))
        showToolWindow(className);
    else
        platform::showMessage(notice);
}

// --- Window lists ------------------------------------------------------------------------------

int TfmMain::buttonLeft(QAction* button) const
{
    // Returns the button's x position within the main window, or 0 when the action has no widget
    // in ToolBar1.
    const QWidget* w = ui->ToolBar1->widgetForAction(button);
    return w ? w->mapTo(this, QPoint(0, 0)).x() : 0;
}

void TfmMain::chooseOrOpen(const QString& prefix, int offset, std::function<void()> open)
{
    // The opener is stored so that the popup's "New" item can call it later.
    lastPMFunction = std::move(open);
    // chooseWindow returns true only when no window matches, and then a new window is opened at
    // once.
    if (chooseWindow(prefix, offset))
        lastPMFunction();
}

// Rebuilds pmOkna with one item for each matching window, in creation order; aTrenOkna holds the
// widgets at the same indexes as the items. An empty prefix matches every window. Returns true
// when nothing matched; otherwise it shows the popup and returns false.
bool TfmMain::chooseWindow(const QString& prefix, int offset)
{
    // A window that has closed may still wait for its deletion: its frame is hidden, or
    // it has left its frame, or it has closed while its frame stays; none of them is
    // offered.
    pmOkna->clear();
    // trenOkna counts the listed windows and gives each item its index into aTrenOkna.
    trenOkna = 0;
    aTrenOkna.clear();
    for (QMdiSubWindow* sub : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        QWidget* w = sub->widget();
        if (!w || sub->isHidden() || !w->objectName().startsWith(prefix))
            continue;
        if (const auto* tool = qobject_cast<const shell::ToolWindow*>(w); tool && tool->isClosed())
            continue;
        QAction* item = pmOkna->addAction(itemText(sub->windowTitle()));
        item->setObjectName(w->objectName());
        const int index = trenOkna;
        connect(item, &QAction::triggered, this, [this, index] { activateChosenWindow(index); });
        ++trenOkna;
        aTrenOkna.append(w);
    }
    if (trenOkna == 0)
        return true;
    // The list of all windows, with an empty prefix, gets no "New" item.
    if (!prefix.isEmpty()) {
        QAction* item = pmOkna->addAction(QStringLiteral("New"));
        item->setObjectName(QStringLiteral("New"));
        connect(item, &QAction::triggered, this, [this] {
            if (lastPMFunction)
                lastPMFunction();
        });
    }
    // The popup sits 50 pixels below the main window's top, shifted right by offset.
    pmOkna->popup(pos() + QPoint(offset, 50));
    return false;
}

void TfmMain::showWindowList()
{
    // Every tool window; the list has no "New" and opens further right.
    chooseWindow(QString(), 400);
}

void TfmMain::activateChosenWindow(int index)
{
    // value() returns null for an index out of range, and then nothing is activated.
    QWidget* w = aTrenOkna.value(index);
    if (!w)
        return;
    // addSubWindow made the frame the widget's parent, so the frame is reached through
    // parentWidget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        ui->mdiArea->setActiveSubWindow(sub);
    }
    w->setFocus();
}

void TfmMain::toggleMinimized(bool force)
{
    // force always goes to the toolbar-only size; otherwise a visible area is hidden and a hidden
    // one is shown again.
    if (force || !ui->mdiArea->isHidden()) {
        ui->mdiArea->hide();
        layout()->activate();  // the window may now be as low as its menu and toolbar
        // Example: visinaCela 700 and visinaSlika 600 give a height of 101, which is then placed
        // at the saved currMinLeft and currMinTop.
        resize(width(), visinaCela - visinaSlika + 1);
        move(currMinLeft, currMinTop);
        return;
    }
    ui->mdiArea->show();
    layout()->activate();
    resize(width(), visinaCela);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    // Example: screen height 1080, y 500 and height 700 pass the bottom, so the window moves to y
    // = 1080 - 700 - 30 = 350.
    if (y() + height() > screenHeight)
        move(x(), screenHeight - height() - 30);
}
