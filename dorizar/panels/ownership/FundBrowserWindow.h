// The fund browser: the roster of 13F filers on the left, and the selected filer's latest
// holdings compared with its prior filing on the right. Arrow keys and clicks pick a filer,
// the wheel scrolls its holdings. Refreshes on every show and every thirty minutes.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QList>
#include <QRect>
#include <QString>

#include <vector>

class QJsonObject;
class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class FundBrowserWindow : public PerfPanel {
    Q_OBJECT
public:
    struct Fund {
        QString cik;
        QString name;
        double book_value_usd = 0.0;
    };

    struct ExcludedFiler {
        QString name;
    };

    struct Holding {
        QString issuer;
        QString state;
        double shares = 0.0;
        double value_usd = 0.0;
        double book_pct = -1.0;  // -1: no value
        double change_pct = 0.0;
        bool hasChange = false;
    };

    // The selected filer's filing as the last fund reply gave it.
    struct Filing {
        QString name;
        QString kind;
        QString quarter;
        QString quarterPrior;
        bool hasPrior = true;
        double bookValueUsd = 0.0;
        int positions = 0;
        double top10Pct = -1.0;  // -1: no value
        int newCount = 0;
        int addedCount = 0;
        int reducedCount = 0;
        int exitedCount = 0;
        bool notReporting = false;
        QString reason;
        QString newestHoldings;
    };

    enum class Mode { Roster, Fund };

    explicit FundBrowserWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    // "2024-Q3" of a quarter-end date ("2024-09-30"); any other text unchanged.
    static QString quarterLabel(const QString& text);
    // A CIK is 1 to 10 digits; anything else never reaches a request.
    static bool isValidCik(const QString& cik);

    void fetchSelectedFund();

    EngineHandle* engine() const { return engine_; }
    QTimer* refreshTimer() const { return timer_; }
    Mode mode() const { return mode_; }
    const QList<Fund>& roster() const { return roster_; }
    const QList<ExcludedFiler>& excluded() const { return excluded_; }
    bool rosterLoaded() const { return rosterLoaded_; }
    int selected() const { return selected_; }
    int firstRosterRow() const { return firstRosterRow_; }
    int firstHoldingRow() const { return firstHoldingRow_; }
    const Filing& filing() const { return filing_; }
    const QList<Holding>& holdings() const { return holdings_; }
    const QString& status() const { return status_; }
    const std::vector<QRect>& rosterRowRects() const { return rosterRowRects_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void readRoster(const QJsonObject& root);
    void readFund(const QJsonObject& root);
    void select(int index);
    void paintRoster(QPainter& painter, int y0, int area);
    void paintFiling(QPainter& painter, int y0, const QRect& rect);
    void paintHoldings(QPainter& painter, int top, int issuerWidth, const QRect& rect);

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* timer_ = nullptr;
    Mode mode_ = Mode::Roster;
    QList<Fund> roster_;
    QList<ExcludedFiler> excluded_;
    bool rosterLoaded_ = false;
    int selected_ = 0;
    int firstRosterRow_ = 0;
    Filing filing_;
    QList<Holding> holdings_;
    int firstHoldingRow_ = 0;
    QString status_;
    std::vector<QRect> rosterRowRects_;
};

} // namespace veltrane
