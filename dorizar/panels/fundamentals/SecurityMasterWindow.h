// The entity master of one listed company: identity, identifiers, legal entity and the
// names it filed under before, for the symbol its dock's link group hands it.
#pragma once

#include "panels/fundamentals/CompanyCardPanel.h"

#include <QStringList>

namespace veltrane {

class SecurityMasterWindow : public CompanyCardPanel {
    Q_OBJECT
public:
    explicit SecurityMasterWindow(EngineHandle* engine, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;

    QString name;
    QString cik;
    QString figi;
    QString lei;
    QString sicCode;
    QString sector;
    QString securityType;
    QString exchange;
    QString jurisdiction;
    QString incorporated;
    QString hq;
    QStringList formerNames;
    QString lastError;

protected:
    bool takeAnswer(const QJsonObject& answer) override;
    void afterFailure(const QString& reason) override;

private:
    void paintCard(QPainter& painter, const QRect& rect, int top);
};

} // namespace veltrane
