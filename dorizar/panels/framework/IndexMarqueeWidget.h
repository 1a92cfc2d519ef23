// The strip of index cells in the main window's top toolbar: per symbol its last price
// and its change against an earlier day's close, read from the engine's bars registry.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class IndexMarqueeWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCellWidth = 148;
    static constexpr int kStripHeight = 32;
    static constexpr qint64 kLiveFreshMs = 15000;

    // What one cell shows; without bars there is no data.
    struct Cell {
        bool hasData = false;
        double last = 0.0;
        double percent = 0.0;
        bool up = true;
    };

    explicit IndexMarqueeWidget(EngineHandle* engine, QWidget* parent = nullptr);
    ~IndexMarqueeWidget() override;

    void setSymbols(const QStringList& symbols);
    const QStringList& symbols() const { return symbols_; }

    // Written by the shell's print fan-out, under the upper-cased symbol.
    QHash<QString, double> livePrice;
    QHash<QString, qint64> liveMs;

    Cell cellFor(const QString& symbol, qint64 nowMs) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void symbolClicked(const QString& symbol);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintSurface();

    EngineHandle* engine_ = nullptr;
    QImage surface_;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    QStringList symbols_;
};

} // namespace veltrane
