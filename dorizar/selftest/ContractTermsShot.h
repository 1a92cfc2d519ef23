#pragma once

// VELTRANE_CONTRACTSPECSSHOT: the tick values behind the contract card, then the card for a
// future and for an equity saved as pictures. One "contractspecsshot:" line per check, then
// "contractspecsshot: %d failure(s)"; the failure count is the exit code.

#include <QSize>
#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// The contract card of `symbol` at `size`, shown, given `passes` rounds and saved to
// `path`; true when saved.
bool contractSpecsShot(const QString& symbol, QSize size, int passes, const QString& path);

int runContractTermsShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
