/*
 * Paints one catalog tape with the wording its own document brings. The texts are rebuilt from the
 * current document at each paint, so a new answer needs no extra step to show its words.
 */
#include "panels/ownership/EdgarTapeWindow.h"

#include "ui/FeedPieces.h"
#include "ui/Translate.h"
#include "ui/dense/DenseFormats.h"

namespace veltrane {

EdgarTapeWindow::EdgarTapeWindow(EngineHandle* engine, const QString& path, const QString& title, QWidget* parent)
    : FilingsTapePanel(engine, path, FilingsReader::Tape, parent), title_(title)
{
}

void EdgarTapeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    FilingsTapeTexts texts;
    texts.title = title_;
    texts.heroLabel = translateFeedPieces(heroLabel());
    // The label gets what the number leaves, less 8: a content width of 340 and a number 20 wide
    // give 312.
    texts.heroWidth = [](int contentWidth, int numberWidth) { return contentWidth - numberWidth - 8; };
    texts.sub = translateFeedPieces(sub());
    texts.sectionTitle = QStringLiteral("RECENT FILINGS");
    texts.legendCaption = translateFeedPieces(footer());
    if (status() == QLatin1String(dense::kStatusOffline))
        texts.emptyText = QStringLiteral("Couldn't reach the filings feed");
    else
        texts.emptyText = sub().isEmpty() ? QStringLiteral("Awaiting filings…") : texts.sub;
    paintFilingsTape(painter, rect, tape(), frame(), texts);
}

} // namespace veltrane
