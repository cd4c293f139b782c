#include "shell/about.h"

#include "shell/handlers.h"
#include "ui_about.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>

namespace {

// The maker's logo: its initials on a rounded square.
QPixmap logo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(size * 2 / 5);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("DZ"));
    return pixmap;
}

}  // namespace

TfmAbout::TfmAbout(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmAbout>())
{
    ui->setupUi(this);
    ui->imLogo->setPixmap(logo(64));
    for (QTreeWidget* tree : {ui->tvVersion, ui->tvHints, ui->tvStart}) {
        // Long lines scroll sideways instead of being cut.
        tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        tree->header()->setStretchLastSection(false);
    }
    ui->pcAbout->setCurrentWidget(ui->tsVersion);
    ui->tvVersion->expandItem(ui->tvVersion->topLevelItem(0));
    shell::onClick(this, {{ui->btExit, &QWidget::close}});
    ActiveControl = ui->btExit;
}

TfmAbout::~TfmAbout() = default;
