// The orders table as the shell's order routing reaches it. Until the table itself
// is built a row is its order id, symbol, quantity and status.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <utility>

namespace veltrane {

struct OrderRow {
    QString orderId;
    QString symbol;
    int qty = 0;
    int status = 0;  // an OrdersModel::Status
};

class OrdersModel {
public:
    enum Status : int {
        Working = 0,
        Partial = 1,
        Filled = 2,
        Cancelled = 3,
        Rejected = 4,
        PendingNew = 5,
        PendingCancel = 6,
        PendingModify = 7,
    };

    // The status column's text; empty for a code outside 0 to 7.
    static QString statusText(int status)
    {
        static constexpr std::array<const char*, 8> kTexts{"WORKING",  "PARTIAL",     "FILLED",     "CANCELLED",
                                                           "REJECTED", "PENDING NEW", "PENDING CXL", "PENDING MOD"};
        if (status < 0 || status >= int(kTexts.size()))
            return {};
        return QString::fromLatin1(kTexts[std::size_t(status)]);
    }

    void appendOrder(OrderRow row) { rows_.append(std::move(row)); }
    int rowCount() const { return int(rows_.size()); }
    const OrderRow& row(int row) const { return rows_.at(row); }

    // -1 when no row carries the id.
    int rowForOrderId(const QString& orderId) const
    {
        for (int row = 0; row < rowCount(); ++row) {
            if (rows_.at(row).orderId == orderId)
                return row;
        }
        return -1;
    }

    void setStatus(int row, int status)
    {
        if (row < 0 || row >= rowCount() || statusText(status).isEmpty())
            return;
        rows_[row].status = status;
    }

private:
    QList<OrderRow> rows_;
};

} // namespace veltrane
