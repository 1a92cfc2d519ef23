/*
 * Shows yesterday's receipt as a card with a spoken line, a chart and a play button. The
 * constructor starts the receipt request; its reply fills the receipt, asks for the chart and may
 * start the line once by itself. Playing goes through playLine, which fetches and saves the mp3
 * first when there is none and is called again by onAudioReply after the save. Image decoding and
 * file writing are handed to the pool, and the flags set along the way decide what paintEvent
 * draws and whether a press has an effect.
 */
#include "voice/TavrinYesterdayCard.h"

#include "services/SettingsBehind.h"
#include "audio/SoundEngine.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace veltrane {
namespace {

constexpr int kReceiptTimeoutMs = 8000;
constexpr int kAudioTimeoutMs = 15000;
constexpr int kPlayingMs = 25000;
constexpr char kUserAgent[] = "VeltraneDorizar/TavrinYesterday";
constexpr char kIsoDay[] = "yyyy-MM-dd";

// Only a backend path, never text glued to the base address: "@host/x" would change the host.
QString yesterdayBackendUrl(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QUrl url = backendUrl(backendBaseUrl(), path);
    return url.isValid() ? url.toString() : QString();
}

// The receipt's day names the cached mp3: a strict ISO day, never a path of the backend's making.
bool isIsoDay(const QString& text)
{
    // The length check comes on top of the parse, which rejects days such as 2024-02-30. The text
    // becomes a file name, so nothing but digits and dashes may pass.
    return text.size() == 10 && QDate::fromString(text, QLatin1String(kIsoDay)).isValid();
}

QString playLabel(bool playing)
{
    return playing ? translate(QStringLiteral("Playing")) : translate(QStringLiteral("Play her line"));
}

// A date that does not parse is shown as it came, so the header is not left without one.
QString headerDate(const QString& date)
{
    const QDate day = QDate::fromString(date, Qt::ISODate);
    if (!day.isValid())
        return date;
    return QLocale(yesterdayCardLanguage()).toString(day, QLocale::LongFormat);
}

} // namespace

// Keeps the first two letters, so "pt-BR" becomes "pt"; an empty code falls back to "en". The
// result picks the receipt's line, the font and the date format.
QString yesterdayCardLanguage()
{
    const QString code = currentLanguage().trimmed().toLower().left(2);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

// Chinese, Japanese and Korean share code points that fonts draw differently, so the language's
// own families go ahead of the panel's. For those three, more families follow at the end to cover
// glyphs the earlier ones lack.
QFont yesterdayLineFont(const QString& language)
{
    QFont font = panelFont(12, 400);
    QStringList families = font.families();
    QStringList front;
    if (language == QLatin1String("zh"))
        front = {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")};
    else if (language == QLatin1String("ja"))
        front = {QStringLiteral("Yu Gothic UI"), QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo UI"),
                 QStringLiteral("MS UI Gothic")};
    else if (language == QLatin1String("ko"))
        front = {QStringLiteral("Malgun Gothic")};
    else if (language == QLatin1String("ar"))
        front = {QStringLiteral("Segoe UI")};
    families = front + families;
    if (language == QLatin1String("zh") || language == QLatin1String("ja") || language == QLatin1String("ko"))
        families << QStringLiteral("Microsoft YaHei UI") << QStringLiteral("Microsoft YaHei")
                 << QStringLiteral("Yu Gothic UI") << QStringLiteral("Malgun Gothic")
                 << QStringLiteral("Microsoft JhengHei UI");
    font.setFamilies(families);
    return font;
}

TavrinYesterdayCard::TavrinYesterdayCard(QWidget* parent)
    : QWidget(parent), network(new CappedNetworkAccessManager(this))
{
    // Without tracking, Qt sends move events only while a button is down, and the play button's
    // hover state would not follow the mouse.
    setMouseTracking(true);
    setMinimumHeight(150);
    fetchToday();
}

// The requests of this card go through here, so each has a timeout and a size cap. The cap is set
// right after the request starts, before the event loop can deliver data. The caller must release
// the reply with deleteLater and read it through cappedReplyBody.
QNetworkReply* TavrinYesterdayCard::getBounded(const QString& url, int timeoutMs, qint64 capBytes)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(kUserAgent));
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network->get(request);
    capReplyBody(reply, capBytes);
    return reply;
}

void TavrinYesterdayCard::fetchToday()
{
    // One receipt request at a time; onTodayReply clears the flag first, whatever the outcome.
    if (fetching)
        return;
    fetching = true;
    const QUrl url = backendUrl(backendBaseUrl(), QLatin1String(kTodayPath));
    QNetworkReply* reply = getBounded(url.toString(), kReceiptTimeoutMs, kMaxReceiptBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onTodayReply(reply); });
}

void TavrinYesterdayCard::onTodayReply(QNetworkReply* reply)
{
    fetching = false;
    reply->deleteLater();
    YesterdayReceipt next;
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        logFormat(LogLevel::Info, "tavrin-yesterday: receipt not fetched ({})", problem.toStdString());
    } else {
        // A body that is not JSON, or has no receipt, gives an empty object here instead of an
        // error, so `next` stays empty and is judged unusable below.
        const QJsonObject object = QJsonDocument::fromJson(body).object().value(QStringLiteral("receipt")).toObject();
        if (!object.isEmpty()) {
            next.date = object.value(QStringLiteral("date")).toString();
            next.symbol = object.value(QStringLiteral("symbol")).toString();
            next.wall = object.value(QStringLiteral("wall")).toString();
            next.price = object.value(QStringLiteral("price")).toDouble();
            next.timeEt = object.value(QStringLiteral("time_et")).toString();
            next.held = object.value(QStringLiteral("held")).toBool();
            // The line in the card's language wins; the receipt's general line stands in when that
            // one is missing or empty.
            next.line = object.value(QStringLiteral("lines")).toObject().value(yesterdayCardLanguage()).toString();
            if (next.line.isEmpty())
                next.line = object.value(QStringLiteral("line")).toString();
            next.audioUrl = yesterdayBackendUrl(object.value(QStringLiteral("audio")).toString());
            next.chartUrl = yesterdayBackendUrl(object.value(QStringLiteral("chart")).toString());
        }
    }
    // A date and a line are the minimum. Missing media only leaves its URL empty, and fetchChart
    // and playLine then return at once.
    const bool usable = !next.date.isEmpty() && !next.line.isEmpty();
    receipt = usable ? next : YesterdayReceipt();
    hasReceipt = usable;
    noReceipt = !usable;
    update();
    if (!usable)
        return;
    fetchChart();
    SettingsBatch settings;
    if (settings.value(QLatin1String(kAutoplayedKey), false).toBool())
        return;
    // Stored before the timer fires, so a second receipt or a restart does not start the line
    // again. A card that is hidden when the delay ends stays silent, and the button still works.
    settings.setValue(QLatin1String(kAutoplayedKey), true);
    QTimer::singleShot(autoplayDelayMs, this, [this] {
        if (hasReceipt && isVisible())
            playLine();
    });
}

// The chart is optional: a failed download or an image that does not decode leaves the card as it
// is, without a message.
void TavrinYesterdayCard::fetchChart()
{
    if (receipt.chartUrl.isEmpty())
        return;
    QNetworkReply* reply = getBounded(receipt.chartUrl, kReceiptTimeoutMs, kMaxMediaBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        QString problem;
        QByteArray body = cappedReplyBody(reply, &problem);
        if (!problem.isEmpty())
            return;
        // Decoding an image is worker work.
        runOnPool(
            this, [body = std::move(body)] { return QImage::fromData(body); },
            [this](QImage image) {
                if (image.isNull())
                    return;
                chartImage = std::move(image);
                update();
            });
    });
}

// Runs in up to two passes. Without a file it starts the download and returns; onAudioReply then
// sets mp3Path and calls it again to play. Presses during the download do nothing, because
// audioFetching is set.
void TavrinYesterdayCard::playLine()
{
    if (receipt.audioUrl.isEmpty() || audioFetching)
        return;
    // The file lies in the cache folder and may be deleted while the card lives, so its existence
    // is checked on each call and not just the remembered path.
    if (mp3Path.isEmpty() || !QFileInfo::exists(mp3Path)) {
        if (!isIsoDay(receipt.date)) {
            logFormat(LogLevel::Info, "tavrin-yesterday: audio not fetched (the receipt's date is not a day)");
            return;
        }
        audioFetching = true;
        QNetworkReply* reply = getBounded(receipt.audioUrl, kAudioTimeoutMs, kMaxMediaBytes);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onAudioReply(reply); });
        return;
    }
    // `playing` drives only the button's label and width. It is cleared after a fixed 25 s, not by
    // the end of the sound.
    playing = SoundEngine::instance().playFile(mp3Path, 1.0f, QString());
    update();
    QTimer::singleShot(kPlayingMs, this, [this] {
        playing = false;
        update();
    });
}

void TavrinYesterdayCard::onAudioReply(QNetworkReply* reply)
{
    reply->deleteLater();
    QString problem;
    QByteArray body = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        audioFetching = false;
        logFormat(LogLevel::Info, "tavrin-yesterday: audio not fetched ({})", problem.toStdString());
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1String(kCacheFolder);
    // The date goes into the path unchecked here; playLine has already refused anything that is
    // not an ISO day.
    const QString path = folder + QLatin1Char('/') + receipt.date + QStringLiteral(".mp3");
    // The worker gets the folder, path and body by value and touches no member of the card. It
    // answers with the path, or with an empty string on failure.
    runOnPool(
        this,
        [folder, path, body = std::move(body)] {
            QDir().mkpath(folder);
            QSaveFile file(path);
            // QSaveFile writes to a temporary file and replaces the target on commit. The commit
            // is reached only after a full write, so a short one leaves no broken mp3 under the
            // final name.
            const bool saved = file.open(QIODevice::WriteOnly) && file.write(body) == body.size()
                && commitSaveFile(file, "TavrinYesterdayCard::onAudioReply");
            return saved ? path : QString();
        },
        [this](QString saved) {
            // Must be cleared before playLine is called below, which would otherwise return at its
            // guard and play nothing.
            audioFetching = false;
            if (saved.isEmpty()) {
                logMessage(LogLevel::Error, "tavrin-yesterday: the line's audio could not be saved");
                return;
            }
            mp3Path = saved;
            playLine();
        });
}

// Painting, hover and clicks all take the rectangle from here, so they agree when the label
// changes. The 34 extra pixels cover the 24 left and 8 right that paintEvent takes off around the
// text, with 2 to spare.
QRect TavrinYesterdayCard::playButtonRect() const
{
    const QFontMetrics metrics(panelFont(9, 600));
    return {14, height() - 40, metrics.horizontalAdvance(playLabel(playing)) + 34, 26};
}

void TavrinYesterdayCard::mousePressEvent(QMouseEvent* event)
{
    if (hasReceipt && event->button() == Qt::LeftButton && playButtonRect().contains(event->position().toPoint())) {
        playLine();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TavrinYesterdayCard::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = hasReceipt && playButtonRect().contains(event->position().toPoint());
    // Acts only when the pointer crosses the button's edge, which avoids a repaint for every move.
    if (over != hovered) {
        hovered = over;
        setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

// No move events arrive once the pointer has left the card, so the highlight and cursor are put
// back here.
void TavrinYesterdayCard::leaveEvent(QEvent* event)
{
    if (hovered) {
        hovered = false;
        setCursor(Qt::ArrowCursor);
        update();
    }
    QWidget::leaveEvent(event);
}

void TavrinYesterdayCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), QColor(0x0a, 0x0a, 0x0c));

    p.setFont(uiFont(8, false));
    p.setPen(QColor(0x70, 0x77, 0x80));
    // The three-argument form fills all places in one pass, so a percent sign in the receipt's
    // text is not expanded.
    const QString header = hasReceipt ? QStringLiteral("TAVRIN · %1 · %2 · %3 ET")
                                            .arg(headerDate(receipt.date), receipt.symbol, receipt.timeEt)
                                      : translate(QStringLiteral("Yesterday, in her voice"));
    drawText(p, QPoint(14, 24), header.toUpper());

    int textRight = width() - 14;
    // Drawn before the text because it sets textRight, where the text must stop. Narrow cards
    // leave the chart out.
    if (!chartImage.isNull() && width() > 520) {
        const int w = std::min(width() / 3, 300);
        // At card size 900 by 150, a 1200 by 600 chart gets w = 300 and h = 150, which the limit
        // cuts to 122 to keep 14 pixels above and below. It is then squeezed, as the scaling
        // ignores the aspect ratio.
        const int h = std::min(int(std::lround(double(chartImage.height()) * w / chartImage.width())), height() - 28);
        const QRect box(width() - w - 14, 14, w, h);
        p.drawImage(box, chartImage.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.setPen(QColor(0x14, 0x14, 0x1a));
        p.setBrush(Qt::NoBrush);
        // An outline is drawn one pixel beyond the rectangle at the right and bottom, so the box
        // is shrunk by one to keep the frame on the image.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        textRight = box.left() - 14;
    }

    // Everything below needs a receipt, the button included, which is why the mouse handlers check
    // hasReceipt too.
    if (!hasReceipt) {
        p.setFont(panelFont(10, 400));
        p.setPen(QColor(0xa0, 0xa5, 0xaa));
        const QString text = fetching ? translate(QStringLiteral("Fetching yesterday's receipt…"))
                                      : translate(QStringLiteral("No receipt for yesterday."));
        drawText(p, QRect(QPoint(14, 38), QPoint(textRight, 38 + 40)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   text);
        return;
    }

    p.setFont(yesterdayLineFont(yesterdayCardLanguage()));
    p.setPen(QColor(0xf0, 0xf0, 0xf0));
    // Starts at 38 and leaves 50 pixels below it. At height 150 the line ends at 100 and the
    // button begins at 110. The max keeps a tiny card from giving a negative size.
    drawText(p, QRect(14, 38, std::max(0, textRight - 14), std::max(0, height() - 88)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("“%1”").arg(receipt.line));

    const QRect button = playButtonRect();
    QPainterPath rounded;
    rounded.addRoundedRect(button, 3, 3);
    p.fillPath(rounded, hovered ? QColor(0xff, 0x8a, 0x4d) : QColor(0xff, 0x6b, 0x35));
    const int centre = button.center().y();
    // The triangle takes pixels 8 to 16 of the button, inside the 24 that the label is moved in
    // by.
    const QPoint triangle[3] = {{button.left() + 8, centre - 5}, {button.left() + 16, centre}, {button.left() + 8, centre + 5}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x02, 0x02, 0x02));
    p.drawPolygon(triangle, 3);
    p.setFont(panelFont(9, 600));
    p.setPen(QColor(0x02, 0x02, 0x02));
    drawText(p, button.adjusted(24, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, playLabel(playing));

    p.setFont(uiFont(8.5, false));
    // A wall that held is grey and one that broke is orange. Any wall other than "put" is shown as
    // a call wall.
    p.setPen(receipt.held ? QColor(0xd0, 0xd0, 0xd0) : QColor(0xff, 0x6b, 0x35));
    const QString detail = QStringLiteral("%1 %2 %3 · %4")
                               .arg(receipt.symbol,
                                    receipt.wall == QLatin1String("put") ? translate(QStringLiteral("put wall"))
                                                                         : translate(QStringLiteral("call wall")),
                                    QString::number(receipt.price, 'f', 2),
                                    receipt.held ? translate(QStringLiteral("held")) : translate(QStringLiteral("broke")));
    drawText(p, QRect(button.right() + 12, button.top(), std::max(0, textRight - button.right() - 12), button.height()),
               Qt::AlignLeft | Qt::AlignVCenter, detail);
}

} // namespace veltrane
