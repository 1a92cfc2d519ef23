// How the risk factors of a company's latest 10-K differ from the year before: the fiscal
// years compared, the counts of new, dropped, reworded and unchanged paragraphs, a churn
// warning and the opening text of every added and dropped paragraph.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QList>

namespace veltrane {

struct DiffParagraph {
    // 0 added in the current filing, 1 removed from the prior one.
    int change = 0;
    QString lede;
};

class FilingDiffWindow : public CompanyPanelFrame {
    Q_OBJECT
public:
    explicit FilingDiffWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~FilingDiffWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;
    // What the body says while no diff is loaded.
    QString bodyNotice() const;

    QString sectionReason;
    QString priorLabel;
    QString currentLabel;
    int added = 0;
    int removed = 0;
    int rewritten = 0;
    int edited = 0;
    int unchanged = 0;
    int churnPct = 0;
    bool suspectHighChurn = false;
    QList<DiffParagraph> paragraphs;

public slots:
    void setSymbol(const QString& symbol);

protected:
    bool takeAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;

private:
    void paintDiff(QPainter& painter, const QRect& rect, const QFont& base);

    // The word of the last answer's data state.
    QString answerWord;
};

} // namespace veltrane
