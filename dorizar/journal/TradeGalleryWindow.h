// The trade gallery: the chart captures filed against journal trades as a scrolling grid
// of tiles under a filter bar (RANGE, RESULT, SYMBOL, TAG) with an ATTACH… button; a tile
// opens the capture full size. It reads the journal and the black-box folder only, apart
// from filing a capture by hand. Images are decoded on the pool, never in a paint.
#pragma once

#include "journal/JournalRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

// "LONG 2", "SHORT 1.5": the side and the quantity with 4 significant digits.
QString formatSideQty(int direction, double quantity);
// "+1.25R", "-0.50R", "0.00R".
QString formatRMultiple(double r);

// One capture file shown.
struct GalleryTile {
    int64_t tradeId = 0;
    QString path;
    int captureIndex = 0; // 1-based among the trade's captures on disk
    int captureCount = 0;
    QString symbol;
    int direction = 0;
    double qty = 0.0;
    double netPnl = 0.0;
    double rMultiple = kJournalNaN;
    bool hasRMultiple = false;
    int64_t timeMs = 0; // close time, or open time while the trade is open
};

enum class GalleryChipKind : int { Label = 0, Range = 1, Result = 2, Symbol = 3, Tag = 4, Attach = 5 };

struct GalleryChip {
    QRect rect;
    GalleryChipKind kind = GalleryChipKind::Label;
    int value = 0;
    QString text;
    bool active = false;
};

class TradeGalleryWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileWidth = 196;
    static constexpr int kTileHeight = 138;
    static constexpr int kColumnPitch = 202;
    static constexpr int kRowPitch = 144;
    static constexpr int kThumbWidth = 192;
    static constexpr int kThumbHeight = 102;
    static constexpr int kThumbCacheSize = 240;
    static constexpr int kWheelStep = 216;
    static constexpr int kMaxAttachChoices = 200;

    explicit TradeGalleryWindow(QWidget* parent = nullptr);

    // Geometry of the grid as last laid out.
    int columns() const;
    QRect viewport() const;
    int contentHeight() const;
    QRect tileRect(int index) const;
    // True while a thumbnail is being decoded.
    bool decodingThumbnails() const { return !thumbsPending.isEmpty(); }

    QList<GalleryTile> tiles;
    QList<GalleryChip> chips;
    QStringList symbolsPresent;
    QList<int32_t> tagIdsPresent;
    QString symbolFilter;
    QList<int32_t> selectedTagIds;
    int rangeIndex = 3;  // 0 TODAY, 1 7D, 2 30D, 3 ALL
    int resultIndex = 0; // 0 ALL, 1 WINS, 2 LOSSES
    bool dirty = true;
    int tradeCount = 0;
    int missingCount = 0;
    double maxAbsNet = 0.0;
    int scrollY = 0;
    int chipsBottom = 24;
    int hoveredTile = -1;
    int hoveredChip = -1;
    QHash<QString, QPixmap> thumbCache;
    QStringList thumbOrder;
    QSet<QString> thumbsPending;

    // The attach dialogs; tests answer them instead. Empty: the real dialogs.
    std::function<QString(QWidget* parent)> pickCaptureFile;
    std::function<QString(QWidget* parent, const QStringList& labels, bool* ok)> pickTradeLabel;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> tellUser;
    // The time the range chips count back from; tests pin it. Empty: the wall clock.
    std::function<QDateTime()> clock;

public slots:
    // Files an image the user picks against a closed trade of the current filters.
    void attachCapture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TradeFilter baseFilter() const;
    TradeFilter fullFilter() const;
    bool passesResult(const JournalTrade& trade) const;
    bool anyFilterSet() const;
    void markDirty();
    void rebuild();
    void layoutChips();
    void clampScroll();
    void paintChip(QPainter& painter, const GalleryChip& chip, bool hovered) const;
    void paintTile(QPainter& painter, const QRect& rect, const GalleryTile& tile, bool hovered);
    void paintScrollBar(QPainter& painter) const;
    void paintFooter(QPainter& painter) const;
    QPixmap thumbnail(const QString& path);
    void storeThumbnail(const QString& path, const QPixmap& pixmap);
    void openLightbox(int index);
    int chipAt(const QPoint& point) const;
    int tileAt(const QPoint& point) const;
    // Attach: the closed trades offered, and what the store's answer leads to.
    void collectAttachChoices(QStringList& labels, QList<int64_t>& ids) const;
    void finishAttach(const QString& filedPath);
    void tell(const QString& text);

    bool tradeModeHidden_ = false;
};

} // namespace veltrane
