#pragma once

// What the shell keeps for its charts beside the main chart itself: the chart grid, which
// charts took their feeds and drawings, the level undo history and the level-touch
// summaries, the chart note prompt, the stored chart presets, the chart the studies menu acts
// on, and the replay and pattern requests the charts made. Held by the main window; read by
// its chart and workspace sources.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace veltrane {

class ChartCanvasV3;
class ChartGridPanel;
class LevelUndoStack;

struct ShellChartState {
    // The chart grid; null until its dock is made.
    QPointer<ChartGridPanel> chartGridPanel;
    // Every chart, docked or a grid cell, once it took its live inputs.
    bool chartFeedsConnected = false;
    QList<QPointer<ChartCanvasV3>> fedCharts;
    // Every chart, the film chart too, once its drawings and studies were connected.
    QList<QPointer<ChartCanvasV3>> drawingCharts;
    // Made on first use by levelUndoStack(), a child of the window.
    QPointer<LevelUndoStack> levelUndoHistory;
    // The symbol whose level-touch summaries the main chart was given last.
    QString levelSummarySymbol;
    // Whether the level store's changes reach the charts' summaries yet.
    bool levelSummariesConnected = false;
    // The chart note's text prompt (true in *ok when accepted); unset, the styled prompt runs.
    std::function<QString(const QString& title, const QString& label, bool* ok)> chartNotePrompt;
    // The stored user chart presets as last loaded or written; the menu lists them.
    QByteArray userChartPresetsCache;
    // The chart whose studies button opened the studies menu, until the menu's choice has
    // run; the menu bar's menu acts on the main chart.
    QPointer<ChartCanvasV3> studiesMenuChart;
    // Requests whose panels come later, kept in order so their triggers can be checked.
    struct FilmRoomRequest {
        QString symbol;
        qint64 fromMs = 0;
        qint64 toMs = 0;
        bool practice = false;
        QString contextLine;
        bool blind = false;
        qint64 retradeTradeId = 0;  // 0: not a re-trade
    };
    QList<FilmRoomRequest> filmRoomRequests;
    struct PatternMemoryRequest {
        QString symbol;
        qint64 lastMinuteStartMs = 0;
        QString contextLine;
    };
    QList<PatternMemoryRequest> patternMemoryRequests;
};

} // namespace veltrane
