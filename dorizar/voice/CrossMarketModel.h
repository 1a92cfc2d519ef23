// Watches the partner markets of the focus symbol for moves that lead or confirm it.
// Until the model is built it keeps its focus and counts the prints it was fed.
#pragma once

#include "marketdata/TradeTick.h"

#include <QList>
#include <QObject>
#include <QString>

namespace veltrane {

class CrossMarketModel : public QObject {
    Q_OBJECT
public:
    explicit CrossMarketModel(QObject* parent = nullptr) : QObject(parent) {}

    // Chooses the partners of the focus symbol.
    void setFocus(const QString& symbol)
    {
        focus_ = symbol;
        ++focusChanges_;
    }
    QString focus() const { return focus_; }
    int focusChanges() const { return focusChanges_; }

    int batchesSeen() const { return batches_; }
    int printsSeen() const { return prints_; }

public slots:
    void onTrades(const QList<veltrane::TradeTick>& batch)
    {
        ++batches_;
        prints_ += int(batch.size());
    }

private:
    QString focus_;
    int focusChanges_ = 0;
    int batches_ = 0;
    int prints_ = 0;
};

} // namespace veltrane
