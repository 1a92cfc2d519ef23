// The terminal's active symbol, shared by every panel that follows it. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

class SymbolBus : public QObject {
    Q_OBJECT

public:
    explicit SymbolBus(QObject* parent = nullptr);

    // Canonical form (see canonicalSymbol); empty until the first symbol is set.
    const QString& symbol() const { return symbol_; }

public slots:
    // Canonicalises first; an empty or unchanged result changes nothing.
    void setSymbol(const QString& symbol);
    void clear();

signals:
    void symbolChanged(const QString& symbol);

private:
    QString symbol_;
};

} // namespace veltrane
