// The orders panel as the shell reaches it: its table model and the cancel and
// modify requests of its rows.
#pragma once

#include "zorevav/OrdersModel.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class OrdersWindow : public QWidget {
    Q_OBJECT
public:
    explicit OrdersWindow(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("NO ORDERS"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

    OrdersModel* model() { return &model_; }

signals:
    void cancelRequested(const QString& orderId);
    void modifyRequested(const QString& orderId);

private:
    OrdersModel model_;
};

} // namespace veltrane
