// The options-expiration calendar: the coming expirations (quad witching, monthly, VIX and
// others) as one dated row each, with the days left worked out at paint in New York time.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

class EngineHandle;

struct OpexEvent {
    QString date;  // "yyyy-MM-dd" as received
    QString label;
    QString kind;  // "quad", "monthly", "vix" or another word
    int days = 0;  // as the answer gave it
};

inline constexpr const char* kOpexPath = "/api/panels/opex";

// "Fri Mar 20" for "2026-03-20"; the text unchanged when it is no such date.
QString opexDateLabel(const QString& date);
// The event's name in the language shown: the kinds the calendar knows are named from
// their own template and the expiry's month, any other kind keeps the answer's label.
QString opexEventLabel(const OpexEvent& event);
// Calendar days from New York's date at nowMs to the event's date; the answer's own count
// when the date does not parse.
int opexDaysLeft(const OpexEvent& event, qint64 nowMs);

class OpexWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 21600000;
    static constexpr int kTimeoutMs = 9000;

    explicit OpexWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<OpexEvent>& events() const { return events_; }
    const QString& status() const { return frame_.status; }
    const QString& error() const { return frame_.errorText; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;

    std::vector<OpexEvent> events_;
};

} // namespace veltrane
