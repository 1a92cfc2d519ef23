// The portfolio's net delta, gamma and theta per underlying, read from the positions table
// and ranked by the size of the net delta, with a flash when an underlying's delta moves.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QAbstractItemModel;
class QTimer;

namespace veltrane {

class PositionsModel;

struct UnderlyingExposure {
    QString underlying;
    int legs = 0;
    double delta = 0.0;
    double gamma = 0.0;
    double theta = 0.0;
};

// "ES" for "ES_CALL_7450" and "ES_PUT_7400"; any other symbol text stands for itself.
QString greeksUnderlyingOf(const QString& symbol);

class AggregateGreeksWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRecomputeMs = 1500;
    static constexpr int kFlashTickMs = 33;
    static constexpr std::int64_t kFlashMs = 120;

    explicit AggregateGreeksWindow(PositionsModel* positionsModel, QWidget* parent = nullptr);

    PositionsModel* positionsModel() const;
    const std::vector<UnderlyingExposure>& rows() const { return rows_; }
    double totalDelta() const { return totalDelta_; }
    double totalGamma() const { return totalGamma_; }
    double totalTheta() const { return totalTheta_; }
    // 0 when the underlying has no flash.
    std::int64_t flashDeadline(const QString& underlying) const { return flashDeadline_.value(underlying); }
    int flashDirection(const QString& underlying) const { return flashDirection_.value(underlying); }
    bool isFlashing() const;

public slots:
    void recompute();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onModelChanged();
    void onFlashTick();

    QPointer<QAbstractItemModel> model_;
    QTimer* recomputeTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    std::int64_t lastChangeMs_ = 0;
    std::vector<UnderlyingExposure> rows_;
    double totalDelta_ = 0.0;
    double totalGamma_ = 0.0;
    double totalTheta_ = 0.0;
    QHash<QString, double> lastDelta_;
    QHash<QString, std::int64_t> flashDeadline_;
    QHash<QString, int> flashDirection_;
};

} // namespace veltrane
