/*
 * Draws one capture, scaled to fit, above a caption line. Each change of entry goes through
 * loadCurrent, which clears the picture, starts a pool read and numbers it; the answer sets the
 * image and asks for a repaint. Scaling is left to paintEvent, which knows the panel size.
 */
#include "journal/CaptureLightbox.h"

#include "journal/TradeBlackBox.h"
#include "services/PoolTask.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kLightboxTitle[] = "Capture";
constexpr char kLightboxWillNotDecode[] = "capture is on disk but will not decode";
constexpr char kLightboxCounter[] = "%1 / %2  ← →";
constexpr int kLightboxMinPanel = 9;

// The largest picture the dialog can show: the screen it is on, in device pixels.
QSize lightboxDecodeBound(const QWidget& widget)
{
    const QScreen* screen = widget.screen();
    if (!screen)
        return QSize(3840, 2160);
    // Screen sizes are in logical pixels: 1920 x 1080 at a ratio of 2 gives a bound of 3840 x
    // 2160.
    return screen->size() * screen->devicePixelRatio();
}

} // namespace

CaptureLightbox::CaptureLightbox(QWidget* parent, const QList<Entry>& entries, int startIndex)
    : QDialog(parent)
    , entries(entries)
    , current(entries.isEmpty() ? 0 : std::clamp(startIndex, 0, int(entries.size()) - 1))
{
    setWindowTitle(translate(QString::fromLatin1(kLightboxTitle)));
    loadCurrent();
}

void CaptureLightbox::loadCurrent()
{
    // Both pixmaps go at once, so the previous picture is not painted above the new caption while
    // the read runs.
    image = QPixmap();
    scaled_ = QPixmap();
    const int generation = ++loadGeneration_;
    loading_ = !entries.isEmpty();
    if (!loading_)
        return;
    // A capture larger than the screen is read at the screen's size: it is never shown larger.
    runOnPool(
        this,
        [path = entries.at(current).first, folder = canonicalBlackBoxDir(), bound = lightboxDecodeBound(*this)] {
            return isBlackBoxCaptureFile(path, folder) ? readBlackBoxCaptureImage(path, bound) : QImage();
        },
        [this, generation](const QImage& decoded) {
            // With two quick steps, read 1 may answer after read 2 has begun: 1 is not 2, so its
            // picture is dropped and loading_ stays true for the newer read.
            if (generation != loadGeneration_)
                return;
            loading_ = false;
            image = decoded.isNull() ? QPixmap() : QPixmap::fromImage(decoded);
            update();
        });
}

void CaptureLightbox::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    painter.fillRect(rect(), palette.appBackground);
    // At a height of 600 the panel covers rows 6 to 573 and the caption rows 575 to 592.
    const QRect panel(6, 6, width() - 12, height() - 32);
    painter.fillRect(panel, palette.insetBackground);
    if (!loading_) {
        // The size test also keeps scaled() from being asked for an empty or negative size in a
        // tiny window.
        if (image.isNull() || panel.width() < kLightboxMinPanel || panel.height() < kLightboxMinPanel) {
            QFont font = this->font();
            font.setWeight(QFont::Normal);
            font.setPointSizeF(9.5);
            painter.setFont(font);
            painter.setPen(palette.textMuted);
            drawText(painter, panel, Qt::AlignCenter | Qt::TextWordWrap,
                             translate(QString::fromLatin1(kLightboxWillNotDecode)));
        } else {
            // The null test is needed besides the size: after a step the panel is unchanged but
            // scaled_ has been cleared.
            if (scaledFor_ != panel.size() || scaled_.isNull()) {
                scaled_ = image.scaled(panel.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                scaledFor_ = panel.size();
            }
            QRect target(QPoint(0, 0), scaled_.size());
            target.moveCenter(panel.center());
            painter.drawPixmap(target, scaled_);
        }
    }
    const QRect caption(6, panel.bottom() + 2, panel.width(), 18);
    if (!entries.isEmpty()) {
        painter.setFont(uiFont(9, false));
        painter.setPen(palette.textMuted);
        drawText(painter, caption, Qt::AlignLeft | Qt::AlignVCenter, entries.at(current).second);
    }
    if (entries.size() >= 2) {
        painter.setFont(uiFont(8, false));
        painter.setPen(palette.textDim);
        drawText(painter, caption, Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromUtf8(kLightboxCounter)
                             .arg(QString::number(current + 1), QString::number(entries.size())));
    }
}

void CaptureLightbox::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Also keeps a count of zero out of the modulo below.
    if (entries.size() < 2)
        return;
    const int count = int(entries.size());
    // Adding count keeps the left side from going negative: from 0 of 5, Left gives (0 - 1 + 5) %
    // 5 = 4, the last entry.
    current = (current + step + count) % count;
    loadCurrent();
    update();
}

void CaptureLightbox::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    accept();
}

} // namespace veltrane
