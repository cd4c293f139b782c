#pragma once
// The version check: the stored PL/SQL of one owner with the versions its sources mark
// ("ZAQI_VERSION" and a quoted version such as 'V01.02'), written to a version file
// (.VER) or compared with one. The compare lists every object whose version differs,
// optionally whose timestamp is older than the file says, that the file expects but the
// database lacks, or that the database marks but the file does not list. The logic
// without widgets is checkverlogic.h.
//
// Automatic mode (the batch command VERSION, batchVersion): the first activation
// compares at once; without differences it sets the main state's VersionOK and closes
// 100 ms later (the main window then renames the file to .COP); with differences the
// window stays open with them.
#include "shell/batchcommands.h"
#include "shell/toolwindow.h"
#include "sqltools/checkverlogic.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class OracleDataSet;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
namespace shell {
class StepRun;
}

namespace Ui {
class TfmCheckVersion;
}

class TfmCheckVersion : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(QString pUser MEMBER pUser)
    Q_PROPERTY(QString pFile MEMBER pFile)
    Q_PROPERTY(QString pObjects MEMBER pObjects)
    Q_PROPERTY(bool pAuto MEMBER pAuto)
public:
    explicit TfmCheckVersion(MainContext& context, QWidget* parent = nullptr);
    ~TfmCheckVersion() override;

    // --- Components --------------------------------------------------------------------
    QTimer* tiEnd = nullptr;
    OracleDataSet* quObjekti = nullptr;     // the owner's objects (:upor)
    OracleDataSet* quVerObjekti = nullptr;  // marker lines of their sources
    OracleDataSet* quVerTrigger = nullptr;  // trigger bodies

    // --- State -------------------------------------------------------------------------
    QString pUser, pFile, pObjects;  // owner, version file, type list (set by the batch)
    bool pAuto = false;              // automatic mode
    bool vseOK = false;              // the last automatic compare found no difference
    bool firstTime = true;           // the first activation is still to come
    std::vector<checkver::VerRecord> aVerzije;  // the objects read last

    // --- Texts -------------------------------------------------------------------------
    QString nizPreparing, nizCreating, nizNeObstaja, nizPrep, MessCre, nizEnaka, nizNoFile;

    // --- Operations --------------------------------------------------------------------
    // Compare: the differences in the grid (false when the file could not be read).
    void btStartClick();
    // Show Version: every object of the chosen types with its version.
    void brShowVersionClick();
    // Create Ver.File: asks, reads the database and writes the file.
    void btCrVerFileClick();
    // The rows of the grid as shown (type, name, expected, actual).
    std::vector<checkver::ResultRow> shownRows() const;

    // The batch command VERSION (registered by the program).
    static void batchVersion(shell::BatchCall& call);

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    void applyLanguage();
    void firstActivation();
    // Reads the owner's objects and their versions into aVerzije, one dataset a step;
    // then hears whether all was read.
    void readDatabase(std::function<void(bool read)> then);
    // Compare, then done (also when there was nothing to compare).
    void compare(std::function<void()> done);
    void compareWithFile(const QString& file);
    void showRows(const std::vector<checkver::ResultRow>& rows);
    void resetGrid();

    std::unique_ptr<Ui::TfmCheckVersion> ui;
    shell::StepRun* steps_ = nullptr;
};
