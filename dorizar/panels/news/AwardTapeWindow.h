// One tape of the largest awards of public spending, polled hourly whether shown or not: a
// headline figure with its label, a subtitle and the largest recent awards. One class serves
// every award panel of the catalogue, each with its own path and title.
#pragma once

#include "panels/news/DenseTapePanel.h"

#include <QString>

#include <vector>

namespace veltrane {

struct AwardRow {
    QString recipient;
    QString agency;
    QString amountText;
};

class AwardTapeWindow : public DenseTapePanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 3600000;
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMinimumHeight = 290;

    AwardTapeWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle, QWidget* parent = nullptr);

    const QString& endpoint() const { return path(); }
    const QString& bigTitle() const { return title(); }
    const std::vector<AwardRow>& rows() const { return rows_; }
    const QString& heroText() const { return heroText_; }
    const QString& heroLabel() const { return heroLabel_; }
    const QString& subtitle() const { return subtitle_; }
    const QString& footerCaption() const { return footer_; }

protected:
    bool readAnswer(const QJsonObject& answer) override;
    QString waitingText() const override;
    TapeHeadline headline() const override;
    int rowCount() const override { return int(rows_.size()); }
    void paintRow(QPainter& painter, int index, int top, int contentWidth) const override;
    TapeFooter footer() const override;

private:
    std::vector<AwardRow> rows_;
    QString heroText_;
    QString heroLabel_;
    QString subtitle_;
    QString footer_;
};

// The feed's count line, "%1 awards · largest %2", refilled in the language shown.
QString awardSubtitle(const QString& sent);

} // namespace veltrane
