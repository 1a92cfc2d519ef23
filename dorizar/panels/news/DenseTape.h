// What the dense tapes (clinical-trial setbacks, award tapes) share: the header's status and
// the headline block above their table.
#pragma once

#include "panels/framework/PanelFrame.h"
#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

#include <cstdint>

class QPainter;

namespace veltrane {

// The pill while data is shown, else the status word in secondary text.
dense::ColoredText tapeHeaderStatus(const PanelFrameStatus& frame, std::int64_t nowMs);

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
