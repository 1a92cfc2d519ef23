#pragma once

// The guided tour's step card: the FIRST VOYAGE header with the step count, the stop's
// title, an optional SYMBOL row, the wrapped body and a row of buttons. The tour fills,
// places, shows and deletes it.

#include "settings/onboarding/TourStop.h"

#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace veltrane {

// Greedy wrap at 316 px: at spaces, between the characters of Chinese and Japanese, and
// inside a word only when the word alone is wider.
QStringList wrapToWidth(const QString& text, const QFontMetrics& metrics);

class VoyageCard : public QWidget {
public:
    static constexpr int kWidth = 340;

    VoyageCard(QWidget* parent, std::function<void()> onAction, std::function<void()> onAdvance,
               std::function<void()> onSkip);

    void setStep(const TourStop& stop, int stepNumber, int stepCount, const QString& symbol, bool actionAllowed,
                 bool last);
    void setSymbol(const QString& symbol);
    void layoutButtons();

    const QString& title() const { return title_; }
    const QString& stepText() const { return stepText_; }
    const QString& symbol() const { return symbol_; }
    const QStringList& bodyLines() const { return bodyLines_; }
    bool showsSymbolRow() const { return showSymbolRow_; }
    QPushButton* actionButton() const { return action_; }
    QPushButton* advanceButton() const { return advance_; }
    QToolButton* skipButton() const { return skip_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* action_ = nullptr;
    QPushButton* advance_ = nullptr;
    QToolButton* skip_ = nullptr;
    QString title_;
    QString stepText_;
    QString symbol_;
    QStringList bodyLines_;
    bool showSymbolRow_ = false;
};

} // namespace veltrane
