#include "panels/ownership/EdgarTapeWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/dense/DenseFormats.h"

#include <QTimer>

namespace veltrane {

namespace {

constexpr int kTapeTimeoutMs = 9000;
constexpr int kTapeRefreshMs = 600000;

} // namespace

EdgarTapeWindow::EdgarTapeWindow(EngineHandle* engine, const QString& path, const QString& title, QWidget* parent)
    : PerfPanel(parent), engine_(engine), path_(path), title_(title)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &EdgarTapeWindow::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &EdgarTapeWindow::onFetchFailed);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &EdgarTapeWindow::refresh);
    timer_->start(kTapeRefreshMs);
    refresh();
}

void EdgarTapeWindow::refresh()
{
    fetcher_->fetch(path_, kTapeTimeoutMs);
}

void EdgarTapeWindow::onFetched(const QByteArray& body)
{
    tape_.read(body, FilingsReader::Tape, dense::nowMs());
    markContentDirty();
}

void EdgarTapeWindow::onFetchFailed(const QString& reason)
{
    tape_.fail(reason);
    markContentDirty();
}

void EdgarTapeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    FilingsTapeTexts texts;
    texts.title = title_;
    texts.heroLabel = tape_.heroLabel;
    texts.heroWidth = [](int contentWidth, int numberWidth) { return contentWidth - numberWidth - 8; };
    texts.sub = tape_.sub;
    texts.sectionTitle = QStringLiteral("RECENT FILINGS");
    texts.legendCaption = translateWithNumber(tape_.footer);
    if (tape_.status == QLatin1String(dense::kStatusOffline))
        texts.emptyText = QStringLiteral("Couldn't reach the filings feed");
    else
        texts.emptyText = tape_.sub.isEmpty() ? QStringLiteral("Awaiting filings…") : tape_.sub;
    paintFilingsTape(painter, rect, tape_, texts);
}

} // namespace veltrane
