// The texts and small formats of the Study Wind Tunnel's painted report.
#pragma once

#include "panels/quant/WindTunnelWindow.h"

#include <QColor>
#include <QString>

#include <cstdint>

namespace veltrane {

inline constexpr int kWindTunnelFiringsNeeded = 30;

QString percentText(double x);
QString twoDecimalsText(double x);
QColor signColour(double x);
QString englishInteger(uint64_t n);

// The notice shown instead of a report for a state (and the window's message in state 4).
QString windTunnelNoticeText(int state, const QString& message);
QString windTunnelSourceLine(const WindTunnelWindow::Outcome& outcome, bool firstHand, qint64 barsLeftOut);
QString windTunnelBannerText(const WindTunnelWindow::Outcome& outcome);
QColor windTunnelBannerFill(const WindTunnelWindow::Outcome& outcome);
QString windTunnelLookAheadText(const WindTunnelWindow::Outcome& outcome);
QString windTunnelFooterText(int barSeconds);
// A horizon row's head, "+15 bars".
QString windTunnelHorizonHead(int bars);

} // namespace veltrane
