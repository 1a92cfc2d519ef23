#include "panels/sectors/SymbolFlashTable.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace veltrane {
namespace {

constexpr int kFlashFrameMs = 33;
constexpr char kConnecting[] = "Connecting…";

} // namespace

SymbolFlashTable::SymbolFlashTable(const SymbolFlashTableSpec& spec, EngineHandle* engine, QWidget* parent)
    : QWidget(parent), status_(QString::fromUtf8(kConnecting)), spec_(spec), engine_(engine)
{
    setMinimumSize(380, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &SymbolFlashTable::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &SymbolFlashTable::onFetchFailed);
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &SymbolFlashTable::refresh);
    refreshTimer_->start(spec_.refreshMs);
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFlashFrameMs);
    connect(flashTimer_, &QTimer::timeout, this, &SymbolFlashTable::onFlashTick);
    refresh();
}

void SymbolFlashTable::refresh()
{
    fetcher_->fetch(QString::fromLatin1(spec_.path), spec_.timeoutMs);
}

void SymbolFlashTable::onFetched(const QByteArray& body)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(body);
    if (!parsed.isObject()) {
        onFetchFailed(QStringLiteral("bad json"));
        return;
    }
    const std::vector<std::pair<QString, double>> figures = takeAnswer(parsed.object());
    const std::int64_t now = dense::nowMs();
    for (const auto& [symbol, figure] : figures)
        flashes_.note(symbol, figure, spec_.flashMove, now, -1);
    if (flashes_.everFlashed() && !flashTimer_->isActive())
        flashTimer_->start();
    status_.answered(holdsRows(), now);
    update();
}

void SymbolFlashTable::onFetchFailed(const QString& reason)
{
    status_.failed(holdsRows(), reason);
    update();
}

void SymbolFlashTable::onFlashTick()
{
    flashes_.frame(this, flashTimer_, dense::nowMs());
}

int SymbolFlashTable::paintTableFrame(QPainter& painter, const char* title, const char* awaiting,
                                      const char* section)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect area = rect();
    painter.fillRect(area, uiPalette().appBackground);
    hits_.clear();
    const auto header = status_.header(holdsRows(), false, dense::nowMs());
    const int top = dense::drawPanelHeader(painter, area.width(), QString::fromLatin1(title), header.text, header.color);
    if (holdsRows())
        return dense::drawSectionHeader(painter, 10, top + 4, area.width() - 20, QString::fromLatin1(section), 15);
    dense::drawEmptyState(painter, area.adjusted(16, top, -16, 0),
                          status_.text.startsWith(QLatin1String("OFFLINE")) ? status_.text
                                                                            : QString::fromLatin1(awaiting));
    return -1;
}

void SymbolFlashTable::mousePressEvent(QMouseEvent* event)
{
    const QString symbol = symbolRowAt(hits_, event->position().toPoint());
    if (!symbol.isEmpty())
        emit symbolActivated(symbol);
}

} // namespace veltrane
