#pragma once
// The activity log viewer: one month of the application's activity log, which the
// server keeps in its log directory and hands out in pieces through
// VLMR.pckOsnUtil.ZAQI_showLog. The pieces are collected off the interface thread, the
// text split into entries (zaqiloglogic.h), listed newest first (date and time, user,
// action) with the description of the chosen entry below; the list can be saved as
// tab-separated text. The batch command SHOWLOG sets the kind and autoStart and shows
// the window modally: it reads once when it is activated and stays open.
#include "admin/zaqiloglogic.h"
#include "shell/batchcommands.h"
#include "shell/toolwindow.h"

#include <memory>
#include <optional>
#include <vector>

class OracleDataSet;
class OracleQuery;
class QComboBox;

namespace Ui {
class TfmZaqiLog;
}

class TfmZaqiLog : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(bool autoStart MEMBER autoStart)
public:
    explicit TfmZaqiLog(MainContext& context, QWidget* parent = nullptr);
    ~TfmZaqiLog() override;

    void btRefreshClick();  // reads the log (off the interface thread)
    void btSaveClick();
    bool isReading() const { return reading_; }
    // The descriptions of the rows, row 1 first.
    const std::vector<zaqilog::LogEntry>& entries() const { return aOpisi; }

    // SHOWLOG: the window on the kind of log p1, reading once.
    static void batchShowLog(shell::BatchCall& call);

    bool autoStart = false;  // read once at the next activation (set by the batch command)
    OracleQuery* quBeri = nullptr;
    OracleDataSet* quLogDirPath = nullptr;
    QString nizDecrease, nizCapped, nizNotSaved;

signals:
    void readingEnded();

protected:
    bool event(QEvent* event) override;

private:
    void applyLanguage();
    void FormActivate() override;
    void edTrajaExit();
    void sgPrikazClick();
    void showEntries();

    std::unique_ptr<Ui::TfmZaqiLog> ui;
    std::vector<zaqilog::LogEntry> aOpisi;  // the entries, row 1 first
    bool reading_ = false;
    std::optional<shell::BusyCursor> busy_;
};
