// Every panel the shell makes that takes a typed symbol for the bars it reads, found by
// opening every dock the shell offers: it opens on its own link group's symbol, and a symbol
// typed into it is asked of the bar feed.
#include "shell/MainShellWindow.h"

#include "marketdata/BarFeed.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "panels/statistics/BarAnalysisPanel.h"
#include "shell/PanelKeys.h"
#include "shell/ShellPanelHelpers.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QLineEdit>
#include <QMetaMethod>
#include <QTest>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// One way the shell opens docks: an add-panel slot or a catalog entry.
struct Opener {
    QString name;
    std::function<void(MainShellWindow&)> open;
};

std::vector<Opener> everyOpener(MainShellWindow& shell)
{
    std::vector<Opener> openers;
    for (const SingletonPanelKey& row : singletonPanelKeys()) {
        if (!row.opener.isEmpty())
            openers.push_back({QString::fromLatin1(row.opener),
                               [opener = row.opener](MainShellWindow& s) { runPanelOpener(&s, opener); }});
    }
    for (const QString& id : shell.catalogIds())
        openers.push_back({id, [id](MainShellWindow& s) { s.showCatalogPanel(id); }});
    return openers;
}

// Runs the event loop until every call queued before this one has run: a lazy dock builds
// its panel in a queued call.
bool queuedCallsRan()
{
    QObject marker;
    bool ran = false;
    QMetaObject::invokeMethod(&marker, [&ran] { ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return ran; });
}

// The panel of the dock that announces a symbol typed into it, if any. A pair panel has
// leg fields instead of a symbol field of its own; its legs are announced as a pair.
QWidget* typedSymbolPanel(const ads::CDockWidget* dock)
{
    QWidget* top = dock ? dock->widget() : nullptr;
    if (!top)
        return nullptr;
    QList<QWidget*> widgets{top};
    widgets.append(top->findChildren<QWidget*>());
    for (QWidget* widget : std::as_const(widgets)) {
        if (widget->metaObject()->indexOfSignal("symbolEdited(QString)") < 0)
            continue;
        if (const auto* bars = qobject_cast<const BarAnalysisPanel*>(widget); bars && !bars->symbolField())
            continue;
        return widget;
    }
    return nullptr;
}

QLineEdit* fieldShowing(const QWidget* panel, const QString& text)
{
    for (QLineEdit* field : panel->findChildren<QLineEdit*>()) {
        if (field->text() == text)
            return field;
    }
    return nullptr;
}

class TypedSymbolPanelsTest : public testing_support::SkippedStartupShellFixture {
protected:
    void showShell()
    {
        shell->resize(1400, 900);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    struct Found {
        QString dockName;
        QString opener;
        QString className;
    };

    // Opens everything once and keeps the docks whose panel takes a typed symbol, with the
    // opener that made each.
    std::vector<Found> findTypedSymbolPanels()
    {
        std::vector<Found> found;
        QHash<QString, QString> openerOfDock;
        for (const Opener& opener : everyOpener(*shell)) {
            const QStringList before = shell->dockManager->dockWidgetsMap().keys();
            opener.open(*shell);
            for (const QString& name : shell->dockManager->dockWidgetsMap().keys()) {
                if (!before.contains(name))
                    openerOfDock.insert(name, opener.name);
            }
        }
        EXPECT_TRUE(queuedCallsRan());
        const QMap<QString, ads::CDockWidget*> docks = shell->dockManager->dockWidgetsMap();
        EXPECT_GT(docks.size(), 150) << "the sweep opened the shell's docks";
        for (auto it = docks.cbegin(); it != docks.cend(); ++it) {
            if (const QWidget* panel = typedSymbolPanel(it.value()); panel && openerOfDock.contains(it.key()))
                found.push_back({it.key(), openerOfDock.value(it.key()), QLatin1String(panel->metaObject()->className())});
        }
        return found;
    }
};

TEST_F(TypedSymbolPanelsTest, EveryPanelTakingATypedSymbolOpensOnItsGroupsSymbolAndHasTheTypedOneFed)
{
    showShell();
    const std::vector<Found> found = findTypedSymbolPanels();
    // The twenty bar panels and the trailing stop at least.
    ASSERT_GE(found.size(), 21u);

    // A fresh shell: each panel opens in group 3, which shows another symbol than the bus.
    shell.reset();
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    showShell();
    const QString busSymbol = QStringLiteral("ES");
    const QString groupSymbol = QStringLiteral("KO");
    shell->symbolBus->setSymbol(busSymbol);
    shell->linkGroupManager->publish(3, groupSymbol);
    const std::vector<Opener> openers = everyOpener(*shell);
    int typedIndex = 0;
    for (const Found& panel : found) {
        SCOPED_TRACE((panel.className + QStringLiteral(" in ") + panel.dockName).toStdString());
        shell->linkGroupManager->assign(panel.dockName, 3);
        const auto opener = std::find_if(openers.cbegin(), openers.cend(),
                                         [&panel](const Opener& o) { return o.name == panel.opener; });
        ASSERT_NE(opener, openers.cend());
        opener->open(*shell);
        ASSERT_TRUE(queuedCallsRan());
        QWidget* widget = typedSymbolPanel(shell->dockManager->findDockWidget(panel.dockName));
        ASSERT_NE(widget, nullptr);
        QLineEdit* field = fieldShowing(widget, groupSymbol);
        ASSERT_NE(field, nullptr) << "it opens on its group's symbol, not the bus's " << busSymbol.toStdString();

        // A symbol nothing else asks for: only the panel's announcement can bring it to the feed.
        const QString typed = QStringLiteral("ZQ%1").arg(QChar(u'A' + typedIndex / 26)) + QChar(u'A' + typedIndex % 26);
        ++typedIndex;
        ASSERT_FALSE(shell->barFeed->watchedSymbols().contains(typed));
        field->setText(typed.toLower());
        emit field->editingFinished();
        EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(typed));
    }
}

} // namespace
} // namespace veltrane
