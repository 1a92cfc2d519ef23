#pragma once

// VELTRANE_LAZYDOCK: the footprint and TPO panels, tabbed behind the chart at launch, are
// not built until the footprint dock is revealed, which builds it and seeds its symbol.
// The log is rewritten to "lazydock_diag.txt" after every phase and check, so a run that
// hangs still shows how far it came. Exit code: the failure count.

#include <QString>
#include <QStringList>

class QApplication;

namespace veltrane {

inline constexpr char kLazyDockSelector[] = "VELTRANE_LAZYDOCK";
inline constexpr char kLazyDockDiagFile[] = "lazydock_diag.txt";

// Rewrites `path` with the log's lines; false when it could not be written.
bool writeLazydockDiag(const QStringList& log, const QString& path = QString::fromLatin1(kLazyDockDiagFile));

int runLazyDockMode(QApplication* app);

} // namespace veltrane
