// The entity master of one listed company: identity, identifiers, legal entity and the
// names it filed under before, for the symbol its dock's link group hands it.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QStringList>

namespace veltrane {

class SecurityMasterWindow : public CompanyPanelFrame {
    Q_OBJECT
public:
    explicit SecurityMasterWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~SecurityMasterWindow() override;

    void setSymbol(const QString& text);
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

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void recordFailure(const QString& reason) override;

private:
    void applyAnswer(const QJsonObject& answer);
    void paintCard(QPainter& painter, const QRect& rect, int top);
};

} // namespace veltrane
