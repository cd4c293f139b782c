// The about window and its fixed texts.
#include "shell/about.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "support/window/windowfixture.h"

namespace {

class About : public testsupport::WindowTest {};

QStringList topNodes(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

TEST_F(About, ShowsItsHeadingAndThreePagesOfFixedTexts)
{
    TfmAbout& about = *open<TfmAbout>();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About DO-ZUR Ezevez"));
    EXPECT_FALSE(about.findChild<QLabel*>(QStringLiteral("imLogo"))->pixmap().isNull());
    auto* pages = about.findChild<QTabWidget*>(QStringLiteral("pcAbout"));
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Version", "Instalation Hints", "Start Parameters"}));

    // Versions, the newest first, each with what its releases brought.
    const QStringList versions = topNodes(about.findChild<QTreeWidget*>(QStringLiteral("tvVersion")));
    EXPECT_EQ(versions.first(), QStringLiteral("6.1"));
    EXPECT_EQ(versions.last(), QStringLiteral("2.3"));
    const auto* tvVersion = about.findChild<QTreeWidget*>(QStringLiteral("tvVersion"));
    for (int i = 0; i < tvVersion->topLevelItemCount(); ++i)
        EXPECT_GT(tvVersion->topLevelItem(i)->childCount(), 0) << versions[i].toStdString();

    EXPECT_EQ(topNodes(about.findChild<QTreeWidget*>(QStringLiteral("tvHints"))),
              (QStringList{"Tables", "Procedures/Functions", "Rights", "Instalation", "Files"}));

    // A node for every batch command.
    QStringList commands;
    for (const QString& node : topNodes(about.findChild<QTreeWidget*>(QStringLiteral("tvStart"))))
        commands << node.section(u' ', 0, 0);
    for (const char* command : {"VERSION", "REFRESH", "SCRIPT", "ERRORS", "SHOWLOG", "LARGERB", "RESTRICTEDLOGIN",
                                "GRANT", "LASTVERSIONCHECK", "IMPORT", "COMPARE", "SISTEM", "IZVEDISQL",
                                "CHECK_TABLES", "OWNER", "CONNECT", "LANGUAGE"})
        EXPECT_TRUE(commands.contains(QLatin1String(command))) << command;
}

TEST_F(About, ExitClosesTheWindow)
{
    QPointer<TfmAbout> about = open<TfmAbout>();
    about->show();
    about->findChild<QPushButton*>(QStringLiteral("btExit"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

}  // namespace
