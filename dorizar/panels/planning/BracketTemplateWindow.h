// The bracket-template panel as the shell reaches it: the template the user applies.
#pragma once

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class BracketTemplateWindow : public QWidget {
    Q_OBJECT
public:
    explicit BracketTemplateWindow(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("BRACKETS"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

signals:
    // Offset in percent of the entry; take-profit and stop-loss as multiples of the risk.
    void templateApplied(const QString& name, int qty, double entryOffsetPct, double tpR, double slR);
};

} // namespace veltrane
