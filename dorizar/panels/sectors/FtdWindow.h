// The period's largest settlement fails: fail quantity with a bar against the largest pile,
// their dollar value, how long they persisted (five days or more marked) and the fail-pile
// profile down the list. A clicked row hands its symbol to the dock's link group.
#pragma once

#include "panels/sectors/SymbolFlashTable.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

struct FtdRow : SymbolFlashRow {
    QString name;
    double fails = 0.0;
    double dollarFails = 0.0;
    int days = 0;
    QString lastDate;
};

class FtdWindow : public SymbolFlashTableOf<FtdRow> {
    Q_OBJECT
public:
    // "202403 a" -> "Mar '24 H1"; anything else unchanged.
    static QString formatPeriod(const QString& period);

    explicit FtdWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    // The answer's as-of time beside its period, 0 when it gave none.
    std::int64_t asOfMs() const { return asOfMs_; }
    const QString& period() const { return answerDate(); }

private:
    void takeAnswerFields(const QJsonObject& root) override;
    void paintRowCells(QPainter& painter, const FtdRow& row, int y, const SymbolFlashPaint& paint) override;
    void paintFooter(QPainter& painter, const SymbolFlashPaint& paint) override;

    std::int64_t asOfMs_ = 0;
};

} // namespace veltrane
