// The strategy backtest panel: a script posted to the backend's backtest runner, its
// metrics and equity curve shown and published on the backtest result bus, and the
// slow-period sweep and walk-forward that run the same request many times.
#pragma once

#include <QDate>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace veltrane {

class EngineHandle;

struct SweepRow {
    int slow = 0;
    bool ok = false;
    double totalReturnPct = 0.0;
    double sharpe = 0.0;
    double winRate = 0.0;
    int tradeCount = 0;
    double maxDrawdownPct = 0.0;
    QString error;
    std::vector<double> equity;
};

struct WalkForwardFold {
    QDate isStart;
    QDate isEnd;
    QDate oosStart;
    QDate oosEnd;
    int bestSlow = -1;
    double bestIsReturnPct = 0.0;
    bool oosOk = false;
    double oosReturnPct = 0.0;
    int oosTrades = 0;
    QString error;
    std::vector<double> oosEquity;
};

// The slow lengths of a sweep range: strictly increasing, at most `steps` values.
std::vector<int> sweepValuesFor(int start, int end, int steps);

// Walk-forward boundaries b0..bF over [from, to]; empty when the range is under 2 days a fold.
std::vector<QDate> walkForwardBoundaries(const QDate& from, const QDate& to, int folds);

class BacktestWindow : public QWidget {
    Q_OBJECT
public:
    explicit BacktestWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }

    struct Periods {
        int fast = 20;
        int slow = 50;
    };
    Periods strategyPeriods() const;
    QString buildRequestBody(const QString& script, int fast, int slow, std::optional<QDate> start = std::nullopt,
                             std::optional<QDate> end = std::nullopt) const;
    std::vector<int> sweepValues() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Read by tests and the results panel's neighbours.
    bool runBusy = false;
    bool sweepBusy = false;
    bool walkForwardBusy = false;
    std::vector<double> curve;
    std::vector<SweepRow> sweepRows;
    std::vector<WalkForwardFold> wfFolds;

    QString statusText() const;
    const QImage& chartImage() const { return surface_; }

    // Told, on the thread that parses it, of each answer of the runner read; for tests.
    void setAnswerParseObserver(std::function<void()> observer) { answerParseObserver_ = std::move(observer); }

public slots:
    void onRun();
    void onClear();
    void onSweep();
    void onWalkForward();

private:
    struct RunnerAnswer;

    void buildUi();
    void reloadTemplate();
    bool anyBusy() const { return runBusy || sweepBusy || walkForwardBusy; }
    // The shared start checks of the three actions; false after a refusal went to showFailure.
    bool scriptReady(const QString& script, const char* missingSlowLen);
    // Null after a refusal (token over a plain remote link, bad address).
    QNetworkReply* postBacktest(const QString& body);
    // The reply's outcome is read at once, its body parsed on a worker; `then` runs with the
    // answer back on this window's thread, unless the window is gone by then.
    void readAnswer(QNetworkReply* reply, std::function<void(const RunnerAnswer&)> then);
    void onRunAnswer(const RunnerAnswer& answer);
    void applyRunResult(const RunnerAnswer& answer);
    void showFailure(const QString& text);
    void setControlsEnabled(bool on);
    void showMetrics(double pnl, int trades, double winRate, double maxDrawdown, double sharpe, double profitFactor,
                     double totalReturn, double expectancy);
    void renderChart();

    void runSweepStep(int index);
    void onSweepAnswer(const RunnerAnswer& answer, int index);
    void finishSweep();
    void runWalkForwardStep(int fold, int candidate);
    void onWalkForwardAnswer(const RunnerAnswer& answer, int fold, int candidate);
    void finishWalkForward();
    void setStatus(const QString& text);

    EngineHandle* engine_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
    QComboBox* strategy_ = nullptr;
    QComboBox* symbol_ = nullptr;
    QComboBox* timeframe_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* clear_ = nullptr;
    QSpinBox* sweepStart_ = nullptr;
    QSpinBox* sweepEnd_ = nullptr;
    QSpinBox* sweepSteps_ = nullptr;
    QPushButton* sweep_ = nullptr;
    QSpinBox* folds_ = nullptr;
    QPushButton* walkForward_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* chart_ = nullptr;
    QTableWidget* metrics_ = nullptr;
    QLabel* status_ = nullptr;
    QImage surface_;
    std::function<void()> answerParseObserver_;

    QString sweepScript;
    int sweepFast = 0;
    QString wfScript;
    int wfFast = 0;
    std::vector<int> wfCandidates;
};

// The status line after a run of `trades` trades returning `totalReturn` percent.
QString backtestDoneText(int trades, const QString& totalReturn);
// The status line after a walk-forward over `folds` folds.
QString walkForwardDoneText(const QString& outOfSample, int folds, const QString& inSample);
// The status lines after a sweep: `ran` of `values` ran, or all of them failed.
QString sweepDoneText(const QString& slow, const QString& totalReturn, int ran, qsizetype values);
QString sweepFailedText(qsizetype values);

} // namespace veltrane
