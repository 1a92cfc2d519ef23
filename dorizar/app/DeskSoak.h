#pragma once

// A full trading desk held for a while, for the soak benchmark: the chart fleet (two
// execution charts beside an 18-chart grid, twenty symbols) with the ladder, the studies the
// opening desk gives its chart and the liquidity heat map on every chart, a paper market order through the ladder's order
// bar once a second, a workspace export a quarter of the way in and, from a third of the
// way, a clip filmed from an instant replay of the session (the clip dialog opened, its
// length changed to a minute, filmed), and at the end a report of every chart's frame times,
// the print rings' counters and what came of the export and the clip. The terminal quits
// when the time is up.
// VELTRANE_DESK_SOAK=<report file>, VELTRANE_DESK_SOAK_SECONDS (default 600).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace ads {
class CDockWidget;
}

namespace veltrane {

class ChartCanvasV3;
class GameFilmWindow;
class MainShellWindow;

class DeskSoak : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 600;
    static constexpr int kSampleMs = 500;
    static constexpr int kOrderMs = 1000;

    // Null unless VELTRANE_DESK_SOAK names a report file.
    static DeskSoak* fromEnvironment(MainShellWindow& window);

    DeskSoak(MainShellWindow& window, QString reportPath, int seconds);

    // The grid's eighteen symbols; the execution charts are on ES and NQ.
    static QStringList gridSymbols();
    // The studies every chart of the desk carries: those the opening desk gave its chart
    // (`opening`, the trend study among them), then the soak's own.
    static QStringList deskStudies(const QStringList& opening);

    // Before the window shows: the desk is laid out whole.
    void layOut();
    // After it shows: orders, frame samples from the first frame on, and the end.
    void start();

    int chartCount() const { return int(charts_.size()); }
    std::vector<ChartCanvasV3*> charts() const;
    const QStringList& studies() const { return studies_; }
    int ordersSent() const { return ordersSent_; }
    QString reportText() const;
    // "orders minute=<m> rounds=<n> p50=<ms> max=<ms>" for each minute of the run: how long
    // the GUI thread took over one order click, fill and booking, so a cost that grows with
    // the trades shows as a rising line.
    static QStringList orderRoundLines(const std::vector<double>& roundMs, int roundsPerMinute);

private:
    struct ChartFrames {
        QPointer<ChartCanvasV3> chart;
        QString label;
        std::vector<double> frames;
        int lastIndex = 0;
        int lastCount = 0;
    };

    void placeDocks();
    void shareWidths();
    static ads::CDockWidget* dockOf(QWidget* widget);
    void collectCharts();
    void sampleFrames();
    void sendLadderOrder();
    void exportWorkspace();
    void openReplay();
    void filmClipOnceLoaded();
    void driveClipDialogs();
    void finish();

    MainShellWindow& window_;
    QString reportPath_;
    int seconds_;
    std::vector<ChartFrames> charts_;
    QStringList studies_;
    QTimer sampler_;
    QTimer orders_;
    int ordersSent_ = 0;
    int ordersRefused_ = 0;
    std::vector<double> orderRoundMs_;
    QString exportPath_;
    QPointer<GameFilmWindow> film_;
    QTimer filmWaits_;
    int filmPolls_ = 0;
    QTimer dialogs_;
    bool clipAsked_ = false;
    QString clipOutcome_;
};

} // namespace veltrane
