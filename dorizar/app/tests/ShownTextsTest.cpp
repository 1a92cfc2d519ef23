#include "app/ShownTexts.h"
#include "AppTestSupport.h"
#include "ui/InterfaceTexts.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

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


// A window of three views, the second and third of which hold English the first does not.
struct ThreeViews {
    const char* name;
    // Builds the views into the window; returns the index it shows now.
    std::function<std::function<int()>(QWidget&, const QList<QWidget*>&)> build;
};

QList<QWidget*> threePages()
{
    QList<QWidget*> pages;
    for (const char* text : {"TAGESKARTE", "FILLS today", "BLOTTER of the session"}) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QString::fromUtf8(text), page));
        // A view within a view is read too.
        if (pages.size() == 2) {
            auto* inner = new QTabWidget(page);
            inner->addTab(new QLabel(QStringLiteral("Inner first"), inner), QStringLiteral("ONE"));
            inner->addTab(new QLabel(QStringLiteral("Inner second view"), inner), QStringLiteral("TWO"));
            layout->addWidget(inner);
        }
        pages.append(page);
    }
    return pages;
}

void PrintTo(const ThreeViews& views, std::ostream* out)
{
    *out << views.name;
}

class ShownTextsViewsTest : public ::testing::TestWithParam<ThreeViews> {};

// The census reads each view a trader can switch the window to, not only the one it opened
// on, and leaves the window on that one.
TEST_P(ShownTextsViewsTest, EveryViewOfAWindowIsReadAndTheWindowStaysOnItsOwn)
{
    testing_support::testApp();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const QList<QWidget*> pages = threePages();
    auto* holder = new QWidget(&window);
    layout->addWidget(holder);
    const std::function<int()> current = GetParam().build(*holder, pages);
    window.resize(420, 300);
    window.show();

    QObject owner;
    ShownTexts texts(QStringLiteral("/dev/null"), &owner);
    texts.collect();

    const QStringList lines = texts.lines();
    for (const char* text : {"TAGESKARTE", "FILLS today", "BLOTTER of the session", "Inner second view"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(text))) << text << " in " << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(current(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Switchers, ShownTextsViewsTest,
    ::testing::Values(
        ThreeViews{"TabWidget",
                   [](QWidget& holder, const QList<QWidget*>& pages) -> std::function<int()> {
                       auto* tabs = new QTabWidget(&holder);
                       (new QVBoxLayout(&holder))->addWidget(tabs);
                       for (QWidget* page : pages)
                           tabs->addTab(page, QStringLiteral("TAB"));
                       return [tabs] { return tabs->currentIndex(); };
                   }},
        ThreeViews{"StackedPages",
                   [](QWidget& holder, const QList<QWidget*>& pages) -> std::function<int()> {
                       auto* stack = new QStackedWidget(&holder);
                       (new QVBoxLayout(&holder))->addWidget(stack);
                       for (QWidget* page : pages)
                           stack->addWidget(page);
                       return [stack] { return stack->currentIndex(); };
                   }},
        ThreeViews{"TabBarOverAStack",
                   [](QWidget& holder, const QList<QWidget*>& pages) -> std::function<int()> {
                       auto* layout = new QVBoxLayout(&holder);
                       auto* bar = new QTabBar(&holder);
                       auto* stack = new QStackedWidget(&holder);
                       layout->addWidget(bar);
                       layout->addWidget(stack);
                       for (QWidget* page : pages) {
                           bar->addTab(QStringLiteral("TAB"));
                           stack->addWidget(page);
                       }
                       QObject::connect(bar, &QTabBar::currentChanged, stack, &QStackedWidget::setCurrentIndex);
                       return [bar] { return bar->currentIndex(); };
                   }},
        // The ticket's order types: a choice that shows the fields of its mode.
        ThreeViews{"ModeChoice",
                   [](QWidget& holder, const QList<QWidget*>& pages) -> std::function<int()> {
                       auto* layout = new QVBoxLayout(&holder);
                       auto* choice = new QComboBox(&holder);
                       layout->addWidget(choice);
                       for (QWidget* page : pages) {
                           choice->addItem(QStringLiteral("MODE"));
                           layout->addWidget(page);
                           page->setVisible(pages.indexOf(page) == 0);
                       }
                       QObject::connect(choice, &QComboBox::currentIndexChanged, &holder, [pages](int shown) {
                           for (int i = 0; i < pages.size(); ++i)
                               pages[i]->setVisible(i == shown);
                       });
                       markSwitchesViews(*choice);
                       return [choice] { return choice->currentIndex(); };
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane
