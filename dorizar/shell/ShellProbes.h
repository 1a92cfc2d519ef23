#pragma once

// What the self-test modes read from the running shell, and the test input they feed it,
// through the window's own members. Held by the main window; none of it runs in normal use.

#include "shell/ChartDockState.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace veltrane {

class MainShellWindow;
struct DorizarGexLevel;

class ShellProbes {
public:
    explicit ShellProbes(MainShellWindow& shell);

    // Each answers a neutral value (empty, -1, false or 0) when its panel is missing.
    QString primaryChartSymbol() const;
    QString primaryChartTimeframe() const;
    QString busSymbol() const;
    QStringList overviewSymbols() const;
    int visibleChartDockCount() const;
    QStringList chartAreaDockNames() const;
    bool hasDockNamed(const QString& objectName) const;
    int extraChartCount() const;
    QString extraChartSymbol(int n) const;
    void setExtraChartSymbol(int n, const QString& symbol);
    double extraChartLastPrice(int n) const;
    int primaryChartGammaWalls() const;
    int extraChartGammaWalls(const QString& symbol) const;
    int extraChartGammaWallsByDock(const QString& objectName) const;
    bool extraChartGammaOverlayOn(const QString& symbol) const;
    int footprintGammaWalls() const;
    bool footprintGammaOverlayOn() const;
    QString footprintSymbol() const;
    void revealFootprintDock();
    // Whether the lazy docks' panels exist yet (they are built when first looked at).
    bool footprintBodyBuilt() const;
    bool tpoBodyBuilt() const;
    int tpoGammaWalls() const;
    bool tpoGammaOverlayOn() const;
    QString tpoSymbol() const;
    bool isDomDockSurfaced() const;
    // The main chart dock as it sits now; reads only.
    ChartDockState chartDockProbe() const;
    int cachedGammaWallCount(const QString& symbol) const;
    void injectGammaLevels(const QString& symbol, const QList<DorizarGexLevel>& levels);
    void injectTrade(const QString& symbol, double price);

private:
    MainShellWindow& shell_;
};

} // namespace veltrane
