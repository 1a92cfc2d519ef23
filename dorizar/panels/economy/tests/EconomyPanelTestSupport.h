// What the tests of the economic panels share: answer bodies, a backend stand-in on
// 127.0.0.1 that the panels' fetchers reach, and pictures of a painted panel.
#pragma once

#include "marketdata/PanelDataFetcher.h"
#include "ui/PanelDataState.h"
#include "ui/dense/DenseFormats.h"

#include "BackendStandin.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "StandinPanelFixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane::economy_test {

using testing_support::ScopedEnv;

inline QByteArray body(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

inline QJsonArray ramp(int count, double from, double step)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(from + i * step);
    return array;
}

// Bodies that are no answer: each reads as the failure "bad json".
inline const std::vector<QByteArray>& badBodies()
{
    static const std::vector<QByteArray> bodies{"[]", "not json", "{\"rows\": [", "[1, 2]"};
    return bodies;
}

// A fixed clock for the panels' "now", released at the end of the test.
class FixedClock {
public:
    explicit FixedClock(std::int64_t ms)
    {
        now = ms;
        dense::setClockSource([] { return now; });
    }
    ~FixedClock() { dense::setClockSource(nullptr); }
    void advance(std::int64_t ms) { now += ms; }
    static inline std::int64_t now = 0;
};

// The panel's own paint into an image, as a user sees it.
inline QImage grabbed(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// The panel's word on its data, as the panel shot's census reads it off the widget once a
// new picture of it is drawn.
inline std::string reportedState(QWidget& panel)
{
    panel.grab();
    return panelDataStateName(reportedPanelDataState(&panel));
}

// What a fresh panel from `make` reports before any answer, after an answer with data and
// one without, and after a failure with data held and without.
template <class Panel, class Make>
void expectReportedStates(const Make& make, const QByteArray& withData, const QByteArray& withoutData)
{
    using Step = std::function<void(Panel&)>;
    const Step data = [&](Panel& p) { p.onFetched(withData); };
    const Step none = [&](Panel& p) { p.onFetched(withoutData); };
    const Step timeout = [](Panel& p) { p.onFetchFailed(QStringLiteral("timeout")); };
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* state;
    } cases[] = {
        {"before any answer", {}, "loading"},
        {"an answer with data", {data}, "live"},
        {"an answer without", {none}, "empty"},
        {"a failure with data held", {data, timeout}, "stale"},
        {"a failure with none", {timeout}, "offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel& panel = make();
        for (const Step& step : c.steps)
            step(panel);
        EXPECT_EQ(reportedState(panel), c.state);
    }
}

// How many distinct colours the region holds: a blank region holds one.
inline int coloursIn(const QImage& image, const QRect& region)
{
    QSet<QRgb> seen;
    for (int y = region.top(); y <= region.bottom(); y += 2)
        for (int x = region.left(); x <= region.right(); x += 2)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// A stand-in the panels' fetchers reach through VELTRANE_BACKEND_URL; the session's token
// is left as it is.
class StandinFixture : public testing_support::StandinPanelFixture {
protected:
    StandinFixture() { sessionToken.reset(); }
};

} // namespace veltrane::economy_test
