// A horizontal header whose columns fit their contents without measuring every cell on
// every change: a changed cell that no longer fits its column fits the columns at once
// (as a ResizeToContents header does), one that fits leaves the fit to a coalesced timer,
// which is when a column may shrink again. GUI thread only.
#pragma once

#include <QHeaderView>

#include <cstdint>

class QTableView;
class QTimer;

namespace veltrane {

class ContentFitHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kCoalescedFitMs = 1000;

    // Puts itself in as the view's horizontal header, every section ResizeToContents.
    explicit ContentFitHeader(QTableView* view);

    // Fits every column now, as the coalesced timer does.
    void fitColumns();
    bool isFitPending() const;
    uint64_t fitCount() const { return fitCount_; }

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    bool changedCellsFit(const QModelIndex& topLeft, const QModelIndex& bottomRight) const;

    QTableView* view_ = nullptr;
    QTimer* fitTimer_ = nullptr;
    uint64_t fitCount_ = 0;
};

} // namespace veltrane
