#include "panels/ownership/FilingsTapePanel.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/dense/DenseFormats.h"

#include <QTimer>

namespace veltrane {

namespace {

constexpr int kTapeTimeoutMs = 9000;
constexpr int kTapeRefreshMs = 600000;

} // namespace

FilingsTapePanel::FilingsTapePanel(EngineHandle* engine, const QString& path, FilingsReader reader, QWidget* parent)
    : PerfPanel(parent), engine_(engine), path_(path), reader_(reader)
{
    setMinimumSize(360, 290);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &FilingsTapePanel::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &FilingsTapePanel::onFetchFailed);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &FilingsTapePanel::refresh);
    timer_->start(kTapeRefreshMs);
    refresh();
}

void FilingsTapePanel::refresh()
{
    fetcher_->fetch(path_, kTapeTimeoutMs);
}

void FilingsTapePanel::onFetched(const QByteArray& body)
{
    tape_.read(body, reader_, dense::nowMs());
    markContentDirty();
}

void FilingsTapePanel::onFetchFailed(const QString& reason)
{
    tape_.fail(reason);
    markContentDirty();
}

} // namespace veltrane
