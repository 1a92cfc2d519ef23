#include "panels/economy/EconSurpriseWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>

#include <algorithm>

namespace veltrane {

namespace {

// The regime says how the releases came in against forecasts; "MISSING" means absent
// elsewhere on the desk, so only the keyed rows apply and another word shows as it came.
QString surpriseRegimeText(const QString& regime)
{
    const QString keyed = translateOrEmpty(regime + QStringLiteral(" (against forecasts)"));
    return keyed.isEmpty() ? regime : keyed;
}

constexpr MacroTableOptions kSurpriseOptions{"/api/panels/economic-surprise", 9000, 7200000, false, false,
                                             FailureWording::EmDash, nullptr};
constexpr double kSurpriseNeutral = 0.25;
const QColor kSurpriseAmber(0xcf, 0x92, 0x2a);

QColor surpriseTone(double z)
{
    const UiPalette& palette = uiPalette();
    return z > kSurpriseNeutral ? palette.positive : z < -kSurpriseNeutral ? palette.negative : palette.textPrimary;
}

} // namespace

EconSurpriseWindow::EconSurpriseWindow(EngineHandle* engine, QWidget* parent)
    : MacroTableFrame(engine, kSurpriseOptions, parent)
{
    setMinimumSize(330, 250);
}

EconSurpriseWindow::~EconSurpriseWindow() = default;

bool EconSurpriseWindow::readAnswer(const QJsonObject& answer)
{
    aggregateZ_ = jsonNumber(answer.value(QLatin1String("aggregate_z")), &aggregatePresent_);
    regime_ = jsonText(answer.value(QLatin1String("regime")));
    topBeatLabel_ = jsonText(answer.value(QLatin1String("biggest_beat_label")));
    topMissLabel_ = jsonText(answer.value(QLatin1String("biggest_miss_label")));
    rows_ = readNamedRows<SurpriseRow>(answer.value(QLatin1String("rows")), "label",
                                       [](const QJsonObject& object, const QString& label) {
        SurpriseRow row;
        row.label = label;
        row.category = jsonText(object.value(QLatin1String("category")));
        row.units = jsonText(object.value(QLatin1String("units")));
        row.actual = jsonNumber(object.value(QLatin1String("actual")), &row.hasActual);
        row.expected = jsonNumber(object.value(QLatin1String("expected")));
        row.z = jsonNumber(object.value(QLatin1String("z_surprise")), &row.hasZ);
        return row;
    });
    return !rows_.empty();
}

void EconSurpriseWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTitleBand(painter, rect, QStringLiteral("ECON SURPRISE"), status(), !rows_.empty(),
                  QStringLiteral("Awaiting releases…"));
    if (rows_.empty())
        return;
    const QFont base = sizedFont(painter, 8.5, 400);
    QFont baseBold = base;
    baseBold.setWeight(QFont::Bold);
    const auto at = [&painter](const QFont& font, double points, int weight) {
        QFont f = font;
        f.setPointSizeF(points);
        f.setWeight(static_cast<QFont::Weight>(weight));
        painter.setFont(f);
    };

    int Y = 34;
    if (aggregatePresent_) {
        const QColor tone = surpriseTone(aggregateZ_);
        at(base, 12, 700);
        painter.setPen(tone);
        drawText(painter, QRect(12, 34, 120, 32), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::asprintf("%+.2f", aggregateZ_));
        at(base, 11, 700);
        drawText(painter, QRect(134, 34, w - 144, 32), Qt::AlignLeft | Qt::AlignVCenter, surpriseRegimeText(regime_));
        at(base, 8, 400);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(12, 68, w - 24, 12), Qt::AlignLeft | Qt::AlignTop,
                         translate(QStringLiteral("aggregate surprise z · + = beat (hot), − = miss")));
        Y = 84;
    }

    const int Lw = std::min(std::max(w - 234, 120), 150);
    const int Cw = (w - 24 - Lw) / 3;
    const int x1 = Lw + 12;
    const auto column = [&](int i, int y, int height) { return QRect(x1 + i * Cw, y, Cw - 5, height); };
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    painter.setFont(baseBold);
    painter.setPen(kSurpriseAmber);
    drawText(painter, QRect(12, Y, Lw - 4, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Release")));
    drawText(painter, column(0, Y, 13), right, translate(QStringLiteral("Actual")));
    drawText(painter, column(1, Y, 13), right, translate(QStringLiteral("Exp")));
    drawText(painter, column(2, Y, 13), right, QStringLiteral("z"));
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(12, Y + 14, w - 12, Y + 14);

    int y = Y + 17;
    QString category;
    for (const SurpriseRow& row : rows_) {
        if (row.category != category) {
            if (y > h - 29)
                break;
            at(base, 7.5, 700);
            painter.setPen(kSurpriseAmber);
            category = row.category;
            drawText(painter, QRect(12, y, w - 24, 14), Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(category));
            y += 14;
        }
        if (y > h - 31)
            break;
        painter.setFont(base);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(16, y, Lw - 8, 16), Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(row.label));
        drawText(painter, column(0, y, 16), right,
                         row.hasActual ? QString::asprintf("%.2f", row.actual) + row.units : QStringLiteral("—"));
        painter.setPen(palette.textMuted);
        drawText(painter, column(1, y, 16), right, QString::asprintf("%.2f", row.expected));
        painter.setPen(row.hasZ ? surpriseTone(row.z) : palette.textMuted);
        drawText(painter, column(2, y, 16), right, row.hasZ ? QString::asprintf("%+.2f", row.z) : QStringLiteral("—"));
        y += 16;
    }

    at(base, 8, 400);
    painter.setPen(palette.textMuted);
    const QString footer = topBeatLabel_.isEmpty() ? translate(QStringLiteral("actual vs trailing-mean expectation"))
                                                   : translate(QStringLiteral("top beat %1")).arg(translateOrKeep(topBeatLabel_));
    drawText(painter, QRect(12, h - 14, w - 24, 13), Qt::AlignLeft | Qt::AlignVCenter, footer);
}

} // namespace veltrane
