// The position calculator as the shell reaches it: the contract count it sends to the ticket.
#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class PositionCalcWindow : public QWidget {
    Q_OBJECT
public:
    explicit PositionCalcWindow(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("POSITION CALC"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

signals:
    void sendToOrderEntry(int contracts, double entry, double stop);
};

} // namespace veltrane
