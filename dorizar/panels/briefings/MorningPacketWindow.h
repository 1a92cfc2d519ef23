#pragma once

// The morning packet panel as the shell reaches it: the inputs its slot makes it with and
// the once-a-weekday auto-open rule. The packet itself comes with the briefings panels.

#include "alerts/AlertsModel.h"
#include "ui/PendingPanel.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

namespace veltrane {

class PaperZorevavEngine;

class MorningPacketWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    // The alerts model is null while the Alerts panel was never opened.
    MorningPacketWindow(EngineHandle* engine, PaperZorevavEngine* paperEngine, AlertsModel* alerts,
                        QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Morning Packet"), engine, parent), alertsModel(alerts),
          paperEngine_(paperEngine)
    {
    }
    explicit MorningPacketWindow(QWidget* parent = nullptr) : MorningPacketWindow(nullptr, nullptr, nullptr, parent) {}

    PaperZorevavEngine* paperEngine() const { return paperEngine_; }

    static constexpr char kLastShownDateKey[] = "morningPacket/lastShownDate";

    // The trading day is New York's.
    static QDate newYorkToday()
    {
        return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/New_York")).date();
    }

    // Weekdays only, and once a day.
    static bool shouldShowOn(const QDate& newYorkDate)
    {
        if (!newYorkDate.isValid() || newYorkDate.dayOfWeek() > 5)
            return false;
        return QSettings().value(QLatin1String(kLastShownDateKey)).toString() != newYorkDate.toString(Qt::ISODate);
    }
    static bool shouldShowToday() { return shouldShowOn(newYorkToday()); }

    static void markShownToday()
    {
        QSettings().setValue(QLatin1String(kLastShownDateKey), newYorkToday().toString(Qt::ISODate));
    }

    // -- alerts dock and alert firing --
    // Handed over by the alerts panel: its rules and the followed symbols.
    QPointer<AlertsModel> alertsModel;
    QStringList followedSymbols;
    // Set when a section was rebuilt, ahead of the repaint.
    bool dirty = false;
    // The sections rebuilt so far, in order ("levels", "overnight", "alerts"); the
    // sections themselves come with the packet.
    QStringList rebuiltSections;
    void refreshLevels() { rebuiltSections.append(QStringLiteral("levels")); }
    void refreshOvernight() { rebuiltSections.append(QStringLiteral("overnight")); }
    void refreshAlerts() { rebuiltSections.append(QStringLiteral("alerts")); }
    // (end of alerts dock and alert firing)

private:
    PaperZorevavEngine* paperEngine_ = nullptr;
};

} // namespace veltrane
