#pragma once

// Deterministic payloads the self-test and screenshot modes feed to the views they drive:
// the same arguments always give the same bytes, so pictures stay stable. All use "ES".

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <veltrane/bars.h>

#include <cstdint>
#include <random>
#include <vector>

namespace veltrane {

// Multiplied by 4, rounded half away from zero, divided by 4.
double quarterRound(double value);

// A uniform in [0, 1) from two successive outputs a then b: (b x 2^21 + a / 2^11) / 2^53.
double uniform53(std::mt19937& twister);

// A replay-ticks reply: `count` ticks 20 ms apart from `fromMs`, on the shared price curve.
QByteArray tickReplayFixture(qint64 fromMs, int count, bool truncated, bool clamped);

// A chart-history reply of 64 one-minute bars ending near `nowMs`.
QByteArray ohlcFixtureJson(qint64 nowMs);

// A replay-depth reply: `count` snapshots a second apart from `startMs`, 20 levels a side.
QByteArray depthReplayFixture(qint64 startMs, int count, qint64 from, qint64 to);

// Depth books of 40 levels a side in the ladder's DepthBook form.
QJsonObject linearDepthBookFixture(double mid, double tick, double askBase, const QString& symbol);
QJsonObject seededDepthBookFixture(double mid, double tick, double askBase, const QString& symbol, bool variant);

// The depth-heat frame: ten levels a side around `mid`, best first; sizes start at 120
// (asks) and 100 (bids) and grow by `step` + 1 a level.
QJsonObject depthFixtureJson(double mid, int step);

// Appends `count` half-hour bars from `startSeconds` around `base`, rising by `step`.
void barSeriesFixture(std::vector<EngineBar>& bars, qint64 startSeconds, int count, double base, double step);

// Appends one buy print of size 2 at `ms`.
void appendTickFixture(QJsonArray& ticks, qint64 ms, double price);

// A mono 16-bit PCM WAV at `sampleRate`: a 440 Hz sine at `amplitude` (of full scale; 0 is
// silence) for `milliseconds`. False when the file cannot be written.
bool writeWavFixture(const QString& path, double amplitude, int milliseconds, quint32 sampleRate = 22050);

// One calendar event.
QJsonObject econEventsFixture(const QDate& date, const char* name, const char* importance);

} // namespace veltrane
