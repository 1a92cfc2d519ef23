// Numeric cells of the trading tables in the colour of their sign, with the fading
// fill of a recent price change. Shared by the positions and watchlist tables.
#pragma once

#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>

namespace veltrane {

class ColoredPnlDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The raw number of a cell, and the signed start time of its flash (positive up).
    static constexpr int kDefaultValueRole = Qt::UserRole + 1;
    static constexpr int kDefaultFlashRole = Qt::UserRole + 2;
    static constexpr int64_t kFlashMs = 300;
    static constexpr int kFlashAlpha = 96;

    using Clock = std::function<int64_t()>;

    explicit ColoredPnlDelegate(QObject* parent = nullptr);

    int valueRole() const { return valueRole_; }
    void setValueRole(int role) { valueRole_ = role; }
    int flashRole() const { return flashRole_; }
    void setFlashRole(int role) { flashRole_ = role; }
    bool colorBySign() const { return colorBySign_; }
    void setColorBySign(bool on) { colorBySign_ = on; }

    // Wall-clock milliseconds by default; tests pin it.
    void setClock(Clock nowMs);

    // The fill alpha of a flash stamped `stamp` (signed) at `nowMs`; 0 when none shows.
    static int flashAlpha(int64_t stamp, int64_t nowMs);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor textColor(const QModelIndex& index) const;

    int valueRole_ = kDefaultValueRole;
    int flashRole_ = kDefaultFlashRole;
    bool colorBySign_ = true;
    Clock nowMs_;
};

} // namespace veltrane
