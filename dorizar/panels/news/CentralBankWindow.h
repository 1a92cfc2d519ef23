// Recent central-bank policy speeches, polled every 30 minutes whether shown or not; a
// press on a row opens the speech in the web browser.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

struct CentralBankSpeech {
    QString speaker;
    QString topic;
    QString date;
    QString link;
};

class CentralBankWindow : public FeedListOf<CentralBankSpeech> {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 1800000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 260;

    explicit CentralBankWindow(EngineHandle* engine, QWidget* parent = nullptr);

    std::int64_t lastSuccessMs() const { return frame_.lastOkMs; }
    const QString& lastError() const { return frame_.errorText; }

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
