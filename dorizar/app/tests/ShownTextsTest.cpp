#include "app/ShownTexts.h"
#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The census reads what a trader sees: a shown window's texts once each under its class,
// a hidden window's not at all, and a text shown later added to what was seen before.
TEST(ShownTextsTest, AShownWindowsTextsAreKeptOnceEachUnderItsClassAndAHiddenOnesNot)
{
    testing_support::testApp();
    QWidget shown;
    auto* layout = new QVBoxLayout(&shown);
    auto* status = new QLabel(QStringLiteral("12 symbols"), &shown);
    layout->addWidget(status);
    layout->addWidget(new QLabel(QStringLiteral("12 symbols"), &shown));
    layout->addWidget(new QPushButton(QStringLiteral("Refresh"), &shown));
    shown.resize(300, 120);
    shown.show();
    QLabel hidden(QStringLiteral("never shown"));

    QObject owner;
    ShownTexts texts(QStringLiteral("/dev/null"), &owner);
    texts.collect();
    status->setText(QStringLiteral("13 symbols"));
    texts.collect();

    EXPECT_EQ(texts.lines(), (QStringList{QStringLiteral("# QWidget"), QStringLiteral("12 symbols"),
                                          QStringLiteral("Refresh"), QStringLiteral("13 symbols")}));
}

// A chart's menu is open for a moment: it is read when it shows, not at the next round.
TEST(ShownTextsTest, AMenuShownBetweenTwoRoundsIsReadWhenItShows)
{
    testing_support::testApp();
    QObject owner;
    ShownTexts texts(QStringLiteral("/dev/null"), &owner);
    QMenu menu;
    menu.addAction(QStringLiteral("Buy stop @ 2041.25"));
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    menu.hide();

    EXPECT_TRUE(texts.lines().contains(QStringLiteral("# QMenu"))) << texts.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.lines().contains(QStringLiteral("Buy stop @ 2041.25")));
}

} // namespace
} // namespace veltrane
