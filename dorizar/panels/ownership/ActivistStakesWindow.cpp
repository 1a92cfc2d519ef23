/*
 * Paints a tape of activist 13D filings on a shared base panel, which is given the feed path and
 * the reader kind. Each paint builds a fresh set of texts and hands them, with the tape and frame,
 * to paintFilingsTape.
 */
#include "panels/ownership/ActivistStakesWindow.h"

#include "ui/Translate.h"
#include "ui/dense/DenseFormats.h"

namespace veltrane {

ActivistStakesWindow::ActivistStakesWindow(EngineHandle* engine, QWidget* parent)
    : FilingsTapePanel(engine, QStringLiteral("/api/panels/activist-stakes"), FilingsReader::ActivistStakes, parent)
{
}

void ActivistStakesWindow::paintContent(QPainter& painter, const QRect& rect)
{
    FilingsTapeTexts texts;
    texts.title = QStringLiteral("ACTIVIST STAKES");
    texts.heroLabel = translate(QStringLiteral("NEW 5%+ STAKES"));
    texts.heroWidth = [](int, int) { return 140; };
    texts.sub = translate(QStringLiteral("activist 13D filings · last 21 days · %1 total")).arg(totalCount());
    texts.sectionTitle = QStringLiteral("RECENT 13D FILINGS");
    texts.legendCaption =
        translate(QStringLiteral("13D = 5%+ stake with intent to influence · NEW = fresh activist position"));
    // Only the offline status selects the failure wording; every other status gets the waiting
    // text.
    texts.emptyText = status() == QLatin1String(dense::kStatusOffline)
                          ? QStringLiteral("Couldn't reach the 13D-filings feed")
                          : QStringLiteral("Awaiting activist 13D filings…");
    paintFilingsTape(painter, rect, tape(), frame(), texts);
}

} // namespace veltrane
