// Tape tests: the one QApplication, a private home (settings and log), an empty snapshot
// store, the market-data clock pinned, and tape bodies as the backend sends them.
#pragma once

#include "ui/UiPalette.h"

#include "ProfilesTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <vector>

namespace veltrane::testing_support {

// 2026-03-05 14:30:00.000 UTC: 09:30:00.000 on the Eastern (standard time) clock.
inline constexpr int64_t kTapeNowMs = kProfileNowMs;

struct TapePrint {
    int64_t ts = kTapeNowMs;
    double price = 5000.0;
    int size = 1;
    const char* side = "B";
};

inline QByteArray tapeBody(const std::vector<TapePrint>& prints, const char* symbol = nullptr)
{
    QJsonArray array;
    for (const TapePrint& p : prints)
        array.append(QJsonObject{{"ts", qint64(p.ts)}, {"p", p.price}, {"s", p.size}, {"side", p.side}});
    QJsonObject top{{"prints", array}};
    if (symbol)
        top.insert("symbol", symbol);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

// `count` buys one tick apart, 10 ms apart; print i has the price 5000 + i.
inline std::vector<TapePrint> risingTape(int count)
{
    std::vector<TapePrint> prints;
    for (int i = 0; i < count; ++i)
        prints.push_back(TapePrint{kTapeNowMs + 10 * i, 5000.0 + i, 1 + i % 3, "B"});
    return prints;
}

// The profile fixture with the dark theme restored around each test.
class TapeFixture : public ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        setThemeMode(0);
    }

    void TearDown() override
    {
        setThemeMode(0);
        ProfileFixture::TearDown();
    }
};

} // namespace veltrane::testing_support
