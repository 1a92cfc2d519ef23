// The trader's card for one day: the morning plan, the review at the bell, the day's
// rating, tags and "traded my plan", under the date and a summary of the day's closed
// trades. Everything it edits lives in the day's day_notes row; the free-text note column
// belongs to the window's DAY NOTE editor and is kept on every save.
#pragma once

#include "journal/JournalRecords.h"

#include <QDate>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace veltrane {

class StarRater;
class TagChipWall;

class DayRitualCard : public QWidget {
    Q_OBJECT
public:
    explicit DayRitualCard(QWidget* parent = nullptr);
    // Typing still waiting for its timer is saved, never dropped.
    ~DayRitualCard() override;

    void setDate(const QDate& day);
    void refreshSummary();
    // dayChanged false keeps what a focused line edit shows (the trader may be typing).
    void loadDay(bool dayChanged = true);
    void saveDay();
    // The page read for the day in the fields; a focused field keeps its typing unless the day changed.
    void showDay(const DayNote& day, bool dayChanged);
    void setFieldsEnabled(bool enabled);
    // Focuses the field now, or once the day's page has landed while it waits for it.
    void focusOnceLoaded(QWidget* field);

    QDate date;
    bool loading = false;
    QPointer<QWidget> pendingFocus;
    TradeFilter scopeFilter;
    QLabel* titleLabel = nullptr;
    QLabel* summaryLabel = nullptr;
    StarRater* dayRater = nullptr;
    QCheckBox* tradedPlanCheck = nullptr;
    TagChipWall* dayTagWall = nullptr;
    QLineEdit* planBiasEdit = nullptr;
    QLineEdit* planLevelsEdit = nullptr;
    QLineEdit* planRiskEdit = nullptr;
    QLineEdit* planSetupsEdit = nullptr;
    QLineEdit* reviewMistakeEdit = nullptr;
    QLineEdit* reviewStrengthEdit = nullptr;
    QLineEdit* reviewLessonEdit = nullptr;
    QTimer saveTimer;

signals:
    void edited();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* sectionLabel(const QString& text);
    QLineEdit* addLineEdit(const QString& placeholder);

    QVBoxLayout* box = nullptr;
};

} // namespace veltrane
