// The recon tape as the shell reaches it: the prints it is fed, newest last.
#pragma once

#include "marketdata/SymbolBus.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstddef>
#include <vector>

namespace veltrane {

class EngineHandle;

class ReconTapeWindow : public QWidget {
    Q_OBJECT
public:
    struct Print {
        QString symbol;
        double price = 0.0;
        double size = 0.0;
        bool isBuy = false;
    };

    // Prints kept for inspection; the older half goes when the list is full.
    static constexpr std::size_t kKeptPrints = 4096;

    explicit ReconTapeWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine), symbolBus_(symbolBus)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("TAPE"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    const std::vector<Print>& prints() const { return prints_; }

    void ingestTrade(const QString& symbol, double price, double size, bool isBuy)
    {
        if (prints_.size() == kKeptPrints)
            prints_.erase(prints_.begin(), prints_.begin() + kKeptPrints / 2);
        prints_.push_back(Print{symbol, price, size, isBuy});
    }

private:
    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    std::vector<Print> prints_;
};

} // namespace veltrane
