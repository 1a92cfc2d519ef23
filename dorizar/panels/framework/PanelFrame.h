// What every backend data panel shares: reading an answer, the status word through answers
// and failures, the title band and the stat cells. Plain functions and one record, so each
// panel stays a direct child of PerfPanel.
#pragma once

#include "ui/PanelDataState.h"

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QString>

#include <optional>

class QByteArray;
class QPainter;
class QRect;

namespace veltrane {

inline constexpr const char* kFrameBadJson = "bad json";
inline constexpr const char* kFrameLive = "LIVE";
inline constexpr const char* kFrameNoData = "NO DATA";
inline constexpr const char* kFrameConnecting = "Connecting…";
inline constexpr const char* kFrameLoading = "Loading…";
inline constexpr const char* kFrameOffline = "OFFLINE";
inline constexpr const char* kFrameStale = "STALE";

// First-generation panels take any JSON object; second-generation ones refuse an empty one
// and keep the last-success time and error text.
enum class PanelGeneration { First, Second };

enum class FailureWording {
    EmDash,  // "OFFLINE — %1" / "STALE — %1"
    Hyphen,  // "OFFLINE - %1" / "STALE - %1"
    Bare,    // "OFFLINE" / "STALE"
    // The words stay as the panel set them; only the error text takes the reason.
    ErrorOnly,
};

// The object of an answer the generation accepts; empty for "bad json".
std::optional<QJsonObject> readPanelAnswer(const QByteArray& body, PanelGeneration generation);

struct PanelFrameStatus {
    explicit PanelFrameStatus(PanelGeneration generation = PanelGeneration::Second);

    // After an accepted answer: "LIVE" or "NO DATA"; the success time and a cleared error.
    void accept(bool holdsData, qint64 nowMs);
    // Keeps whatever the panel holds; only the words change.
    void fail(FailureWording wording, const QString& reason);

    PanelDataState dataState() const { return panelDataStateOf(lastOkMs > 0, hasData, !errorText.isEmpty()); }

    QString status;
    qint64 lastOkMs = 0;
    QString errorText;
    bool hasData = false;
};

// Fills the panel and its 26-px band, title left and status right; while the panel holds
// no data the body shows one centred line: an "OFFLINE…" status itself, else waitingText.
void drawTitleBand(QPainter& painter, const QRect& rect, const QString& title, const QString& status,
                   bool holdsData, const QString& waitingText);

// A copy of the painter's current font at `points` and `weight`: the family and any letter
// spacing set for an earlier text stay, as the panels' texts expect.
QFont panelFrameFont(const QPainter& painter, double points, int weight);

// One row of equal cells, set up by the calling paintContent.
struct CardRowContext {
    QPainter* painter = nullptr;
    int xOrigin = 0;
    int cellWidth = 0;
    int y = 0;
    int rowHeight = 0;  // drawCardCaption only; footnotes are 18 px
    double captionPoints = 7.5;  // a card with tighter captions sets 7
};

// Caption at the cell's left, value ending 8 px before the next cell. Texts are drawn as
// given; the painter keeps the value's font and pen afterwards.
void drawCardCaption(const CardRowContext& row, int column, const QString& caption, const QString& value,
                     const QColor& valueColor);
void drawCardFootnote(const CardRowContext& row, int column, const QString& caption, const QString& value,
                      const QColor& valueColor);

} // namespace veltrane
