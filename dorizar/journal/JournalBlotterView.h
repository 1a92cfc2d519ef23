// The blotter's table: an empty table carries a notice, also when the filter matches nothing.
#pragma once

#include <QList>
#include <QTableView>

namespace veltrane {

inline constexpr const char* kBlotterEmptyNotice = "NO TRADES YET — fills build the journal automatically as you trade";

class JournalBlotterView : public QTableView {
public:
    explicit JournalBlotterView(QWidget* parent = nullptr);

    // The columns whose cells are never cut: each grows to the widest of its first `rows`
    // cells, with the room the style gives a cell's text around it, whenever the model's
    // rows arrive or change or the view's font or style does. A wider column chosen by hand
    // stays. Call once the model is set.
    void fitColumnsToCells(const QList<int>& columns, int rows);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitCells();

    QList<int> fittedColumns_;
    int fittedRows_ = 0;
    bool fitting_ = false;
};

} // namespace veltrane
