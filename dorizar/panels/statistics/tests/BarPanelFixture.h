// A real engine and symbol bus for the bar panels' tests: bars go in under a symbol of the
// call alone, so the process-wide bar cache never answers from another test.
#pragma once

#include "StatisticsTestSupport.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace veltrane::testing_support {

class BarPanelFixture : public ::testing::Test {
protected:
    BarPanelFixture() { statisticsTestApp(); }

    QString feed(const std::vector<double>& closes, const char* suffix = "")
    {
        // A serial, not the test's line: tests of two files may share a line number.
        static int serial = 0;
        const QString symbol = QStringLiteral("BP%1%2").arg(++serial).arg(QLatin1String(suffix));
        engine.ingestBars(fnv1a64(symbol), barsFromCloses(closes));
        return symbol;
    }

    static QImage render(QWidget& panel)
    {
        QImage image(panel.size(), QImage::Format_ARGB32);
        panel.render(&image);
        return image;
    }

    EngineHandle engine;
    SymbolBus bus;
};

} // namespace veltrane::testing_support
