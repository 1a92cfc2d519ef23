#include "selftest/PanelDialogShots.h"

#include "zorevav/RiskLockoutOverlay.h"

#include <QApplication>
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
    updateRiskLockoutCard(card, -500.0, 500.0, 1785378420000);
    host.resize(620, 300);
    layout->activate();
    const bool saved = !path.isEmpty() && renderOffscreen(&host).save(path);
    std::fprintf(out, "risklockshot -> %s ok=%d\n", path.toUtf8().constData(), saved ? 1 : 0);
    std::fflush(out);
    return saved ? 0 : 1;
}

} // namespace veltrane
