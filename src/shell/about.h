#pragma once
// The about window: a heading with the maker's logo and name, and three pages of fixed
// texts kept in its layout: the versions and what each brought, installation hints
// (the utility schema's tables, function, rights, installation and files) and the
// start parameters with the batch commands. A tool window of the main window's MDI
// area, not modal; English only.
#include "shell/toolwindow.h"

#include <memory>

namespace Ui {
class TfmAbout;
}

class TfmAbout : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmAbout(MainContext& context, QWidget* parent = nullptr);
    ~TfmAbout() override;

private:
    std::unique_ptr<Ui::TfmAbout> ui;
};
