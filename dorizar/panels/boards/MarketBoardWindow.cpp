/*
 * Polls a quote board in two stages: the first request fetches the catalogue of presets, and once
 * one is loaded the requests fetch the chosen preset's rows. requestPath picks the stage from
 * catalogueLoaded_ and presetId_, and readAnswer routes the reply to takeCatalogue or takeBoard by
 * the keys it holds. A catalogue reply chooses a preset and asks for its board at once. takeBoard
 * compares new prices with the held rows to start change flashes, which flashTimer_ then drives.
 * The user's own list lives in the settings as one comma-joined string that is read afresh for
 * each use.
 */
#include "panels/boards/MarketBoardWindow.h"

#include "services/BackendAddress.h"
#include "services/SettingsBehind.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr char kBoardPath[] = "/api/panels/board";
constexpr int kBoardMinPollMs = 500;
constexpr int kBoardMaxPollMs = 60000;
constexpr double kBoardPriceEpsilon = 1e-9;
constexpr char kBoardCommaRefused[] = "A MY LIST code cannot hold \",\"";

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing: "A B" becomes
// "A%20B".
QString boardEncoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A whole JSON number as an int (saturated), else the fallback.
int boardWholeNumber(const QJsonValue& value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number)
        return fallback;
    // The range is settled before the cast, since converting an out-of-range double to int is
    // undefined. So 3e9 gives the largest int, while 2.5 has already gone to the fallback.
    if (number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(number);
}

// A number sent as a string is refused. On false, out keeps its old value, so a caller must look
// at the result to tell a missing price from a real 0.
bool boardNumber(const QJsonValue& value, double& out)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    out = value.toDouble();
    return true;
}

// The first match wins and case is ignored; -1 means no such preset.
int boardPresetIndex(const std::vector<BoardPreset>& presets, const QString& id)
{
    for (size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].id.compare(id, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace

QStringList boardWatchlist()
{
    return settingValue(QLatin1String(kBoardWatchlistKey)).toString().split(u',', Qt::SkipEmptyParts);
}

// Codes must hold no ",", which addToWatchlist checks before it gets here. An empty list is stored
// as an empty string and reads back as an empty list, because empty parts are skipped.
void saveBoardWatchlist(const QStringList& codes)
{
    writeSettingBehind(QLatin1String(kBoardWatchlistKey), codes.join(u','));
}

MarketBoardWindow::MarketBoardWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {QString(), kDefaultPollMs, PanelGeneration::First, FailureWording::EmDash}, parent)
    , noPriceLabel_(QStringLiteral("NO PRINT"))
{
    // Any JSON object is an answer here, yet the board opens on "Loading…".
    frame_.status = QString::fromUtf8(kFrameLoading);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Qt does not clear the background before a paint, so painting has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a mouse button is held.
    setMouseTracking(true);

    flashTimer_ = new QTimer(this);
    // About 30 ticks a second, so a flash of kFlashMs (900 ms) spans roughly 27 of them.
    flashTimer_->setInterval(33);
    connect(flashTimer_, &QTimer::timeout, this, &MarketBoardWindow::onFlashTick);

    // Comes last, once the status and the timer are set up. catalogueLoaded_ is still false here,
    // so this first request is for the catalogue.
    refresh();
}

MarketBoardWindow::~MarketBoardWindow() = default;

std::int64_t MarketBoardWindow::now() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// The board keeps polling while hidden.
QString MarketBoardWindow::requestPath() const
{
    if (!catalogueLoaded_)
        return cataloguePath();
    // The same refusal test as in fetchBoard, so a refresh that does not come through there still
    // gets no path for such an id.
    return boardRefusal().isEmpty() ? boardPath() : QString();
}

QString MarketBoardWindow::cataloguePath() const
{
    QString path = QStringLiteral("%1?list=1").arg(QLatin1String(kBoardPath));
    const QString profile = settingValue(QLatin1String(kStockStyleKey)).toString();
    if (hasControlChar(profile))
        logMessage(LogLevel::Warn, "market board: stock style with control bytes left out of the catalogue request");
    else if (!profile.isEmpty())
        path += QStringLiteral("&profile=") + boardEncoded(profile);
    return path;
}

QString MarketBoardWindow::boardRefusal() const
{
    return hasControlChar(presetId_) ? QStringLiteral("invalid preset id") : QString();
}

void MarketBoardWindow::fetchBoard()
{
    if (presetId_.isEmpty())
        return;
    if (const QString refusal = boardRefusal(); !refusal.isEmpty())
        return onFetchFailed(refusal);
    refresh();
}

QString MarketBoardWindow::boardPath() const
{
    if (presetId_.isEmpty())
        return {};
    QUrlQuery query;
    // QUrlQuery expects values already percent-encoded. With the stored list "A B,C" the query
    // ends up as preset=my-list&codes=A%20B,C.
    query.addQueryItem(QStringLiteral("preset"), boardEncoded(presetId_));
    if (isMyList()) {
        QStringList codes;
        for (const QString& code : boardWatchlist()) {
            if (hasControlChar(code)) {
                logMessage(LogLevel::Warn, "market board: a MY LIST code with control bytes left out of the request");
                continue;
            }
            codes << boardEncoded(code);
        }
        // Each code encoded on its own, the "," between them literal (no code holds one).
        if (!codes.isEmpty())
            query.addQueryItem(QStringLiteral("codes"), codes.join(u','));
    }
    return QLatin1String(kBoardPath) + u'?' + query.query(QUrl::FullyEncoded);
}

std::vector<BoardPreset> MarketBoardWindow::presetsInRegion() const
{
    std::vector<BoardPreset> inRegion;
    // Holds before the catalogue arrives too: regionIndex_ is 0 then, but regions_ is empty.
    if (regionIndex_ < 0 || regionIndex_ >= regions_.size())
        return inRegion;
    const QString& region = regions_.at(regionIndex_);
    for (const BoardPreset& preset : presets_) {
        if (preset.region == region)
            inRegion.push_back(preset);
    }
    return inRegion;
}

// The id is set before fetchBoard because the request path is built from it. Clearing the rows
// also means the next board has no earlier prices to compare with, so switching presets starts no
// flashes. regionIndex_ is left alone; selectPreset sets it beforehand.
void MarketBoardWindow::loadPreset(const BoardPreset& preset)
{
    presetId_ = preset.id;
    presetLabel_ = preset.label;
    rows_.clear();
    frame_.hasData = false;
    frame_.status = translate(QStringLiteral("Loading %1…")).arg(presetLabel_);
    markContentDirty();
    fetchBoard();
}

void MarketBoardWindow::selectPreset(const QString& id)
{
    if (id.isEmpty())
        return;
    if (catalogueLoaded_) {
        if (const int index = boardPresetIndex(presets_, id); index >= 0) {
            // A copy, because loadPreset takes a reference and takeCatalogue empties presets_.
            const BoardPreset preset = presets_[size_t(index)];
            regionIndex_ = std::max(0, int(regions_.indexOf(preset.region)));
            loadPreset(preset);
            return;
        }
    }
    // Reached before the catalogue is loaded or when the id is not in it. takeCatalogue later
    // tries the id and then drops it, whether or not it matched.
    pendingPresetId_ = id;
}

bool MarketBoardWindow::readAnswer(const QJsonObject& reply)
{
    answerStatus_.clear();
    if (reply.contains(QLatin1String("presets"))) {
        if (!takeCatalogue(reply))
            return refuseAnswer(QStringLiteral("empty preset catalogue"));
        // Unlike loadPreset the held rows stay until the board reply replaces them.
        if (const QString refusal = boardRefusal(); !refusal.isEmpty())
            return refuseAnswer(refusal);
        answerStatus_ = translate(QStringLiteral("Loading %1…")).arg(presetLabel_);
        refresh();
        // The catalogue brings no rows, so whether there is data to show stays as it was.
        return frame_.hasData;
    }
    // An error that comes along with rows is still read as a board.
    if (reply.contains(QLatin1String("error")) && !reply.contains(QLatin1String("rows")))
        return refuseAnswer(reply.value(QLatin1String("error")).toString());
    takeBoard(reply);
    if (reply.contains(QLatin1String("degraded")))
        answerStatus_ = QString::fromUtf8(kFrameStale);
    return !rows_.empty();
}

// answerStatus_ is cleared at the start of readAnswer, so a word from an earlier reply cannot
// linger here.
void MarketBoardWindow::afterAnswer()
{
    if (!answerStatus_.isEmpty())
        frame_.status = answerStatus_;
}

bool MarketBoardWindow::takeCatalogue(const QJsonObject& reply)
{
    presets_.clear();
    regions_.clear();
    for (const QJsonValue& element : reply.value(QLatin1String("presets")).toArray()) {
        const QJsonObject item = element.toObject();
        BoardPreset preset{item.value(QLatin1String("id")).toString(), item.value(QLatin1String("label")).toString(),
                           item.value(QLatin1String("region")).toString()};
        if (preset.id.isEmpty())
            continue;
        // Regions keep the order in which the presets first name them; regionIndex_ is a position
        // in this list.
        if (!regions_.contains(preset.region))
            regions_ << preset.region;
        presets_.push_back(std::move(preset));
    }
    // While this stays false, requestPath keeps asking for the catalogue, so an empty one is
    // retried.
    catalogueLoaded_ = !presets_.empty();
    if (!catalogueLoaded_)
        return false;

    // Later rules override earlier ones: the first preset, then the stored region, then the preset
    // asked for through selectPreset, then the environment variable. An id that matches nothing
    // leaves the choice as it stands. An own list in first place is passed over for the second
    // preset when it has no codes.
    int choice = 0;
    if (presets_[0].id == QLatin1String(kMyListPresetId) && boardWatchlist().isEmpty() && presets_.size() >= 2)
        choice = 1;
    const QString region = settingValue(QLatin1String(kBoardRegionKey)).toString();
    // An own list that is still the choice at this point has codes in it, and it wins over the
    // stored region.
    if (!region.isEmpty() && presets_[size_t(choice)].id != QLatin1String(kMyListPresetId)) {
        for (size_t i = 0; i < presets_.size(); ++i) {
            if (presets_[i].region.compare(region, Qt::CaseInsensitive) == 0) {
                choice = int(i);
                break;
            }
        }
    }
    if (!pendingPresetId_.isEmpty()) {
        if (const int index = boardPresetIndex(presets_, pendingPresetId_); index >= 0)
            choice = index;
        pendingPresetId_.clear();
    }
    if (const QString fromEnvironment = qEnvironmentVariable("VELTRANE_BOARD_PRESET"); !fromEnvironment.isEmpty()) {
        if (const int index = boardPresetIndex(presets_, fromEnvironment); index >= 0)
            choice = index;
    }
    choosePreset(presets_[size_t(choice)]);
    return true;
}

// Unlike loadPreset, this neither clears rows nor sends a request; readAnswer does the asking.
void MarketBoardWindow::choosePreset(const BoardPreset& preset)
{
    presetId_ = preset.id;
    presetLabel_ = preset.label;
    regionIndex_ = std::max(0, int(regions_.indexOf(preset.region)));
}

void MarketBoardWindow::takeBoard(const QJsonObject& reply)
{
    // The prices must be gathered before rows_ is replaced below. If a ticker appears twice, its
    // first priced row is the one compared against.
    QHash<QString, double> lastPrices;
    lastPrices.reserve(qsizetype(rows_.size()));
    for (const BoardRow& row : rows_) {
        if (row.hasLast && !lastPrices.contains(row.ticker))
            lastPrices.insert(row.ticker, row.last);
    }
    const std::int64_t stamp = now();

    const QJsonArray items = reply.value(QLatin1String("rows")).toArray();
    std::vector<BoardRow> rows;
    rows.reserve(size_t(items.size()));
    for (const QJsonValue& element : items) {
        const QJsonObject item = element.toObject();
        BoardRow row;
        row.ticker = item.value(QLatin1String("ticker")).toString();
        if (row.ticker.isEmpty())
            continue;
        row.name = item.value(QLatin1String("name")).toString();
        row.group = item.value(QLatin1String("group")).toString();
        row.ccy = item.value(QLatin1String("ccy")).toString();
        row.hasLast = boardNumber(item.value(QLatin1String("last")), row.last);
        row.hasChgPct = boardNumber(item.value(QLatin1String("chg_pct")), row.chgPct);
        row.hasTurnover = boardNumber(item.value(QLatin1String("turnover")), row.turnover);
        if (row.hasLast) {
            const auto before = lastPrices.constFind(row.ticker);
            // A ticker with no earlier price does not flash. From 10.00 to 10.05 the direction is
            // 1, back to 10.00 it is -1, and differences within the epsilon count as no change.
            if (before != lastPrices.cend() && std::abs(row.last - before.value()) > kBoardPriceEpsilon) {
                row.changedAtMs = stamp;
                row.direction = row.last > before.value() ? 1 : -1;
            }
        }
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    if (!flashTimer_->isActive() && flashRunning(stamp))
        flashTimer_->start();

    const QJsonObject breadth = reply.value(QLatin1String("breadth")).toObject();
    advancing_ = boardWholeNumber(breadth.value(QLatin1String("advancing")), 0);
    declining_ = boardWholeNumber(breadth.value(QLatin1String("declining")), 0);
    noPrice_ = boardWholeNumber(breadth.value(QLatin1String("no_price")), 0);
    // A missing or fractional poll_ms gives 20000; 100 is raised to 500 and 90000 lowered to
    // 60000.
    const int pollMs =
        std::clamp(boardWholeNumber(reply.value(QLatin1String("poll_ms")), kDefaultPollMs), kBoardMinPollMs, kBoardMaxPollMs);
    // Setting the interval of a running QTimer restarts its countdown, so an equal value is not
    // set again.
    if (refreshTimer()->interval() != pollMs)
        refreshTimer()->setInterval(pollMs);
    noPriceLabel_ = reply.value(QLatin1String("no_change_label")).toString(QStringLiteral("NO PRINT"));
    emptyHint_ = reply.value(QLatin1String("empty_hint")).toString();
    exchangeStamp_ = reply.value(QLatin1String("exchange_stamp")).toString();
    sortedBy_ = reply.value(QLatin1String("sorted_by")).toString();
    // A board without a label of its own keeps the chosen preset's.
    presetLabel_ = reply.value(QLatin1String("label")).toString(presetLabel_);
    missing_.clear();
    for (const QJsonValue& code : reply.value(QLatin1String("missing")).toArray()) {
        if (code.isString())
            missing_ << code.toString();
    }
    total_ = boardWholeNumber(reply.value(QLatin1String("total")), 0);

}

bool MarketBoardWindow::flashRunning(std::int64_t at) const
{
    for (const BoardRow& row : rows_) {
        // A changedAtMs of 0 marks a row whose price did not change. With 900 ms, a change is
        // still running at 899 and over at 900.
        if (row.changedAtMs > 0 && at - row.changedAtMs < kFlashMs)
            return true;
    }
    return false;
}

// The timer stops itself once no row is flashing; takeBoard starts it again at the next price
// change.
void MarketBoardWindow::onFlashTick()
{
    if (flashRunning(now()))
        markContentDirty();
    else
        flashTimer_->stop();
}

bool MarketBoardWindow::addToWatchlist(const QString& code)
{
    // The list is stored and sent joined by ",": such a code would come back as two.
    if (code.contains(u',')) {
        frame_.status = translate(QString::fromLatin1(kBoardCommaRefused));
        return false;
    }
    QStringList codes = boardWatchlist();
    // Removing before prepending keeps codes unique and moves a known one to the front: adding C
    // to "A,B,C" stores "C,A,B".
    codes.removeAll(code);
    codes.prepend(code);
    saveBoardWatchlist(codes);
    return true;
}

bool MarketBoardWindow::removeFromWatchlist(const QString& code)
{
    QStringList codes = boardWatchlist();
    // A code that was not in the list, compared with case, leaves the settings unwritten.
    if (codes.removeAll(code) == 0)
        return false;
    saveBoardWatchlist(codes);
    return true;
}

} // namespace veltrane
