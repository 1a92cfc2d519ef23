/*
 * Produces chart response JSON from plain structs that a test can fill by hand or get from a
 * seeded generator. generated() builds the bars, and toJson() writes whatever the bars hold into
 * one compact document without checking or sorting them.
 */
#pragma once

// Builds chart response documents for the chart, footprint and TPO workspaces.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace veltrane::test {

struct ChartLevel {
    double price = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    uint32_t trades = 0;
};

struct ChartBar {
    int64_t time = 0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    std::vector<ChartLevel> levels;
};

struct ChartDocument {
    std::vector<ChartBar> bars;

    // A seeded random walk on a 0.25 grid, one bar per `step` seconds from
    // `start`; with levels, every bar carries one level per tick of its range.
    static ChartDocument generated(int barCount, uint32_t seed, bool withLevels, int64_t start = 1'700'000'000,
                                   int64_t step = 60)
    {
        // All draws come from this one engine, so equal arguments give an equal document on one
        // standard library. Level draws use up numbers too, so with and without levels one seed
        // gives the same prices for the first bar, but later bars can differ.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> move(-4, 4);
        std::uniform_int_distribution<int> size(1, 40);
        ChartDocument document;
        double price = 4500.0;
        for (int i = 0; i < barCount; ++i) {
            ChartBar bar;
            bar.time = start + i * step;
            bar.open = price;
            price += move(random) * 0.25;
            bar.close = price;
            // The draw of 1 to 40 puts high and low 0.025 to 1.0 beyond the body, so they can lie
            // off the 0.25 grid that open and close keep to.
            bar.high = std::max(bar.open, bar.close) + 0.25 * size(random) / 10;
            bar.low = std::min(bar.open, bar.close) - 0.25 * size(random) / 10;
            bar.buyVolume = size(random);
            bar.sellVolume = size(random);
            bar.volume = bar.buyVolume + bar.sellVolume;
            if (withLevels) {
                // Prices step up from the low. With open 4500, close 4500.5 and draws of 20 and 10
                // above, high is 4501 and low 4499.75, which gives six levels. Level volumes are
                // drawn separately and need not add up to the bar's.
                for (double p = bar.low; p <= bar.high; p += 0.25)
                    bar.levels.push_back({p, double(size(random)), double(size(random)), uint32_t(size(random))});
            }
            document.bars.push_back(bar);
        }
        return document;
    }

    QByteArray toJson() const
    {
        QJsonArray ohlc;
        for (const ChartBar& bar : bars) {
            QJsonArray levels;
            // The qint64 casts pick one QJsonValue constructor; a uint32_t would be ambiguous.
            for (const ChartLevel& level : bar.levels)
                levels.append(QJsonObject{{"p", level.price},
                                          {"bv", level.buyVolume},
                                          {"sv", level.sellVolume},
                                          {"tc", qint64(level.trades)}});
            ohlc.append(QJsonObject{{"time", qint64(bar.time)},
                                    {"open", bar.open},
                                    {"high", bar.high},
                                    {"low", bar.low},
                                    {"close", bar.close},
                                    {"volume", bar.volume},
                                    {"buy_volume", bar.buyVolume},
                                    {"sell_volume", bar.sellVolume},
                                    {"levels", levels}});
        }
        return QJsonDocument(QJsonObject{{"symbol", "ES"}, {"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
    }
};

} // namespace veltrane::test
