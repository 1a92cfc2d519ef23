// The automated duza: trades a plan on the paper route by itself and says what it
// does. Until its logic is built it keeps the prints and the session range it was fed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace veltrane {

// One trade the duza closed.
struct AutoDuzaTrade {
    QString symbol;
    double pnl = 0.0;
};

class AutoDuza : public QObject {
    Q_OBJECT
public:
    explicit AutoDuza(QObject* parent = nullptr) : QObject(parent) {}

    // Print intake: each live print's symbol and price.
    void onPrint(const QString& symbol, double price)
    {
        ++prints_;
        lastSymbol_ = symbol;
        lastPrice_ = price;
    }
    int printsSeen() const { return prints_; }
    QString lastPrintSymbol() const { return lastSymbol_; }
    double lastPrintPrice() const { return lastPrice_; }

    // The day's session range as the backend answered it.
    void takeSessionRange(const QByteArray& body) { sessionRange_ = body; }
    QByteArray sessionRange() const { return sessionRange_; }

signals:
    void speak(const QString& line);
    void logLine(const QString& line);
    void tradeClosed(const veltrane::AutoDuzaTrade& trade);

private:
    int prints_ = 0;
    QString lastSymbol_;
    double lastPrice_ = 0.0;
    QByteArray sessionRange_;
};

} // namespace veltrane
