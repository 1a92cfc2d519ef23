#pragma once

// VELTRANE_LAZYDOCK: the footprint and TPO panels, tabbed behind the chart at launch, are
// not built until the footprint dock is revealed, which builds it and seeds its symbol.
// The log is rewritten to "lazydock_diag.txt" after every phase and check, so a run that
// hangs still shows how far it came. Exit code: the failure count.

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

class QApplication;

namespace veltrane {

inline constexpr char kLazyDockSelector[] = "VELTRANE_LAZYDOCK";
inline constexpr char kLazyDockDiagFile[] = "lazydock_diag.txt";

// Rewrites `path` with the log's lines; false when it could not be written.
bool writeLazydockDiag(const QStringList& log, const QString& path = QString::fromLatin1(kLazyDockDiagFile));

int runLazyDockMode(QApplication* app);

// What the checks drive and read of a launched shell.
class LazyDockShell {
public:
    virtual ~LazyDockShell() = default;
    virtual bool footprintBodyBuilt() const = 0;
    virtual bool tpoBodyBuilt() const = 0;
    virtual QString footprintSymbol() const = 0;
    // Reveals the footprint dock and serves the events that follow.
    virtual void revealFootprintDock() = 0;
};

// The checks on the shell `launch` makes, logged to `out` and rewritten to `diagPath`; the
// failure count. A shell that builds a body early, or not on reveal, fails them.
int runLazyDockChecks(const std::function<std::unique_ptr<LazyDockShell>()>& launch, std::FILE* out = stderr,
                      const QString& diagPath = QString::fromLatin1(kLazyDockDiagFile));

} // namespace veltrane
