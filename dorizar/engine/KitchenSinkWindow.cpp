#include "engine/KitchenSinkWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "ui/Translate.h"

#include <veltrane/greeks.h>
#include <veltrane/overlay.h>
#include <veltrane/state.h>

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace veltrane {

namespace {

// Advanced by the setter cycle of whichever panel exists; GUI thread only.
int32_t setterCycle = 0;

const QByteArray kEmptyDocument = QByteArrayLiteral("{}");
constexpr int kPreviewLimit = 80;
constexpr int kPreviewKept = 77;
constexpr int kCategoryWidth = 10;
constexpr double kThirtyDaysInYears = 30.0 / 365.0;

constexpr char kLabelFont[] = "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; ";

struct VoidEntry {
    const char* name;
    std::function<void()> call;
};
struct TextEntry {
    const char* name;
    std::function<QString()> call;
};
struct FlagEntry {
    const char* name;
    std::function<bool()> call;
};

QPushButton* addButton(QGridLayout* grid, const QString& label, int row, int column)
{
    auto* button = new QPushButton(label);
    // At least 140, and never narrower than its own label.
    button->setMinimumWidth(std::max(140, button->minimumSizeHint().width()));
    grid->addWidget(button, row, column);
    return button;
}

QGridLayout* buttonGrid(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(10, 14, 10, 10);
    grid->setSpacing(6);
    return grid;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

KitchenSinkWindow::KitchenSinkWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent)
    : QWidget(parent), engine(engine), dispatcher(dispatcher)
{
    setWindowTitle(QStringLiteral("Engine Diagnostics"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    buildUi();
    // A fixed minimum would override the layout's own and squeeze the button rows
    // into unreadable strips inside a small dock; the dock scrolls instead.
    setMinimumSize(minimumSize().expandedTo(layout()->totalMinimumSize()));
    if (dispatcher) {
        connect(dispatcher, &EventDispatcher::heartbeatReceived, this, &KitchenSinkWindow::onHeartbeat);
        connect(dispatcher, &EventDispatcher::dataRefreshed, this, &KitchenSinkWindow::onDataRefreshed);
        connect(dispatcher, &EventDispatcher::unknownEvent, this, &KitchenSinkWindow::onUnknownEvent);
    }

    auto* heartbeatTick = new QTimer(this);
    heartbeatTick->setInterval(kHeartbeatIntervalMs);
    connect(heartbeatTick, &QTimer::timeout, this, [this] {
        if (!this->engine)
            return;
        try {
            this->engine->heartbeat();
        } catch (const EngineError&) {
            // The tick only keeps the event channel busy; a missed beat says nothing.
        }
    });
    auto* setterTick = new QTimer(this);
    setterTick->setInterval(kSetterCycleIntervalMs);
    connect(setterTick, &QTimer::timeout, this, &KitchenSinkWindow::onSetterCycle);
    heartbeatTick->start();
    setterTick->start();
}

void KitchenSinkWindow::onSetterCycle()
{
    if (engine) {
        try {
            switch (setterCycle % 4) {
            case 0: engine->setFundamentalsJson(kEmptyDocument); break;
            case 1: engine->setEarningsJson(kEmptyDocument); break;
            case 2: engine->setMacroIndicesJson(kEmptyDocument); break;
            default: engine->setVolSurfaceJson(kEmptyDocument); break;
            }
        } catch (const EngineError&) {
            // The rotation goes on; the buttons are where failures are shown.
        }
    }
    // Wraps to 0 instead of overflowing after years of ticks.
    setterCycle = setterCycle == INT32_MAX ? 0 : setterCycle + 1;
}

void KitchenSinkWindow::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Veltrane Engine Control Panel"));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: 600;"));
    root->addWidget(title);

    auto* version = new QLabel(QStringLiteral("Engine: %1").arg(engine ? engine->engineVersion() : QString()));
    version->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    version->setStyleSheet(QLatin1String(kLabelFont) + QStringLiteral("font-size: 11pt; color: #00a050;"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(version);

    auto* counters = new QHBoxLayout;
    counters->setSpacing(20);
    heartbeatLabel = new QLabel(QStringLiteral("Heartbeat: 0   (waiting for first signal...)"));
    heartbeatLabel->setStyleSheet(QLatin1String(kLabelFont) + QStringLiteral("font-size: 10pt; color: #c08000;"));
    dataRefreshedLabel = new QLabel(QStringLiteral("DataRefreshed: 0   (waiting for first signal...)"));
    dataRefreshedLabel->setStyleSheet(QLatin1String(kLabelFont) + QStringLiteral("font-size: 10pt; color: #b040c0;"));
    counters->addWidget(heartbeatLabel, 1);
    counters->addWidget(dataRefreshedLabel, 1);
    root->addLayout(counters);

    EngineHandle* const handle = engine;
    auto setter = [handle](int32_t (EngineHandle::*method)(const QByteArray&) const) {
        return [handle, method] {
            if (handle)
                (handle->*method)(kEmptyDocument);
        };
    };
    auto getter = [handle](EngineHandle::StringGetter call, const char* operation) {
        return [handle, call, operation] { return handle ? handle->callStringGetter(call, operation) : QString(); };
    };
    auto action = [](int32_t (*call)(), const char* operation) {
        return [call, operation] { throwIfEngineError(call(), operation); };
    };

    const std::vector<VoidEntry> setters = {
        {"setFundamentals", setter(&EngineHandle::setFundamentalsJson)},
        {"setEarnings", setter(&EngineHandle::setEarningsJson)},
        {"setMacroIndices", setter(&EngineHandle::setMacroIndicesJson)},
        {"setVolSurface", setter(&EngineHandle::setVolSurfaceJson)},
        {"setOptionsChain", setter(&EngineHandle::setOptionsChain)},
        {"setDepthSnapshot", setter(&EngineHandle::setDepthSnapshot)},
        {"setWorkspace", setter(&EngineHandle::setWorkspaceJson)},
        {"setAlerts", setter(&EngineHandle::setAlertsJson)},
        {"setGexLevels", setter(&EngineHandle::setGexLevels)},
    };
    const std::vector<TextEntry> getters = {
        {"getChromeState", getter(&veltrane_get_chrome_state_json, "getChromeStateJson")},
        {"getRenderBackend", getter(&veltrane_get_render_backend, "getRenderBackend")},
        {"getFrameProfile", getter(&veltrane_get_frame_profile, "getFrameProfile")},
        {"getReplayStatus", getter(&veltrane_get_replay_status, "getReplayStatus")},
        {"getDrawings", getter(&veltrane_get_drawings_json, "getDrawingsJson")},
    };
    const std::vector<FlagEntry> flags = {
        {"isLiveZorevavArmed", [] { return veltrane_get_live_zorevav_armed(); }},
        {"isChartGpuCandles", [] { return veltrane_get_chart_gpu_candles(); }},
        {"isHeatmapOiMode", [] { return veltrane_get_heatmap_oi_mode(); }},
    };
    const std::vector<VoidEntry> actions = {
        {"clearChartData", action(&veltrane_clear_chart_data, "clearChartData")},
        {"toggleHelpPanel", action(&veltrane_toggle_help_panel, "toggleHelpPanel")},
        {"resetCandleRenderStats", action(&veltrane_reset_candle_render_stats, "resetCandleRenderStats")},
        {"toggleHeatmapOiMode", action(&veltrane_toggle_heatmap_oi_mode, "toggleHeatmapOiMode")},
        {"requestAllChartsRefetch", action(&veltrane_request_all_charts_refetch, "requestAllChartsRefetch")},
    };

    auto* groups = new QGridLayout;
    groups->setHorizontalSpacing(12);
    groups->setVerticalSpacing(12);
    groups->setColumnStretch(0, 1);
    groups->setColumnStretch(1, 1);

    // Setters and actions share their handler: Ok, or the error's text.
    auto addVoidGroup = [&](const QString& boxTitle, const QString& category, const std::vector<VoidEntry>& entries,
                            int row, int column) {
        auto* box = new QGroupBox(boxTitle);
        QGridLayout* grid = buttonGrid(box);
        for (int i = 0; i < int(entries.size()); ++i) {
            const QString label = QLatin1String(entries[i].name);
            const std::function<void()> call = entries[i].call;
            connect(addButton(grid, label, i / 3, i % 3), &QPushButton::clicked, this, [this, category, label, call] {
                try {
                    call();
                    appendLog(category, QStringLiteral("%1 → Ok").arg(label));
                } catch (const EngineError& error) {
                    appendLog(category, QStringLiteral("%1 → %2").arg(label, error.toString()));
                }
            });
        }
        groups->addWidget(box, row, column);
    };
    addVoidGroup(QStringLiteral("Setters — push JSON, fire data_refreshed"), QStringLiteral("Setter"), setters, 0, 0);

    auto* getterBox = new QGroupBox(QStringLiteral("Getters — pull JSON / status strings"));
    QGridLayout* getterGrid = buttonGrid(getterBox);
    for (int i = 0; i < int(getters.size()); ++i) {
        const QString label = QLatin1String(getters[i].name);
        const std::function<QString()> call = getters[i].call;
        connect(addButton(getterGrid, label, i / 3, i % 3), &QPushButton::clicked, this, [this, label, call] {
            try {
                appendLog(QStringLiteral("Getter"), getterLogLine(label, call()));
            } catch (const EngineError& error) {
                appendLog(QStringLiteral("Getter"), QStringLiteral("%1 → %2").arg(label, error.toString()));
            }
        });
    }
    groups->addWidget(getterBox, 0, 1);

    auto* flagBox = new QGroupBox(QStringLiteral("Bools — read engine flags"));
    QGridLayout* flagGrid = buttonGrid(flagBox);
    for (int i = 0; i < int(flags.size()); ++i) {
        const QString label = QLatin1String(flags[i].name);
        const std::function<bool()> call = flags[i].call;
        connect(addButton(flagGrid, label, i / 3, i % 3), &QPushButton::clicked, this, [this, label, call] {
            appendLog(QStringLiteral("Bool"),
                      QStringLiteral("%1 → %2").arg(label, call() ? QStringLiteral("true") : QStringLiteral("false")));
        });
    }
    groups->addWidget(flagBox, 1, 0);

    addVoidGroup(QStringLiteral("Actions — fire-and-forget side effects"), QStringLiteral("Action"), actions, 1, 1);

    auto* miscBox = new QGroupBox(QStringLiteral("Misc — hand-ported (not macro-shaped)"));
    QGridLayout* miscGrid = buttonGrid(miscBox);
    const QString misc = QStringLiteral("Misc");
    // Each misc button logs its success line, or its failure prefix and the error's text.
    auto addMisc = [&](const QString& label, int row, int column, const QString& failurePattern,
                       std::function<QString()> call) {
        connect(addButton(miscGrid, label, row, column), &QPushButton::clicked, this,
                [this, misc, failurePattern, call] {
                    try {
                        appendLog(misc, call());
                    } catch (const EngineError& error) {
                        appendLog(misc, failurePattern.arg(error.toString()));
                    }
                });
    };
    addMisc(QStringLiteral("liveTagPrice(\"ES\", 5500)"), 0, 0, {}, [handle] {
        const double price = handle ? handle->liveTagPrice(QStringLiteral("ES"), 5500.0) : 5500.0;
        return QStringLiteral("liveTagPrice(\"ES\", 5500.0) → %1").arg(fixed(price, 4));
    });
    addMisc(QStringLiteral("liveTagPrice(null, 1.23)"), 0, 1, {}, [handle] {
        const double price = handle ? handle->liveTagPrice(QString(), 1.23) : 1.23;
        return QStringLiteral("liveTagPrice(null, 1.23) → %1   (empty QString routes to engine None path)")
            .arg(fixed(price, 4));
    });
    addMisc(QStringLiteral("wallClockMs()"), 0, 2, {}, [handle] {
        const double ms = handle ? handle->wallClockMs() : 0.0;
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(ms));
        return QStringLiteral("wallClockMs() → %1 (=%2)").arg(fixed(ms, 0), local.toString(Qt::ISODateWithMs));
    });
    addMisc(QStringLiteral("restoreChromeState({})"), 1, 0, QStringLiteral("restoreChromeState({}) → %1"), [handle] {
        const uint64_t entries = handle ? handle->restoreChromeState(kEmptyDocument) : 0;
        return QStringLiteral("restoreChromeState({}) → %1 entries").arg(entries);
    });
    addMisc(QStringLiteral("getDemoSource(\"unknown\")"), 1, 1, QStringLiteral("getDemoSource(\"unknown\") → %1"),
            [handle] {
                const QString source = handle ? handle->getDemoSource(QStringLiteral("unknown")) : QString();
                const QString shown = source.isEmpty()
                                          ? QStringLiteral("(empty — not in catalog)")
                                          : QStringLiteral("%1 bytes").arg(source.toUtf8().size());
                return QStringLiteral("getDemoSource(\"unknown\") → %1").arg(shown);
            });
    addMisc(QStringLiteral("Greeks: ATM ES 30d, sigma=20%%"), 2, 0, QStringLiteral("Greeks -> %1"), [] {
        OptionGreeks greeks{};
        throwIfEngineError(veltrane_compute_greeks(5827.25, 5825.0, kThirtyDaysInYears, 0.2, 0.05, 1, &greeks),
                           "computeGreeks");
        return QStringLiteral("Greeks ES 5825C 30d -> delta=%1 gamma=%2 theta=%3/day vega=%4 rho=%5 NPV=%6")
            .arg(fixed(greeks.delta, 4), fixed(greeks.gamma, 5), fixed(greeks.theta, 3), fixed(greeks.vega, 2),
                 fixed(greeks.rho, 2), fixed(greeks.npv, 2));
    });
    addMisc(QStringLiteral("Solve IV: ES 5800C @ $50"), 2, 1, QStringLiteral("Solve IV -> %1"), [] {
        double iv = 0.0;
        throwIfEngineError(veltrane_solve_iv(5827.25, 5800.0, kThirtyDaysInYears, 0.05, 1, 50.0, &iv), "solveIv");
        return QStringLiteral("Solve IV ES 5800C @ $50 30d -> sigma = %1%% (decimal %2)")
            .arg(fixed(iv * 100.0, 2), fixed(iv, 4));
    });
    groups->addWidget(miscBox, 2, 0, 1, 2);
    root->addLayout(groups);

    log = new QPlainTextEdit;
    log->setReadOnly(true);
    log->setMaximumBlockCount(kMaxLogLines);
    log->setStyleSheet(QStringLiteral("QPlainTextEdit {  background-color: #1a1a1a;  color: #e0e0e0;  "
                                      "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;  "
                                      "font-size: 9pt;  border: 1px solid #404040;}"));
    log->setMinimumHeight(180);
    log->setPlaceholderText(translate(QStringLiteral(
        "Click any button above. Each call's result + every engine event lands here, newest at the bottom.")));
    root->addWidget(log, 1);
}

QString KitchenSinkWindow::logLine(const QString& time, const QString& category, const QString& message)
{
    return QStringLiteral("%1  [%2]  %3").arg(time, category.leftJustified(kCategoryWidth, QLatin1Char(' ')), message);
}

void KitchenSinkWindow::appendLog(const QString& category, const QString& message)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    log->appendPlainText(logLine(time, category, message));
    QTextCursor cursor = log->textCursor();
    cursor.movePosition(QTextCursor::End);
    log->setTextCursor(cursor);
}

QString KitchenSinkWindow::getterLogLine(const QString& label, const QString& text)
{
    const qsizetype bytes = text.toUtf8().size();
    QString preview = text.size() > kPreviewLimit ? text.left(kPreviewKept) + QStringLiteral("...") : text;
    preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("%1 → %2 bytes — \"%3\"").arg(label, QString::number(bytes), preview);
}

void KitchenSinkWindow::onHeartbeat(const QDateTime& engineTimestamp)
{
    heartbeatCount = heartbeatCount == INT32_MAX ? heartbeatCount : heartbeatCount + 1;
    const QString count = QString::number(heartbeatCount);
    const QString stamp = engineTimestamp.toString(Qt::ISODateWithMs);
    heartbeatLabel->setText(translate(QStringLiteral("Heartbeat: %1   last engine ts %2")).arg(count, stamp));
    appendLog(QStringLiteral("Event"), QStringLiteral("heartbeat #%1 ts=%2").arg(count, stamp));
}

void KitchenSinkWindow::onDataRefreshed(const QString& key)
{
    dataRefreshedCount = dataRefreshedCount == INT32_MAX ? dataRefreshedCount : dataRefreshedCount + 1;
    dataRefreshedLabel->setText(translate(QStringLiteral("DataRefreshed: %1   last key \"%2\""))
                                    .arg(QString::number(dataRefreshedCount), key));
}

void KitchenSinkWindow::onUnknownEvent(const QString& eventType, const QByteArray& payload)
{
    appendLog(QStringLiteral("UnknownEvt"),
              QStringLiteral("type=\"%1\" payload_len=%2").arg(eventType, QString::number(payload.size())));
}

} // namespace veltrane
