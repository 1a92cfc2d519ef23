// The Time & Sales window as the shell feeds it: its symbol, the table model, the
// live-print counter, the prints-per-second figure over a three-second window and
// the "AWAITING TAPE DATA" overlay shown until the first row arrives.
#pragma once

#include "profiles/TimeSalesModel.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <deque>

namespace veltrane {

class TimeSalesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int64_t kRateWindowMs = 3000;

    explicit TimeSalesWindow(QWidget* parent = nullptr) : QWidget(parent), model_(this)
    {
        auto* layout = new QVBoxLayout(this);
        overlay_ = new QLabel(QStringLiteral("AWAITING TAPE DATA"), this);
        overlay_->setAlignment(Qt::AlignCenter);
        layout->addWidget(overlay_);
    }

    QString symbol() const { return symbol_; }
    // The tape shows one symbol, upper-cased; reloading its stored prints comes with the tape panel.
    void setSymbol(const QString& symbol) { symbol_ = symbol.toUpper(); }

    TimeSalesModel* model() { return &model_; }
    QLabel* emptyOverlay() const { return overlay_; }

    int64_t printCount() const { return printCount_; }
    void countPrint() { ++printCount_; }

    double printsPerSecond() const { return printsPerSecond_; }

    void notePrintTime(int64_t ms)
    {
        printTimes_.push_back(ms);
        dropTimesBefore(ms - kRateWindowMs);
    }

    void updatePrintRate(int64_t ms)
    {
        dropTimesBefore(ms - kRateWindowMs);
        printsPerSecond_ = double(printTimes_.size()) / (double(kRateWindowMs) / 1000.0);
    }

    // -- large-print filter --
    double minSize() const { return minSize_; }
    // A size of 0 or less shows every print; an unchanged size does nothing.
    void setMinSize(double size)
    {
        const double bounded = size > 0 ? size : 0.0;
        if (bounded == minSize_)
            return;
        minSize_ = bounded;
        refreshHeader();
    }
    // The header line comes with the tape panel; refreshes are counted.
    void refreshHeader() { ++headerRefreshes; }
    int headerRefreshes = 0;
    // (end of large-print filter)

private:
    void dropTimesBefore(int64_t cutoffMs)
    {
        while (!printTimes_.empty() && printTimes_.front() < cutoffMs)
            printTimes_.pop_front();
    }

    QString symbol_ = QStringLiteral("ES");
    TimeSalesModel model_;
    QLabel* overlay_ = nullptr;
    int64_t printCount_ = 0;
    std::deque<int64_t> printTimes_;
    double printsPerSecond_ = 0.0;
    double minSize_ = 0.0;
};

} // namespace veltrane
