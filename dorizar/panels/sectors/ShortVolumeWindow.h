// The daily consolidated short-sale volume file: each stock's short share of volume on a heat
// scale from the answer's lowest to its highest, with volumes and the exempt share. Rows
// whose short share moved flash; a clicked row hands its symbol to the dock's link group.
#pragma once

#include "panels/sectors/SymbolFlashTable.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

struct ShortVolumeRow : SymbolFlashRow {
    double shortPct = 0.0;
    double shortVolume = 0.0;
    double totalVolume = 0.0;
    double exemptPct = 0.0;
};

class ShortVolumeWindow : public SymbolFlashTableOf<ShortVolumeRow> {
    Q_OBJECT
public:
    // "yyyymmdd" as "yyyy-mm-dd", empty as "-", anything else unchanged.
    static QString formatFileDate(const QString& date);

    explicit ShortVolumeWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    const QString& fileDate() const { return answerDate(); }

private:
    void paintRowCells(QPainter& painter, const ShortVolumeRow& row, int y, const SymbolFlashPaint& paint) override;
    void paintFooter(QPainter& painter, const SymbolFlashPaint& paint) override;
};

} // namespace veltrane
