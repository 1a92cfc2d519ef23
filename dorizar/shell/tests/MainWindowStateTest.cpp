#include "shell/MainWindowState.h"

#include "ShellTestApp.h"
#include "WindowStateFixture.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDockWidget>
#include <QIODevice>
#include <QLabel>
#include <QMainWindow>
#include <QSize>
#include <QToolBar>

#include <functional>

namespace veltrane {
namespace {

using testing_support::withInteger;
using Layout = testing_support::WindowStateLayout;

using WindowSetup = std::function<void(QMainWindow&)>;

QToolBar* addToolBar(QMainWindow& window, const char* name, Qt::ToolBarArea area)
{
    auto* bar = new QToolBar(QString::fromLatin1(name), &window);
    bar->setObjectName(QString::fromLatin1(name));
    window.addToolBar(area, bar);
    return bar;
}

QDockWidget* addDockWidget(QMainWindow& window, const char* name, Qt::DockWidgetArea area)
{
    auto* dock = new QDockWidget(QString::fromLatin1(name), &window);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setWidget(new QLabel(QString::fromLatin1(name)));
    window.addDockWidget(area, dock);
    return dock;
}

// The terminal's window: one tool bar along the top.
void terminalShape(QMainWindow& window)
{
    addToolBar(window, "index-marquee-toolbar", Qt::TopToolBarArea);
}

void savedWindow(const WindowSetup& setup, QMainWindow& window)
{
    window.setCentralWidget(new QLabel(QStringLiteral("centre")));
    setup(window);
    window.resize(800, 600);
}

QByteArray savedState(const WindowSetup& setup)
{
    testing_support::shellTestApp();
    QMainWindow window;
    savedWindow(setup, window);
    window.show();
    QCoreApplication::processEvents();
    return window.saveState(kMainWindowStateVersion);
}

// A state written field by field as Qt lays it out: one side's docked windows in runs
// nested `nesting` deep, the innermost holding `windows` of them (a count of `claimed`),
// and no tool bars.
QByteArray dockedState(int nesting, int windows, qint32 claimed)
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint32(0xff) << qint32(kMainWindowStateVersion);
    out << quint8(0xfd) << qint32(1) << qint32(0) << QSize(200, 600);
    for (int level = 1; level < nesting; ++level) {
        out << quint8(0xfc) << quint8(Qt::Vertical) << qint32(1);
        out << quint8(0xfc) << qint32(0) << qint32(600) << qint32(0) << qint32(16777215);
    }
    out << quint8(0xfc) << quint8(Qt::Vertical) << claimed;
    for (int i = 0; i < windows; ++i) {
        out << quint8(0xfb) << QStringLiteral("dock-%1").arg(i) << quint8(1);
        out << qint32(i * 10) << qint32(10) << qint32(0) << qint32(16777215);
    }
    out << QSize(600, 600) << qint32(Qt::TopDockWidgetArea) << qint32(Qt::TopDockWidgetArea)
        << qint32(Qt::BottomDockWidgetArea) << qint32(Qt::BottomDockWidgetArea);
    out << quint8(0xfc) << qint32(0);
    return state;
}

// Every state Qt writes for a window of tool bars and docked windows reads whole, and Qt
// takes it back: the reader refuses nothing the window saves.
TEST(MainWindowStateTest, EveryStateQtWritesReadsWholeAndQtTakesItBack)
{
    const struct {
        const char* name;
        WindowSetup setup;
    } cases[] = {
        {"the terminal's one tool bar", terminalShape},
        {"nothing but the centre", [](QMainWindow&) {}},
        {"tool bars on every side, in two rows, hidden and vertical",
         [](QMainWindow& window) {
             addToolBar(window, "top", Qt::TopToolBarArea);
             window.addToolBarBreak(Qt::TopToolBarArea);
             addToolBar(window, "second-row", Qt::TopToolBarArea);
             addToolBar(window, "left", Qt::LeftToolBarArea)->hide();
             addToolBar(window, "right", Qt::RightToolBarArea);
             addToolBar(window, "bottom", Qt::BottomToolBarArea);
         }},
        {"docked windows tabbed, split, hidden and floating",
         [](QMainWindow& window) {
             terminalShape(window);
             QDockWidget* first = addDockWidget(window, "first", Qt::LeftDockWidgetArea);
             window.tabifyDockWidget(first, addDockWidget(window, "tabbed", Qt::LeftDockWidgetArea));
             window.splitDockWidget(first, addDockWidget(window, "below", Qt::LeftDockWidgetArea), Qt::Vertical);
             addDockWidget(window, "right", Qt::RightDockWidgetArea)->hide();
             addDockWidget(window, "floating", Qt::BottomDockWidgetArea)->setFloating(true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray state = savedState(c.setup);
        EXPECT_EQ(mainWindowStateRefusal(state), QString());
        QMainWindow fresh;
        savedWindow(c.setup, fresh);
        EXPECT_TRUE(fresh.restoreState(state, kMainWindowStateVersion));
    }
}

// The terminal's own state with one count, length or size changed, as a crafted file or
// settings store holds it: each is refused, and the refusal says what is out of bounds.
TEST(MainWindowStateTest, ACountLengthOrSizePastWhatTheWindowHoldsIsRefusedAndNamed)
{
    const QByteArray saved = savedState(terminalShape);
    ASSERT_EQ(quint8(saved[Layout::kDockSectionAt]), 0xfd);
    ASSERT_EQ(quint8(saved[Layout::kToolBarSectionAt]), 0xfc);
    ASSERT_EQ(mainWindowStateRefusal(saved), QString());
    const QString damaged = QStringLiteral("it is damaged or not a window arrangement");
    const qsizetype toolBarSizeAt = saved.size() - 12;
    QByteArray toolBarsFirst = saved.left(Layout::kDockSectionAt) + saved.mid(Layout::kToolBarSectionAt)
                               + saved.mid(Layout::kDockSectionAt, Layout::kToolBarSectionAt - Layout::kDockSectionAt);
    const struct {
        const char* name;
        QByteArray state;
        QString refusal;
    } cases[] = {
        {"tool bars counted in billions", testing_support::craftedWindowState(saved),
         QStringLiteral("it names more than 16 tool bars")},
        {"one tool bar more than the bound", withInteger(saved, Layout::kToolBarCountAt, 17),
         QStringLiteral("it names more than 16 tool bars")},
        {"rows of tool bars in billions", withInteger(saved, Layout::kToolBarRowsAt, 0x7fffffff),
         QStringLiteral("it lays out more than 16 rows of tool bars")},
        {"a name of a billion characters", withInteger(saved, Layout::kFirstNameLengthAt, 0x7ffffffe),
         QStringLiteral("a name in it is longer than 256 characters")},
        {"a name running past the end", withInteger(saved, Layout::kFirstNameLengthAt, 200), damaged},
        {"sides of the window in billions", withInteger(saved, Layout::kDockSidesAt, 0x7fffffff),
         QStringLiteral("it lists 2147483647 sides of the window for docked windows")},
        {"a tool bar larger than any window", withInteger(saved, toolBarSizeAt, 0x7fffffff),
         QStringLiteral("a size or place in it (2147483647) is past any window")},
        {"a negative count", withInteger(saved, Layout::kToolBarCountAt, -1), damaged},
        {"a tool bar on a fifth side", withInteger(saved, Layout::kToolBarCountAt - 4, 4), damaged},
        {"another version", withInteger(saved, Layout::kVersionAt, 1),
         QStringLiteral("its version 1 is not one this window reads")},
        {"no version marker", withInteger(saved, 0, 0), damaged},
        {"cut short", saved.chopped(1), damaged},
        {"a byte after its end", saved + '\0', damaged},
        {"tool bars before the docked windows", toolBarsFirst, damaged},
        {"the tool bars twice", saved + saved.mid(Layout::kToolBarSectionAt), damaged},
        {"larger than a window's state", saved + QByteArray(kMaxMainWindowStateBytes, '\0'),
         QStringLiteral("it is larger than 64 KiB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mainWindowStateRefusal(c.state), c.refusal);
    }
}

TEST(MainWindowStateTest, DockedWindowsReadUpToTheirBoundsAndNoFurther)
{
    const struct {
        const char* name;
        int nesting;
        int windows;
        qint32 claimed;
        QString refusal;
    } cases[] = {
        {"the deepest and fullest a window takes", kMaxWindowDockNesting,
         kMaxWindowDockEntries - kMaxWindowDockNesting + 1, kMaxWindowDockEntries - kMaxWindowDockNesting + 1, {}},
        {"one level deeper", kMaxWindowDockNesting + 1, 1, 1,
         QStringLiteral("its docked windows nest deeper than 8 levels")},
        {"one window more", 1, kMaxWindowDockEntries + 1, kMaxWindowDockEntries + 1,
         QStringLiteral("it places more than 64 docked windows")},
        {"windows counted in billions", 1, 1, 0x7fffffff, QStringLiteral("it places more than 64 docked windows")},
    };
    testing_support::shellTestApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray state = dockedState(c.nesting, c.windows, c.claimed);
        EXPECT_EQ(mainWindowStateRefusal(state), c.refusal);
        if (c.refusal.isEmpty()) {
            QMainWindow window;
            EXPECT_TRUE(window.restoreState(state, kMainWindowStateVersion)) << "a state as Qt lays it out";
        }
    }
}

} // namespace
} // namespace veltrane
