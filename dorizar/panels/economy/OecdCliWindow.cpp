#include "panels/economy/OecdCliWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>

namespace veltrane {

namespace {

constexpr MacroTableOptions kCliOptions{"/api/panels/oecd-cli", 9000, 21600000, false, false, FailureWording::EmDash,
                                        nullptr};
constexpr int kCliRowHeight = 19;
const QColor kCliAmber(0xcf, 0x92, 0x2a);

} // namespace

OecdCliWindow::OecdCliWindow(EngineHandle* engine, QWidget* parent) : MacroTableFrame(engine, kCliOptions, parent)
{
    setMinimumSize(320, 240);
}

bool OecdCliWindow::readAnswer(const QJsonObject& answer)
{
    dataDate_.clear();
    rows_ = readNamedRows<CliRow>(answer.value(QLatin1String("rows")), "country",
                                  [this](const QJsonObject& object, const QString& country) {
        if (dataDate_.isEmpty())
            dataDate_ = jsonText(object.value(QLatin1String("date")));
        return CliRow{country, jsonNumber(object.value(QLatin1String("cli"))),
                      jsonNumber(object.value(QLatin1String("change")))};
    });
    return !rows_.empty();
}

void OecdCliWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    const int H = rect.height();
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTitleBand(painter, rect, QStringLiteral("LEADING INDICATORS"), status(), !rows_.empty(),
                  QStringLiteral("Awaiting data…"));
    if (rows_.empty())
        return;

    useFont(painter, 8, 700, kCliAmber);
    drawText(painter, QRect(10, 30, W - 184, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Country")));
    drawText(painter, QRect(W - 168, 30, 74, 14), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("CLI"));
    drawText(painter, QRect(W - 88, 30, 72, 14), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("MoM")));
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(10, 45, W - 10, 45);

    const QFont body = sizedFont(painter, 9, 400);
    QFont bold = body;
    bold.setWeight(QFont::Bold);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int y = 48 + kCliRowHeight * static_cast<int>(i);
        if (y > H - 35)
            break;
        const CliRow& row = rows_[i];
        if (i % 2 == 0)
            painter.fillRect(QRect(10, y, W - 20, kCliRowHeight), palette.alternateRow);
        painter.setFont(bold);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(10, y, W - 184, kCliRowHeight), Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(row.country));
        painter.setFont(body);
        painter.setPen(row.cli >= 100 ? palette.positive : palette.negative);
        drawText(painter, QRect(W - 168, y, 74, kCliRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.1f", row.cli));
        painter.setPen(row.change > 0.001 ? palette.positive : row.change < -0.001 ? palette.negative : palette.textMuted);
        drawText(painter, QRect(W - 88, y, 72, kCliRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%+.2f", row.change));
    }

    useFont(painter, 8, 400, palette.textMuted);
    drawText(painter, QRect(10, H - 15, W - 20, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("CLI · 100 = trend · %1"))
                         .arg(dataDate_.isEmpty() ? QStringLiteral("—") : dataDate_));
}

} // namespace veltrane
