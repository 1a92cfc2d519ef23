// The narration model: it watches the tape and the books of the active market and
// calls out what it sees. Until the narration is built it counts what it was fed.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"
#include "voice/VoiceAssistant.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>

#include <memory>

namespace veltrane {

// The narration switches: the Tools menu writes them, the narration reads them on reload.
inline constexpr char kNarrationSonarModeKey[] = "squawk/sonar_mode";
inline constexpr char kNarrationTapeCalloutsKey[] = "squawk/shipwatch_tape_enabled";
inline constexpr char kNarrationFlowCalloutsKey[] = "squawk/shipwatch_flow_enabled";
inline constexpr int kNarrationSonarModeCount = 3;

class ShipWatch : public QObject {
    Q_OBJECT
public:
    explicit ShipWatch(QObject* parent = nullptr) : QObject(parent) { reloadSettings(); }

    // Re-reads the narration switches. A sonar mode outside 0..2 reads as off.
    void reloadSettings()
    {
        const QSettings settings;
        const int mode = settings.value(QLatin1String(kNarrationSonarModeKey), 0).toInt();
        sonarMode_ = mode >= 0 && mode < kNarrationSonarModeCount ? mode : 0;
        tapeCallouts_ = settings.value(QLatin1String(kNarrationTapeCalloutsKey), true).toBool();
        flowCallouts_ = settings.value(QLatin1String(kNarrationFlowCalloutsKey), false).toBool();
    }
    int sonarMode() const { return sonarMode_; }
    bool tapeCalloutsEnabled() const { return tapeCallouts_; }
    bool flowCalloutsEnabled() const { return flowCallouts_; }

    int batchesSeen() const { return batches_; }
    int printsSeen() const { return prints_; }
    int booksSeen() const { return books_; }
    // The symbol whose named levels the narration holds; empty before the first hand-over.
    QString levelsSymbol() const { return levelsSymbol_; }
    int levelHandOvers() const { return levelHandOvers_; }

    // The assistant whose language model the statements lane asks; not owned.
    void setAssistant(VoiceAssistant* assistant) { assistant_ = assistant; }
    VoiceAssistant* assistant() const { return assistant_; }
    int enrichmentsSeen() const { return enrichments_; }

    void setLevelsSymbol(const QString& symbol)
    {
        levelsSymbol_ = symbol;
        ++levelHandOvers_;
    }

public slots:
    // A batch of the trade bus: each print goes to onTradeEx.
    void onTrades(const QList<veltrane::TradeTick>& batch)
    {
        ++batches_;
        for (const TradeTick& print : batch)
            onTradeEx(print.symbol, print.price, print.size, print.isBuy, print.timeUs);
    }
    void onTradeEx(const QString& /*symbol*/, double /*price*/, double /*size*/, bool /*isBuy*/, qint64 /*timeUs*/)
    {
        ++prints_;
    }
    void onDepthBook(const QString& /*symbol*/, std::shared_ptr<const veltrane::DepthBook> /*book*/) { ++books_; }
    // A background answer of the assistant to one of the narration's own requests.
    void onEnrichmentReady(int /*requestId*/, const QString& /*text*/) { ++enrichments_; }

private:
    int sonarMode_ = 0;
    bool tapeCallouts_ = true;
    bool flowCallouts_ = false;
    int batches_ = 0;
    int prints_ = 0;
    int books_ = 0;
    QString levelsSymbol_;
    int levelHandOvers_ = 0;
    QPointer<VoiceAssistant> assistant_;
    int enrichments_ = 0;
};

} // namespace veltrane
