// The blotter's table: an empty table carries a notice, also when the filter matches nothing.
#pragma once

#include <QTableView>

namespace veltrane {

inline constexpr const char* kBlotterEmptyNotice = "NO TRADES YET — fills build the journal automatically as you trade";

class JournalBlotterView : public QTableView {
public:
    explicit JournalBlotterView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrane
