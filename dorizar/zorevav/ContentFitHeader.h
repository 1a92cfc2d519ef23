// A horizontal header whose columns fit their contents without measuring every cell on
// every change: the cells changed since the last pass of the event loop are measured
// once, and one that no longer fits its column fits the columns then (as a
// ResizeToContents header does a pass later); cells that fit leave the fit to a coalesced
// timer, which is when a column may shrink again. A cell's width is measured once per
// column and text until the next fit or a change of font or style. GUI thread only.
#pragma once

#include <QHash>
#include <QMetaObject>
#include <QHeaderView>
#include <QPair>
#include <QSet>
#include <QString>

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
    // Measures the cells changed so far, as the next pass of the event loop does.
    void measureChangedCells();
    uint64_t fitCount() const { return fitCount_; }

    void setModel(QAbstractItemModel* model) override;

protected:
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void rowsAdded(const QModelIndex& parent, int first, int last);
    bool changedCellsFit();
    int cellWidth(const QModelIndex& cell);

    QTableView* view_ = nullptr;
    QTimer* fitTimer_ = nullptr;
    QTimer* measureTimer_ = nullptr;
    QSet<quint64> changedCells_;  // row << 32 | column
    QHash<QPair<int, QString>, int> widthByText_;  // column and text
    uint64_t fitCount_ = 0;
    QMetaObject::Connection rowsInserted_;
};

} // namespace veltrane
