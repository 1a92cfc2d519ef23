// The one generator behind every economic series the stand-in serves: a seeded walk that
// strays from the series' usual level by its usual amount, one point per period of its
// cadence, the newest for the last period published before the stand-in's clock. The
// document is the one the indicator panels and the macro sheets read (value, changes,
// range, average, history and its dates).
#pragma once

#include <QJsonObject>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

class QDate;

namespace veltrane::standin {

enum class Cadence { Daily, Weekly, Monthly, Quarterly, Annual };

struct SeriesShape;

// A member of an aggregate series and its weight in it.
struct SeriesPart {
    const SeriesShape* shape;
    double weight;
};

struct SeriesShape {
    const char* path;  // the backend path; also the key of the series' generator
    double level;      // where the series usually sits
    double swing;      // how far it usually strays from that level
    int decimals;
    Cadence cadence;
    const char* suffix = "";
    const char* prefix = "";
    const char* sub = "";  // source and cadence, as the panel's subtitle shows it
    bool upIsGood = true;
    double floor = -std::numeric_limits<double>::infinity();  // no print below it (a rate, a price)
    double ceiling = std::numeric_limits<double>::infinity();
    // Another series whose walk this one follows (its path or key), so that the two move
    // together, `level` apart and in proportion to their swings; none: its own walk.
    const char* walk = nullptr;
    // The members whose weighted mean this series is (the euro area of its member states);
    // none: a walk of its own.
    std::span<const SeriesPart> parts = {};
};

// History lengths, per cadence.
inline constexpr int kDailyPoints = 260;
inline constexpr int kWeeklyPoints = 60;
inline constexpr int kMonthlyPoints = 60;
inline constexpr int kQuarterlyPoints = 40;
inline constexpr int kAnnualPoints = 20;

int pointsOf(Cadence cadence);
// The period of the newest print before `today`: the last trading day, the Friday of the
// week before last, the newest month or quarter out by the day before (a month's figures on
// the calendar's day for their release, the rest by the middle of the month after; a
// quarter's with the advance estimate of GDP), last year.
QDate lastObservation(Cadence cadence, const QDate& today);
QDate lastObservation(const SeriesShape& shape, const QDate& today);
// The newest `count` periods of a series before `today`, oldest first.
std::vector<QDate> seriesPeriods(const SeriesShape& shape, const QDate& today, int count);
// The newest `count` values, oldest first; the same for one path and seed. A series the
// market state holds reads each period's value from the state of that period's day.
std::vector<double> seriesValues(const SeriesShape& shape, uint32_t seed, int64_t nowMs, int count);

// A series' own walk read on the given periods, oldest first: what a figure published on its
// own dates (a nowcast's updates) reads, the same for one date whenever it is asked.
std::vector<double> seriesValuesOn(const SeriesShape& shape, uint32_t seed, const std::vector<QDate>& periods);

QJsonObject seriesDocument(const SeriesShape& shape, uint32_t seed, int64_t nowMs);

// A row of a sheet document ({"rows": [...]}): the series document with its group and label.
struct SheetRowShape {
    const char* group;
    const char* label;
    SeriesShape series;
};
QJsonObject sheetDocument(const std::vector<SheetRowShape>& rows, uint32_t seed, int64_t nowMs);

}  // namespace veltrane::standin
