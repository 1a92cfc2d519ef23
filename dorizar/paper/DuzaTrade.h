// One round trip of the automated duza, from its entry fill to its exit fill, with the
// sentence that says what was done and why.
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <utility>

namespace veltrane {

struct AutoDuzaSession;

struct DuzaTrade {
    int64_t seq = 0;
    QString date;  // trade date "yyyy-MM-dd"
    QString session;
    QString leg;
    QString levelKey;
    QString label;
    double levelPx = 0.0;
    bool isLong = true;  // "long" is a keyword
    int qty = 1;
    double entryPx = 0.0;
    int64_t entryAt = 0;  // ms since the epoch
    double exitPx = 0.0;
    int64_t exitAt = 0;   // 0 while the trade is open
    double pts = 0.0;     // after costs
    double usd = 0.0;
    double stopPx = 0.0;
    double slipPts = 0.0;
    QString result;  // "target", "stop", "flat", "restart"; empty while open
    QString note;

    bool isOpen() const { return exitAt == 0; }
    QJsonObject toJson() const;
};

DuzaTrade duzaTradeFromJson(const QJsonObject& object);

// The trade date of an Eastern minute: the evening part of a session that runs past
// midnight belongs to the next calendar day. Returns the date and its weekday (0 Sunday).
std::pair<QString, int> duzaDateKey(const AutoDuzaSession& session, int minute, const QString& date, int weekday);

QString pointsPhrase(double points);
QString duzaTradeSentence(const DuzaTrade& trade, const QString& regime);
// "09:41  long 1 @ 4901.00 → 4907.00 · target · +6.00 pts ($300)", or "… · <label> · open".
QString duzaTradeLine(const DuzaTrade& trade);

// Registers "veltrane::DuzaTrade" so that it can travel as a queued signal argument.
void registerDuzaTradeMetaType();

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::DuzaTrade)
