// The persona's card of the day before: which dealer-gamma wall of which symbol was
// tested, whether it held, her line about it and a chart of the moment. Fetched once
// from the backend when the card is made; the play button plays her line's audio.
#pragma once

#include "services/ReplyBodyCap.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

namespace veltrane {

struct YesterdayReceipt {
    QString date;  // an ISO date is shown in the long local format
    QString symbol;
    QString wall;  // "put", else a call wall
    double price = 0.0;
    QString timeEt;
    bool held = false;
    QString line;
    QString audioUrl;  // absolute, on the backend
    QString chartUrl;
};

// The interface language trimmed, lower-cased, its first two letters; "en" when empty.
QString yesterdayCardLanguage();
QFont yesterdayLineFont(const QString& language);

class TavrinYesterdayCard : public QWidget {
    Q_OBJECT
public:
    static constexpr char kTodayPath[] = "/live/tavrin/today";
    static constexpr char kAutoplayedKey[] = "tavrin/yesterday_autoplayed";
    static constexpr char kCacheFolder[] = "/tavrin-yesterday";
    static constexpr qint64 kMaxReceiptBytes = 1048576;
    static constexpr qint64 kMaxMediaBytes = kMediaReplyCap;
    // Test seam: the wait before the first receipt's line plays by itself.
    static inline int autoplayDelayMs = 12000;

    explicit TavrinYesterdayCard(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {420, 210}; }
    QSize minimumSizeHint() const override { return {260, 150}; }

    const YesterdayReceipt& shownReceipt() const { return receipt; }
    bool hasShownReceipt() const { return hasReceipt; }
    bool isFetching() const { return fetching; }
    bool isPlaying() const { return playing; }
    bool chartLoaded() const { return !chartImage.isNull(); }
    QString cachedMp3() const { return mp3Path; }
    QRect playButtonRect() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fetchToday();
    void onTodayReply(QNetworkReply* reply);
    void fetchChart();
    void playLine();
    void onAudioReply(QNetworkReply* reply);
    QNetworkReply* getBounded(const QString& url, int timeoutMs, qint64 capBytes);

    QNetworkAccessManager* network = nullptr;
    YesterdayReceipt receipt;
    bool hasReceipt = false;
    QImage chartImage;
    bool fetching = false;
    bool noReceipt = false;
    bool hovered = false;
    bool playing = false;
    bool audioFetching = false;
    QString mp3Path;
};

} // namespace veltrane
