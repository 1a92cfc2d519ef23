// The account summary as the shell reaches it: a form of ten labelled fields and the
// refresh from the snapshot store's account body. Filling the fields from that body
// comes with the account panel; until then a refresh keeps the body it read.
#pragma once

#include "marketdata/SnapshotStore.h"
#include "ui/PendingPanel.h"

#include <QByteArray>
#include <QFormLayout>
#include <QLabel>
#include <QList>
#include <QStringList>

namespace veltrane {

class EngineHandle;

class AccountWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit AccountWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Account"), parent), engine_(engine)
    {
    }

    // The field captions in form order.
    static QStringList fieldCaptions()
    {
        return {QStringLiteral("Account ID"),   QStringLiteral("Account"),         QStringLiteral("Account Type"),
                QStringLiteral("Equity"),       QStringLiteral("Buying Power"),    QStringLiteral("Cash Balance"),
                QStringLiteral("Day P&L ($)"),  QStringLiteral("Day P&L (%)"),     QStringLiteral("Open Positions"),
                QStringLiteral("Open Orders")};
    }

    EngineHandle* engine() const { return engine_; }

    // Builds the form once; a second call changes nothing.
    void buildForm()
    {
        if (!valueLabels_.isEmpty())
            return;
        auto* form = new QFormLayout(this);
        for (const QString& caption : fieldCaptions()) {
            auto* value = new QLabel(QStringLiteral("—"), this);
            form->addRow(caption, value);
            valueLabels_.append(value);
        }
    }
    const QList<QLabel*>& valueLabels() const { return valueLabels_; }

    int refreshCount() const { return refreshCount_; }
    const QByteArray& lastAccountJson() const { return lastAccountJson_; }

public slots:
    void onAccountIngested()
    {
        ++refreshCount_;
        lastAccountJson_ = SnapshotStore::instance().accountJson();
    }

private:
    EngineHandle* engine_ = nullptr;
    QList<QLabel*> valueLabels_;
    int refreshCount_ = 0;
    QByteArray lastAccountJson_;
};

} // namespace veltrane
