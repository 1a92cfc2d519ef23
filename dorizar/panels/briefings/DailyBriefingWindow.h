// The "Daily Briefing" dock: six macro tiles read from the engine's bars registry, with a
// short flash when a value changes, and three columns from the backend: the biggest gappers,
// the soonest earnings reports and the high- and medium-impact economic events. It paints
// itself on every repaint. GUI thread only.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct BriefingMacroSeries {
    const char* label;  // tile caption and engine series name
    const char* format;
};

inline constexpr BriefingMacroSeries briefingMacroSeries[] = {
    {"DXY", "%.2f"}, {"10Y", "%.3f%%"}, {"VIX", "%.2f"}, {"GLD", "%.2f"}, {"WTI", "%.2f"}, {"BTC", "%.0f"},
};

struct BriefingMacroTile {
    QString label;
    double value = 0.0;
    double changePct = 0.0;
    QString format;
};

struct BriefingGapper {
    QString symbol;
    double gapPct = 0.0;
    QString tag;
};

struct BriefingEarning {
    QString symbol;
    QString when;
    QString estimate;
};

struct BriefingEconEvent {
    QString time;
    QString event;
    QString impact;
};

class DailyBriefingWindow : public QWidget {
    Q_OBJECT
public:
    explicit DailyBriefingWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~DailyBriefingWindow() override;

    EngineHandle* engine() const { return engine_; }

    const std::vector<BriefingMacroTile>& macroTiles() const { return macroTiles_; }
    const std::vector<BriefingGapper>& gappers() const { return gappers_; }
    const std::vector<BriefingEarning>& earnings() const { return earnings_; }
    const std::vector<BriefingEconEvent>& econEvents() const { return econEvents_; }
    const QString& gappersError() const { return gappersError_; }
    const QString& earningsError() const { return earningsError_; }
    const QString& econError() const { return econError_; }
    int64_t lastOkMs() const { return lastOkMs_; }
    bool flashRunning() const;
    int64_t flashUntil(const QString& label) const { return flashUntil_.value(label, 0); }
    int flashDirection(const QString& label) const { return flashDir_.value(label, 0); }

public slots:
    void onTick();
    void onFlashTick();
    void onGappersFetched(const QByteArray& body);
    void onEarningsFetched(const QByteArray& body);
    void onEconFetched(const QByteArray& body);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fetchAll();
    void refreshMacro();
    // The current time in ms; the dense kit's clock, which tests can pin.
    static int64_t nowMs();

    EngineHandle* engine_ = nullptr;
    QTimer* tickTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    PanelDataFetcher* moversFetcher_ = nullptr;
    PanelDataFetcher* earningsFetcher_ = nullptr;
    PanelDataFetcher* econFetcher_ = nullptr;
    std::vector<BriefingMacroTile> macroTiles_;
    std::vector<BriefingGapper> gappers_;
    std::vector<BriefingEarning> earnings_;
    std::vector<BriefingEconEvent> econEvents_;
    int32_t tickCount_ = 0;
    QString gappersError_;
    QString earningsError_;
    QString econError_;
    int64_t lastOkMs_ = 0;
    QHash<QString, double> lastValue_;
    QHash<QString, int64_t> flashUntil_;
    QHash<QString, int> flashDir_;
};

} // namespace veltrane
