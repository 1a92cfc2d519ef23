// Report cards from the journal window: the period list and its titles, the key naming a
// playbook-setup scope, the export dialog, the PNG export and today's card on the clipboard.
#pragma once

#include "journal/ReportCard.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace veltrane {

class TradeStore;

inline constexpr char kReportCardShowDollarsKey[] = "reportcard/showDollars";

// Period codes, as the dialog's period list carries them.
enum ReportCardPeriodCode : int {
    ReportCardCurrentRange = 0,
    ReportCardThisWeek = 1,
    ReportCardThisMonth = 2,
    ReportCardThisQuarter = 3,
    ReportCardYearToDate = 4,
    ReportCardToday = 5,
};

struct ReportCardPeriod {
    QString title;
    QDateTime from;
    QDateTime to; // invalid (no end) for every period but the current range
};

// `today` is the local date; any unknown code is the current range of the window's filter,
// titled by the window's period index.
ReportCardPeriod reportCardPeriod(int code, const TradeFilter& current, int periodIndex,
                                  const QDate& today = QDate::currentDate());

QString playbookScopeKey(int64_t snapshotId, int nodeId);
// True when the key names a setup; the out values change only then.
bool parsePlaybookScopeKey(const QString& key, int64_t& snapshotId, int& nodeId);

// Period, scope and the money choice of one report card.
class ReportCardExportDialog : public QDialog {
    Q_OBJECT
public:
    // The scope list holds the setups and tags of the current filter over all time.
    ReportCardExportDialog(const TradeFilter& current, const TradeStore* store, QWidget* parent = nullptr);

    // Keeps the money choice for the next card.
    void rememberMoneyChoice() const;
    // The card the choices ask for; stores nothing.
    ReportCardRequest request(const TradeFilter& current, int periodIndex, const QDate& today) const;

    QComboBox* periodCombo = nullptr;
    QComboBox* scopeCombo = nullptr;
    QCheckBox* dollarsCheck = nullptr;
    QPushButton* exportButton = nullptr;

private:
    const TradeStore* store_ = nullptr;
};

// The card as a PNG at a path the user picks; on the clipboard too unless headless.
void exportReportCardImage(QWidget* parent, const ReportCardRequest& request, const TradeStore* store = nullptr);

// Today's card of the current filter on the clipboard, or a message when today has no
// closed trade. Headless runs copy and announce nothing.
void copyDayCardToClipboard(QWidget* parent, const TradeFilter& current, const QDate& today,
                            const TradeStore* store = nullptr);

} // namespace veltrane
