// What the dense tapes (clinical-trial setbacks, award tapes) share: the status kept across
// answers and failures, the reading of a reply, and the headline block above their table.
#pragma once

#include "ui/PanelDataState.h"
#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

namespace veltrane {

struct DenseTapeState {
    QString status = QStringLiteral("Loading…");
    std::int64_t lastGoodMs = 0;
    QString errorText;
    bool hasData = false;

    // A parsed answer: "LIVE" with rows, else "NO DATA"; the error is cleared.
    void answered(bool holdsRows, std::int64_t nowMs);
    // "STALE" while data is shown, else "OFFLINE"; the data stays.
    void failed(const QString& reason);
    // The pill while data is shown, else the status word in secondary text.
    dense::ColoredText headerStatus(std::int64_t nowMs) const;
    PanelDataState dataState() const { return panelDataStateOf(lastGoodMs > 0, hasData, !errorText.isEmpty()); }
};

// The reply's object; none for a body that is not an object or is an empty one.
std::optional<QJsonObject> denseTapeReply(const QByteArray& body);

struct TapeHeadline {
    QString hero;
    QColor heroColor;
    QString label;
    double labelPoints = 10;
    int labelTop = 20;     // below the header
    int labelWidth = -1;   // -1: the rest of the line
    QString subtitle;
    QString section;
};

// The headline figure, its label, the subtitle and the section header; returns the first
// row's top.
int drawTapeHeadline(QPainter& painter, int headerBottom, int width, const TapeHeadline& headline);

} // namespace veltrane
