// "Study Wind Tunnel": runs one line of a chart's study over weeks of recorded bars, finds
// every moment it fires, measures what price did next against every bar, checks the study
// for look-ahead and gives a verdict; any firing can be replayed.
#pragma once

#include "charts/ChartCanvasV3.h"
#include "panels/framework/PerfPanel.h"
#include "studies/WindTunnelOutcomes.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QTimer;

namespace veltrane {

class PanelDataFetcher;

class WindTunnelWindow : public PerfPanel {
    Q_OBJECT
public:
    using StudyContext = ChartCanvasV3::StudyContext;

    struct FiringRecord {
        uint64_t bar = 0;
        qint64 firedAt = 0; // close of the firing bar, Unix seconds
        double close = 0;
        double move5 = studies::MoveStats::kNaN;
        double move15 = studies::MoveStats::kNaN;
        double move60 = studies::MoveStats::kNaN;
    };

    struct Outcome {
        std::string error;
        std::vector<std::string> lineNames;
        uint64_t firstScored = 0;
        uint64_t scoredBars = 0;
        uint64_t splitBars = 0;
        std::vector<FiringRecord> firings;
        std::array<studies::MoveStats, 3> firingStats{};
        std::array<studies::MoveStats, 3> allBarStats{};
        std::array<int32_t, 24> hourCount{};
        std::array<double, 24> hourMean = [] {
            std::array<double, 24> a{};
            a.fill(studies::MoveStats::kNaN);
            return a;
        }();
        std::vector<double> curve;
        int32_t lookAheadSampled = 0;
        int32_t lookAheadChanged = 0;
        qint64 scoredFrom = 0;
        qint64 scoredTo = 0;
    };

    struct RecordedBar {
        studies::Bar bar;
        bool firstHand = false;
    };

    static constexpr int kMinimumBars = 500;
    static constexpr qint64 kReuseMs = 900'000;
    static constexpr int kFetchTimeoutMs = 60'000;

    explicit WindTunnelWindow(QWidget* parent = nullptr);
    ~WindTunnelWindow() override;

    void bindChart(ChartCanvasV3* chart, quint64 studyId);
    void setSetup(const StudyContext& context, quint64 studyId, const QString& symbol, const QString& timeframe);
    void setBars(std::vector<studies::Bar> bars);
    void setControls(int line, int condition, double value, int secondLine, bool isLong);
    void validateSetup();

    QString setupText() const;
    QString statusWord() const;
    int firingCount() const;
    QString verdictName() const;
    int lookAheadChanged() const;
    bool replayFiring(int index);
    // The self-tests' names for the look-ahead count and the replay of a firing.
    int lookAheadDiffCount() const { return lookAheadChanged(); }
    bool filmFiring(int index) { return replayFiring(index); }
    StudyContext currentStudyContext() const;

    // Read by tests and the report.
    int runState() const { return state; }
    quint64 boundStudyId() const { return studyKey; }
    int condition() const;
    const QString& testedStudyName() const { return studyName; }
    const QString& messageText() const { return message; }
    const Outcome* currentOutcome() const { return outcome.get(); }
    const QString& cacheKeyText() const { return cacheKey; }
    qint64 fetchedAt() const { return fetchedAtMs; }
    qint64 barsLeftOutCount() const { return barsLeftOut; }
    const std::vector<studies::Bar>* heldBars() const { return bars.get(); }
    bool runEnabled() const;
    QComboBox* lineChoices() const { return lineBox; }
    QComboBox* conditionChoices() const { return conditionBox; }
    QComboBox* directionChoices() const { return directionBox; }
    QComboBox* secondLineChoices() const { return secondLineBox; }
    QComboBox* lookbackChoices() const { return lookbackBox; }
    QDoubleSpinBox* valueBox() const { return thresholdSpin; }
    const std::vector<QRect>& firingRowRects() const { return rowRects; }
    const std::vector<int>& firingRowIndexes() const { return rowFirings; }
    int firingScroll() const { return scrollRows; }
    void setFiringScroll(int rows) { scrollRows = rows; }
    // A finished outcome shown as if a run had answered it, with its caption.
    void showOutcomeForTest(std::shared_ptr<const Outcome> result, int barSeconds);
    // Overrides the present time of fetch ranges and cache age.
    void setClockForTests(std::function<qint64()> nowMs) { clock = std::move(nowMs); }

signals:
    void replayRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buildUi();
    void onConditionChanged(int code);
    void fillLineChoices(const StudyContext& context);
    void failRun(const QString& text);
    void startFetch();
    void fetchNextChunk();
    void onChunkFetched(const QByteArray& body);
    void onChunkFailed();
    void assembleBars();
    void takeAssembledBars(std::vector<studies::Bar> kept, qint64 leftOut);
    void startCompute();
    void takeResult(uint64_t runGeneration, std::shared_ptr<Outcome> result);
    void stopActiveRun();
    void repaint();
    qint64 nowMs() const;

    QComboBox* lineBox = nullptr;
    QComboBox* conditionBox = nullptr;
    QDoubleSpinBox* thresholdSpin = nullptr;
    QComboBox* secondLineBox = nullptr;
    QComboBox* directionBox = nullptr;
    QComboBox* lookbackBox = nullptr;
    QPushButton* runButton = nullptr;
    QPointer<ChartCanvasV3> chart;
    std::optional<StudyContext> pinnedContext;
    quint64 studyKey = 0;
    QString studyName;
    QString symbol;
    QString timeframe;
    int barSeconds = 60;
    PanelDataFetcher* fetcher = nullptr;
    QString cacheKey;
    qint64 fetchedAtMs = 0;
    std::shared_ptr<const std::vector<studies::Bar>> bars;
    std::vector<RecordedBar> pendingBars;
    qint64 barsLeftOut = 0;
    QList<QPair<qint64, qint64>> chunks;
    int chunkCount = 0;
    bool allFirstHand = true;
    bool barsSupplied = false;
    int state = 0;
    QString message;
    uint64_t generation = 0;
    // Which fetch a chunk parsed or bars assembled on a worker belong to.
    uint64_t fetchGeneration = 0;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    std::shared_ptr<std::atomic<int32_t>> chunksDone;
    std::shared_ptr<std::atomic<int32_t>> chunksTotal;
    QTimer* progressTimer = nullptr;
    std::shared_ptr<const Outcome> outcome;
    QString runStudyName;
    QString runSetupText;
    QString runSymbol;
    QString runTimeframe;
    int runBarSeconds = 60;
    bool runFirstHand = true;
    qint64 runBarsLeftOut = 0;
    int scrollRows = 0;
    std::vector<QRect> rowRects;
    std::vector<int> rowFirings;
    std::function<qint64()> clock;
};

// The rows of one range answer inside [from, to) with positive prices, appended to `rows`;
// false when its provenance says it is not first-hand tape (and it has rows).
bool readRecordedBars(const QByteArray& body, qint64 from, qint64 to, std::vector<WindTunnelWindow::RecordedBar>& rows);
// Sorted by time, the first of equal times kept, second-feed fill-ins inside the first-hand
// span and price outliers removed; `leftOut` counts what went.
std::vector<studies::Bar> assembleRecordedBars(std::vector<WindTunnelWindow::RecordedBar>& rows, qint64& leftOut);

// One run on the bars of the job; a pool thread calls it (the GUI thread when headless).
std::shared_ptr<WindTunnelWindow::Outcome> runWindTunnelJob(const studies::WindTunnelJob& job);

// The instant in the display time zone, formatted in the UI language.
QString displayTimeText(qint64 seconds, const QString& format);

// A lookback choice, in weeks.
QString lookbackWeeksText(int weeks);

} // namespace veltrane
