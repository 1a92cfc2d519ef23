#include "selftest/PanelDialogShots.h"

#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "zorevav/RiskLockoutOverlay.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrane {

QImage renderOffscreen(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 10, 12));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int runRiskLockShotMode(QApplication*, const QString& path, std::FILE* out)
{
    QWidget host;
    host.setObjectName(QStringLiteral("risklock-host"));
    host.setStyleSheet(QStringLiteral("#risklock-host { background:#0a0a0c; }"));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(24, 24, 24, 24);
    QWidget* card = buildRiskLockoutCard(&host, {}, {}, {});
    layout->addWidget(card);
    if (!shotFixtureLeftEmpty())
        updateRiskLockoutCard(card, -500.0, 500.0, 1785378420000);
    host.resize(620, 300);
    layout->activate();
    const bool saved = !path.isEmpty() && renderOffscreen(&host).save(path);
    std::fprintf(out, "risklockshot -> %s ok=%d\n", path.toUtf8().constData(), saved ? 1 : 0);
    // The card's value labels: the day's loss against its limit, the lock's end and the breach.
    int filled = 0;
    for (const char* name : {"risk-lock-pnl", "risk-lock-limit", "risk-lock-until", "risk-lock-when"}) {
        const auto* value = card->findChild<QLabel*>(QLatin1String(name));
        filled += value && !value->text().trimmed().isEmpty() ? 1 : 0;
    }
    reportShotContent(path, {{QStringLiteral("filled"), QString::number(filled)}}, out);
    return saved ? 0 : 1;
}

} // namespace veltrane
