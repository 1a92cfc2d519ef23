#include "panels/ownership/ActivistStakesWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/dense/DenseFormats.h"

#include <QTimer>

namespace veltrane {

namespace {

constexpr char kActivistPath[] = "/api/panels/activist-stakes";
constexpr int kActivistTimeoutMs = 9000;
constexpr int kActivistRefreshMs = 600000;

} // namespace

ActivistStakesWindow::ActivistStakesWindow(EngineHandle* engine, QWidget* parent) : PerfPanel(parent), engine_(engine)
{
    setMinimumSize(360, 290);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &ActivistStakesWindow::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &ActivistStakesWindow::onFetchFailed);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &ActivistStakesWindow::refresh);
    timer_->start(kActivistRefreshMs);
    refresh();
}

void ActivistStakesWindow::refresh()
{
    fetcher_->fetch(QString::fromLatin1(kActivistPath), kActivistTimeoutMs);
}

void ActivistStakesWindow::onFetched(const QByteArray& body)
{
    tape_.read(body, FilingsReader::ActivistStakes, dense::nowMs());
    markContentDirty();
}

void ActivistStakesWindow::onFetchFailed(const QString& reason)
{
    tape_.fail(reason);
    markContentDirty();
}

void ActivistStakesWindow::paintContent(QPainter& painter, const QRect& rect)
{
    FilingsTapeTexts texts;
    texts.title = QStringLiteral("ACTIVIST STAKES");
    texts.heroLabel = translate(QStringLiteral("NEW 5%+ STAKES"));
    texts.heroWidth = [](int, int) { return 140; };
    texts.sub = translate(QStringLiteral("activist 13D filings · last 21 days · %1 total")).arg(tape_.totalCount);
    texts.sectionTitle = QStringLiteral("RECENT 13D FILINGS");
    texts.legendCaption = QStringLiteral("13D = 5%+ stake with intent to influence · NEW = fresh activist position");
    texts.emptyText = tape_.status == QLatin1String(dense::kStatusOffline)
                          ? QStringLiteral("Couldn't reach the 13D-filings feed")
                          : QStringLiteral("Awaiting activist 13D filings…");
    paintFilingsTape(painter, rect, tape_, texts);
}

} // namespace veltrane
