// What the automated duza may do: instrument, size, daily limits, costs and the sessions
// with their legs. All times are US Eastern minutes after midnight; distances are points.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace veltrane {

struct AutoDuzaLeg {
    QString id;
    QStringList levels;
    QString regime;  // "any", "positive" or "negative"
    double offsetPts = 1.0;
    double targetPts = 4.0;
    double stopPts = 12.0;
    double stopFracOfRange = 0.0;
    int maxTouches = 2;
    double retouchPts = 6.0;
    int fromMinute = 570;
    bool insideRange = false;

    QJsonObject toJson() const;
    // Clears *ok on any refused value; *valid says whether the leg may be used.
    static AutoDuzaLeg fromJson(const QJsonObject& object, bool* ok, bool* valid);
};

struct AutoDuzaSession {
    QString id;
    int from = 570;
    int to = 955;  // above 1440: ends at to - 1440 the next morning
    int armUntil = 955;
    QList<AutoDuzaLeg> legs;
};

QList<AutoDuzaSession> researchedDuzaSessions();

struct AutoDuzaRules {
    QString symbol = QStringLiteral("ES");
    int qty = 1;
    double tick = 0.25;
    double pointValue = 50.0;
    double dailyStopPts = -30.0;
    int maxTradesPerDay = 8;
    double armDistancePts = 1.0;
    double costPts = 0.0;
    QList<AutoDuzaSession> sessions = researchedDuzaSessions();

    static AutoDuzaRules researchedDefaults() { return {}; }
    QJsonObject toJson() const;
    // Starts from the researched defaults; *ok is cleared when anything was refused.
    static AutoDuzaRules fromJson(const QJsonObject& object, bool* ok = nullptr);

    int sessionIndex(const QString& id) const;
    QString describe() const;
    QString costText() const;
};

// The session at the index, or a default session (empty id, 570..955, no legs).
AutoDuzaSession duzaSessionAt(const QList<AutoDuzaSession>& sessions, int index);
// The index of the first session whose window holds the Eastern minute, or -1.
int activeSession(const AutoDuzaRules& rules, int minute);
// The session's own minute: past midnight in a session that crosses it, minute + 1440.
int sessMinute(const AutoDuzaSession& session, int minute);

QString duzaClockText(int minutes);
// "HH:mm" (":ss" with seconds) of the US Eastern wall clock at a moment, ms since the epoch.
QString duzaClockText(qint64 ms, bool withSeconds);
QString duzaNumberText(double value);
// "+2.75", "+0.00", "-1.50".
QString duzaPointsText(double value);
// "$1175", "-$62": whole units, no grouping.
QString duzaDollarsText(double value);

// The names the record window gives these helpers.
inline QString autoDuzaMoney(double value)
{
    return duzaPointsText(value);
}
inline QString autoDuzaPoints(double value)
{
    return duzaDollarsText(value);
}
inline AutoDuzaSession autoDuzaDefaultSession(const QList<AutoDuzaSession>& sessions, int index)
{
    return duzaSessionAt(sessions, index);
}
QString levelGroupPhrase(const QString& key, bool eveningSession);

} // namespace veltrane
