// The strategy builder's payoff at expiry: the P&L curve over its price grid with the
// profit and loss areas, the spot, the breakevens and the value and price labels.
#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace veltrane {

class PnlCurveWidget : public QWidget {
    Q_OBJECT
public:
    // Where the curve goes in a rectangle; `drawable` is false for the "Configure
    // strategy" state.
    struct Geometry {
        bool drawable = false;
        QRectF plot;
        double lo = 0.0;
        double hi = 0.0;
        double xmin = 0.0;
        double xmax = 0.0;
        QStringList valueLabels;  // top to bottom

        double xFor(double price) const { return plot.left() + (price - xmin) / (xmax - xmin) * plot.width(); }
        double yFor(double value) const { return plot.top() + plot.height() - (value - lo) / (hi - lo) * plot.height(); }
    };

    explicit PnlCurveWidget(QWidget* parent = nullptr);

    void setCurve(const QList<double>& prices, const QList<double>& values, double spot,
                  const QList<double>& breakevens);

    static Geometry geometry(const QRectF& rect, const QList<double>& prices, const QList<double>& values);

    const QList<double>& prices() const { return prices_; }
    const QList<double>& values() const { return values_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillBand(QPainter& painter, const Geometry& g, bool profit, const QColor& colour) const;

    QList<double> prices_;
    QList<double> values_;
    double spot_ = 0.0;
    QList<double> breakevens_;
};

} // namespace veltrane
