// The options chain table: calls on the left, the strike in the middle, puts mirrored on
// the right, read straight from the engine's rows of one workspace.
#pragma once

#include "engine/OptionsChainV2Workspace.h"

#include <QAbstractTableModel>

#include <optional>

namespace veltrane {

class OptionsChainModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 19;
    static constexpr int kStrikeColumn = 9;
    static constexpr int kRawValueRole = Qt::UserRole + 1;
    static constexpr int kAtmDistanceRole = Qt::UserRole + 2;

    explicit OptionsChainModel(QObject* parent = nullptr);
    ~OptionsChainModel() override;

    // Takes the workspace (none empties the table); the old one is released.
    void setRows(std::optional<OptionsChainV2Workspace> workspace);

    const OptionsChainV2Workspace* workspace() const { return workspace_ ? &*workspace_ : nullptr; }
    int atmRow() const { return atmRow_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::optional<OptionsChainV2Workspace> workspace_;
    int atmRow_ = -1;
};

} // namespace veltrane
