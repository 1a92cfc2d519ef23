/*
 * Requests the BTC and ETH option books, turns the replies into two DeribitBook values and paints
 * the selected one as a gamma ladder or an IV term table. The currency code is also the fetch tag,
 * and it leads a reply or a failure back to its book. Replies and tab clicks change the state and
 * then mark the content dirty, and painting works from that state. Painting also stores the tab
 * rectangles that mousePressEvent() tests, so a click is judged against the layout last painted.
 */
#include "panels/publicfeeds/DeribitOptionsWindow.h"

#include "marketdata/ByodFetcher.h"
#include "panels/publicfeeds/DirectFeedPanel.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace veltrane {

namespace {

constexpr char kDeribitBookPath[] = "/api/v2/public/get_book_summary_by_currency?kind=option&currency=%1";
constexpr int kDeribitRefreshMs = 60000;
// Five refresh periods of 60000 ms, so a single missed refresh does not reach this age.
constexpr qint64 kDeribitStaleMs = 300000;
constexpr int kDeribitHeaderHeight = 26;
// The strip starts at the header height, 26, and is 16 high, hence 42. paintTabStrip() returns
// this as its lower edge, so it must move along with the header height.
constexpr int kDeribitTabStripBottom = 42;
constexpr int kDeribitViewGap = 6;
constexpr char kDeribitTitle[] = "DERIBIT CRYPTO OPTIONS";
constexpr char kDeribitAnsweredEmpty[] = "Deribit answered, but no live option book came back\n(nothing to read yet)";
constexpr char kDeribitUnreachable[] =
    "Deribit unreachable from this machine\n(BYOD — works on a venue-reachable network)";
constexpr char kDeribitAwaiting[] = "Awaiting Deribit…";
const QString kBtcTag = QStringLiteral("BTC");
const QString kEthTag = QStringLiteral("ETH");

// One tab of the strip; returns its rectangle, which is also its hit area.
QRect drawViewTab(QPainter& painter, int x, const QString& label, bool active)
{
    const UiPalette& palette = uiPalette();
    // The label gets 7 pixels of padding on either side. The width is measured in the painter's
    // current font, so the caller sets the tab font first.
    const int width = painter.fontMetrics().horizontalAdvance(label) + 2 * 7;
    const QRect tab(x, kDeribitHeaderHeight, width, 15);
    painter.setPen(active ? palette.textPrimary : palette.textDim);
    drawText(painter, tab, Qt::AlignCenter, label);
    if (active)
        painter.fillRect(QRect(x + 7, 38, width - 14, 2), palette.accent);
    return tab;
}

} // namespace

DeribitOptionsWindow::DeribitOptionsWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine)
{
    // `fetcher` starts as null and refresh() uses it without a check, so the wiring has to come
    // first. The direct call to refresh() then asks for data at once instead of waiting for the
    // first interval.
    wireDirectFeedPanel(this, QSize(360, 280), kDeribitRefreshMs);
    refresh();
}

DeribitOptionsWindow::~DeribitOptionsWindow() = default;

void DeribitOptionsWindow::refresh()
{
    markContentDirty();
    for (const QString& currency : {kBtcTag, kEthTag}) {
        fetcher->fetch(currency, ByodFetcher::feedUrl(kDeribitHostKey, kDeribitDefaultHost,
                                                      QString::fromLatin1(kDeribitBookPath).arg(currency)));
    }
}

// Returns a pointer to one of the two member books, or null for an unknown tag, which the callers
// test before use.
DeribitBook* DeribitOptionsWindow::bookForTag(const QString& tag)
{
    if (tag == kBtcTag)
        return &btcBook;
    if (tag == kEthTag)
        return &ethBook;
    return nullptr;
}

// A reply with an unknown tag changes no book, though a repaint is still requested.
void DeribitOptionsWindow::onFetched(const QString& tag, const QByteArray& body)
{
    if (DeribitBook* book = bookForTag(tag))
        parseBook(*book, body);
    markContentDirty();
}

// Clears only the answered flag. The term and ladder of the last good reply stay, so the views
// keep showing them while the title reports the feed's state.
void DeribitOptionsWindow::onFailed(const QString& tag, const QString&)
{
    if (DeribitBook* book = bookForTag(tag))
        book->answered = false;
    markContentDirty();
}

void DeribitOptionsWindow::parseBook(DeribitBook& book, const QByteArray& body)
{
    // Set before the body is looked at, so an empty or unreadable reply still counts as an answer
    // when paintContent() picks its message.
    book.answered = true;
    // Qt's JSON calls give empty values on failure, so malformed text, a missing "result" and one
    // that is not an array all end as an empty list and take the branch below.
    const QJsonArray rows = QJsonDocument::fromJson(body).object().value(QLatin1String("result")).toArray();
    // Returning here keeps the book's earlier contents and meets the rule that
    // readDeribitBookRows() is not given empty rows.
    if (rows.isEmpty()) {
        fetcher->setTagError(book.currency, QStringLiteral("empty result"));
        return;
    }
    readDeribitBookRows(book, rows, QDateTime::currentSecsSinceEpoch());
    // Rows can arrive without yielding a single usable expiry; that is recorded as an error for
    // the tag, not as a good fetch.
    if (book.hasTerm)
        fetcher->markOk(book.currency);
    else
        fetcher->setTagError(book.currency, QStringLiteral("no expiries in book"));
}

void DeribitOptionsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const QString noteBtc = fetcher->staleNote(kBtcTag, kDeribitStaleMs);
    const QString noteEth = fetcher->staleNote(kEthTag, kDeribitStaleMs);
    const DeribitBook* reported = &selectedBook();
    QString note = showEth ? noteEth : noteBtc;
    const QString& otherNote = showEth ? noteBtc : noteEth;
    // The title normally reports the selected book. If that one has no note but the other does,
    // the title switches to the other: with BTC selected and a note on ETH alone, it names ETH.
    // When both have notes, the selected book wins.
    if (note.isEmpty() && !otherNote.isEmpty()) {
        reported = showEth ? &btcBook : &ethBook;
        note = otherNote;
    }
    const dense::ColoredText status = panelStatusPill(fetcher->tagStatus(reported->currency).lastOkMs, reported->hasTerm,
                                                      note, QDateTime::currentMSecsSinceEpoch());
    drawDirectFeedTitleBand(painter, rect, kDeribitHeaderHeight, kDeribitTitle,
                            QStringLiteral("%1 %2").arg(reported->currency, status.text), status.color, 9, 10);

    // One book with a term is enough to show the tabs, so the user can still switch to it while
    // the other is empty.
    if (btcBook.hasTerm || ethBook.hasTerm) {
        const int top = paintTabStrip(painter, rect) + kDeribitViewGap;
        if (view == DeribitView::IvTerm)
            paintIvTerm(painter, rect, top);
        else
            paintGammaLadder(painter, rect, top);
        return;
    }
    // No tabs are drawn on this path. Empty rectangles contain no point, so clicks where the tabs
    // used to be do nothing here.
    btcTabRect = ethTabRect = gammaTabRect = ivTermTabRect = QRect();
    const char* text = kDeribitAwaiting;
    // One answer from either currency rules out "unreachable", which needs a note on both feeds.
    // If neither case holds, the panel is still awaiting its first reply.
    if (btcBook.answered || ethBook.answered)
        text = kDeribitAnsweredEmpty;
    else if (!noteBtc.isEmpty() && !noteEth.isEmpty())
        text = kDeribitUnreachable;
    painter.setPen(palette.textMuted);
    drawText(painter, rect, Qt::AlignCenter | Qt::TextWordWrap, translate(QString::fromUtf8(text)));
}

// Draws the strip, stores the four hit areas and returns the y below it, from which the caller
// places the view.
int DeribitOptionsWindow::paintTabStrip(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    painter.fillRect(QRect(0, kDeribitHeaderHeight, W, 16), palette.panelBackground);
    painter.setPen(palette.hairline);
    painter.drawLine(0, 41, W, 41);
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(9);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    painter.setFont(font);
    int x = 12;
    btcTabRect = drawViewTab(painter, x, QStringLiteral("BTC"), !showEth);
    x += btcTabRect.width();
    ethTabRect = drawViewTab(painter, x, QStringLiteral("ETH"), showEth);
    // The extra 12 pixels separate the currency pair from the view pair; within a pair the tabs
    // touch, leaving no dead space between them.
    x += ethTabRect.width() + 12;
    gammaTabRect = drawViewTab(painter, x, QStringLiteral("GAMMA"), view == DeribitView::Gamma);
    x += gammaTabRect.width();
    ivTermTabRect = drawViewTab(painter, x, translate(QStringLiteral("IV TERM")), view == DeribitView::IvTerm);
    return kDeribitTabStripBottom;
}

// A left click on a tab is consumed here, even on the tab already active. Other buttons and clicks
// outside the tabs go on to PerfPanel.
void DeribitOptionsWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        bool hit = true;
        if (btcTabRect.contains(at))
            showEth = false;
        else if (ethTabRect.contains(at))
            showEth = true;
        else if (gammaTabRect.contains(at))
            view = DeribitView::Gamma;
        else if (ivTermTabRect.contains(at))
            view = DeribitView::IvTerm;
        else
            hit = false;
        if (hit) {
            markContentDirty();
            return;
        }
    }
    PerfPanel::mousePressEvent(event);
}

} // namespace veltrane
