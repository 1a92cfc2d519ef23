// The options chain as the shell drives it: the symbol, the selected expiry and the
// expiry the user last picked per symbol, the table, the last chain response and the
// header line; a button asks the shell for the broker connections. Fetching and
// laying out the chain come with the options panels; until then a fetch or a rebuild
// is only counted.
#pragma once

#include "panels/gamma/OptionsChainModel.h"

#include <QByteArray>
#include <QHash>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class EngineHandle;

class OptionsChainWindow : public QWidget {
    Q_OBJECT
public:
    explicit OptionsChainWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine), model_(this)
    {
        auto* layout = new QVBoxLayout(this);
        header_ = new QLabel(this);
        layout->addWidget(header_);
        updateHeader();
    }

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol; }

    QString selectedExpiry() const { return selectedExpiry_; }
    void selectExpiry(const QString& expiry) { selectedExpiry_ = expiry; }

    // The user's pick for a symbol, remembered under the upper-cased symbol.
    void pickExpiry(const QString& expiry)
    {
        selectedExpiry_ = expiry;
        rememberedExpiries_.insert(symbol_.toUpper(), expiry);
    }
    QString rememberedExpiry(const QString& symbol) const { return rememberedExpiries_.value(symbol.toUpper()); }

    OptionsChainModel* model() { return &model_; }

    QByteArray lastResponse;

    // Forgets everything that belonged to the previous symbol: expiry, rows, response, texts.
    void clearSymbolState()
    {
        selectedExpiry_.clear();
        model_.setRows({});
        lastResponse.clear();
        header_->clear();
    }

    void rebuildWorkspace() { ++rebuildCount_; }
    void fetchChain() { ++fetchCount_; }
    void updateHeader()
    {
        header_->setText(selectedExpiry_.isEmpty() ? symbol_ : symbol_ + QStringLiteral(" · ") + selectedExpiry_);
    }
    QString headerText() const { return header_->text(); }

    int rebuildCount() const { return rebuildCount_; }
    int fetchCount() const { return fetchCount_; }

signals:
    void openBrokerConnectionsRequested();

private:
    EngineHandle* engine_ = nullptr;
    QString symbol_ = QStringLiteral("SPY");
    QString selectedExpiry_;
    QHash<QString, QString> rememberedExpiries_;
    OptionsChainModel model_;
    QLabel* header_ = nullptr;
    int rebuildCount_ = 0;
    int fetchCount_ = 0;
};

} // namespace veltrane
