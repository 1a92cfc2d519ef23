// Every paper fill shows a toast: on a desk filling once a second the stack is always full,
// so each fill shows one toast, retires the oldest and repaints the column they stand in.
// BM_ToastFillRound measures that round with the terminal's style sheet applied.
#include "ui/ToastManager.h"
#include "ui/UiPalette.h"

#include "BenchQtApp.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// What the toasts stand over on a desk: rows of figures like a ladder's.
class ToastBenchDesk : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x02, 0x02, 0x02));
        painter.setPen(QColor(0xd0, 0xd0, 0xd0));
        constexpr int kRowHeight = 18;
        for (int y = event->rect().top() / kRowHeight * kRowHeight; y <= event->rect().bottom(); y += kRowHeight)
            painter.drawText(QRect(0, y, width(), kRowHeight), Qt::AlignVCenter,
                             QStringLiteral("5012.25   143   5012.00   87   5011.75   212   5011.50   64"));
    }
};

void showFillToastAndPaint(QWidget* host, int i)
{
    veltrane::ToastManager::instance().showToast(veltrane::ToastManager::Fill, QStringLiteral("Paper fill"),
                                                 QStringLiteral("BUY %1 ES @ 5012.25").arg(1 + i % 3));
    // What the window's next frame would do: repaint what the toasts changed, then
    // delete what they dropped.
    QEvent frame(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(host, &frame);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Out of line, apart from the warm-up, so callgrind counts the measured rounds alone:
// --toggle-collect='*toastBenchFillRound*'
[[gnu::noinline]] void toastBenchFillRound(QWidget* host, int i)
{
    showFillToastAndPaint(host, i);
}

void BM_ToastFillRound(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qApp->setStyleSheet(veltrane::tableStyleSheet());
    auto host = std::make_unique<QWidget>();
    host->resize(1600, 900);
    auto* desk = new ToastBenchDesk(host.get());
    desk->setGeometry(host->rect());
    host->show();
    QCoreApplication::processEvents();
    if (!host->windowHandle() || !host->windowHandle()->isExposed()) {
        state.SkipWithError("the host window is not on screen");
        return;
    }
    veltrane::ToastManager& toasts = veltrane::ToastManager::instance();
    toasts.setHostWidget(host.get());
    int i = 0;
    for (int warm = 0; warm < veltrane::ToastManager::kMaxToasts * 2; ++warm)
        showFillToastAndPaint(host.get(), i++);
    for (auto _ : state)
        toastBenchFillRound(host.get(), i++);
    toasts.setHostWidget(nullptr);
    host.reset();
    qApp->setStyleSheet(QString());
}
BENCHMARK(BM_ToastFillRound);

} // namespace
