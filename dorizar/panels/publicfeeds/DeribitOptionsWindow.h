// Deribit's BTC and ETH option books read straight from the venue's public API: the dealer
// gamma ladder around the front forward and the at-the-money IV term structure, once a
// minute. The books are in DeribitBook.h; the two views are drawn in their own files.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/publicfeeds/DeribitBook.h"

#include <QRect>

class QTimer;

namespace veltrane {

class ByodFetcher;
class EngineHandle;

enum class DeribitView : int { Gamma = 0, IvTerm = 1 };

inline constexpr char kDeribitHostKey[] = "byod/deribit_host";
inline constexpr char kDeribitDefaultHost[] = "https://www.deribit.com";

class DeribitOptionsWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit DeribitOptionsWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~DeribitOptionsWindow() override;

    const DeribitBook& selectedBook() const { return showEth ? ethBook : btcBook; }

    ByodFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    DeribitBook btcBook{QStringLiteral("BTC")};
    DeribitBook ethBook{QStringLiteral("ETH")};
    bool showEth = false;
    DeribitView view = DeribitView::Gamma;
    QRect btcTabRect;
    QRect ethTabRect;
    QRect gammaTabRect;
    QRect ivTermTabRect;

    void parseBook(DeribitBook& book, const QByteArray& body);
    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QString& tag, const QByteArray& body);
    void onFailed(const QString& tag, const QString& reason);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int paintTabStrip(QPainter& painter, const QRect& rect);
    void paintGammaLadder(QPainter& painter, const QRect& rect, int top);
    void paintIvTerm(QPainter& painter, const QRect& rect, int top);
    DeribitBook* bookForTag(const QString& tag);

    EngineHandle* engine_ = nullptr; // kept for the shell's construction; not read
};

// "$%1": 0 decimals from 1000 up, else 2.
QString formatForwardDollars(double value);
// "+1.2K", "−35", "+0.50", "+0.00" (the minus is U+2212).
QString formatSignedCompact(double value);

// The gamma ladder's strike and leg counts and the term view's unread expiries, in the language's number form.
QString deribitStrikesText(int visible, int strikes);
QString deribitLegsText(int legs);
QString unreadExpiriesText(int count);

} // namespace veltrane
