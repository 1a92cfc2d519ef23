#include "panels/economy/MacroSheetWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

constexpr int kMacroSheetMinWidth = 420;
constexpr int kMacroSheetMinHeight = 200;
constexpr int kMacroSheetMaxDecimals = 10;
constexpr char kMacroSheetShotVariable[] = "VELTRANE_MACROSHEETSHOT";
constexpr char kMacroSheetNoData[] = "no data";
constexpr char kMacroSheetUnavailable[] = "unavailable";
constexpr char kMacroSheetLive[] = "live";

bool macroSheetShotMode()
{
    return qEnvironmentVariableIsSet(kMacroSheetShotVariable);
}

// Whole numbers only; the rest reads as 1. Held to what a fixed-notation print can show.
int macroSheetDecimals(const QJsonValue& value)
{
    if (!value.isDouble())
        return 1;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d))
        return 1;
    return static_cast<int>(std::clamp(d, 0.0, static_cast<double>(kMacroSheetMaxDecimals)));
}

// The common "yyyy-MM-dd" without the format parser, which is far slower than the
// histories' size allows; anything else goes to QDate's own reading.
QDate macroSheetIsoDay(QStringView text)
{
    const auto digit = [&text](qsizetype i) { return text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0' : -1; };
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int parts[8];
        const qsizetype at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
        bool digits = true;
        for (int i = 0; i < 8 && digits; ++i)
            digits = (parts[i] = digit(at[i])) >= 0;
        if (digits) {
            const int year = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
            const QDate day(year, parts[4] * 10 + parts[5], parts[6] * 10 + parts[7]);
            return day.isValid() ? day : QDate();
        }
    }
    // Shorter texts cannot hold a day, month and four-digit year.
    if (text.size() < 8)
        return {};
    return QDate::fromString(text.toString(), QStringLiteral("yyyy-MM-dd"));
}

int macroSheetAllowanceDays(int periodicity)
{
    switch (periodicity) {
    case dense::Daily:
        return 8;
    case dense::Weekly:
        return 21;
    case dense::Monthly:
        return 95;
    case dense::Quarterly:
        return 220;
    case dense::Annual:
        return 600;
    default:
        return -1;
    }
}

// "mom_str" codes first, then the words of "sub".
SeriesPeriodicity macroSheetPeriodicity(const QString& code, const QString& sub)
{
    static const char* const codes[] = {"dod", "wow", "mom", "qoq", "yoy"};
    static const char* const words[] = {"daily", "weekly", "monthly", "quarterly", "annual"};
    for (int i = 0; i < 5; ++i)
        if (code.contains(QLatin1String(codes[i])))
            return static_cast<SeriesPeriodicity>(i + 1);
    for (int i = 0; i < 5; ++i)
        if (sub.contains(QLatin1String(words[i])))
            return static_cast<SeriesPeriodicity>(i + 1);
    return dense::NoPeriod;
}

bool macroSheetNumber(const QJsonObject& object, QLatin1String key, double& out)
{
    const QJsonValue value = object.value(key);
    out = value.isDouble() ? value.toDouble() : 0.0;
    return value.isDouble();
}

} // namespace

MacroSheetWindow::MacroSheetWindow(EngineHandle* engine, const QString& title, const QString& source,
                                   QWidget* parent)
    : PerfPanel(parent), engine_(engine), title_(title), source_(source)
{
    setMinimumSize(kMacroSheetMinWidth, kMacroSheetMinHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_MouseTracking);
}

MacroSheetWindow::MacroSheetWindow(EngineHandle* engine, const QString& title, const QString& source,
                                   QList<MacroSheetSeries> series, QWidget* parent)
    : MacroSheetWindow(engine, title, source, parent)
{
    series_.reserve(series.size());
    for (MacroSheetSeries& spec : series) {
        MacroSeriesRow row;
        static_cast<MacroSheetSeries&>(row) = std::move(spec);
        series_.append(std::move(row));
    }
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &MacroSheetWindow::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &MacroSheetWindow::onFetchFailed);
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &MacroSheetWindow::refresh);
    refreshTimer_->start(kRefreshIntervalMs);
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(kRetryIntervalMs);
    connect(retryTimer_, &QTimer::timeout, this, &MacroSheetWindow::refresh);
    refresh();
}

MacroSheetWindow::MacroSheetWindow(EngineHandle* engine, const QString& title, const QString& source,
                                   const QString& sheetPath, QWidget* parent)
    : MacroSheetWindow(engine, title, source, QList<MacroSheetSeries>{}, parent)
{
    sheetPath_ = sheetPath;
    refresh();
}

void MacroSheetWindow::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    refresh();
}

void MacroSheetWindow::refresh()
{
    if (macroSheetShotMode() || !isVisible())
        return;
    fetchCursor_ = 0;
    failures_ = 0;
    if (!sheetPath_.isEmpty()) {
        fetcher_->fetch(sheetPath_, kSheetTimeoutMs);
        return;
    }
    fetchNextSeries();
}

void MacroSheetWindow::fetchNextSeries()
{
    if (macroSheetShotMode())
        return;
    if (fetchCursor_ < static_cast<std::size_t>(series_.size())) {
        const QString& path = series_[static_cast<qsizetype>(fetchCursor_)].path;
        // A row without a path of its own has nothing to ask for.
        if (path.isEmpty())
            return failCurrentSeries(QString::fromLatin1(kMacroSheetUnavailable));
        fetcher_->fetch(path, kSeriesTimeoutMs);
        return;
    }
    lastUpdatedMs_ = QDateTime::currentMSecsSinceEpoch();
    if (failures_ > 0 && !retryTimer_->isActive())
        retryTimer_->start();
    contentChanged();
}

void MacroSheetWindow::onFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    const bool hasRows = object.contains(QLatin1String("rows"));
    // Only the screenshot fixtures decide by content: a live sheet keeps to its own mode,
    // or a stray table reply would replace the series list with rows that have no paths.
    if (hasRows && (!sheetPath_.isEmpty() || macroSheetShotMode()))
        return applySheetRows(object);
    if (!sheetPath_.isEmpty() && !macroSheetShotMode())
        return failSheet(QString::fromLatin1(kMacroSheetNoData));
    if (fetchCursor_ >= static_cast<std::size_t>(series_.size()))
        return;
    MacroSeriesRow& row = series_[static_cast<qsizetype>(fetchCursor_)];
    if (hasRows || !parseMacroSeries(object, row))
        return failCurrentSeries(QString::fromLatin1(kMacroSheetNoData));
    ++fetchCursor_;
    contentChanged();
    fetchNextSeries();
}

PanelDataState MacroSheetWindow::dataState() const
{
    const bool anyValue =
        std::any_of(series_.cbegin(), series_.cend(), [](const MacroSeriesRow& row) { return row.hasValue; });
    const bool allAnswered = !series_.isEmpty() && fetchCursor_ >= static_cast<std::size_t>(series_.size());
    return panelDataStateOf(allAnswered, anyValue, failures_ > 0 || sheetDown_);
}

void MacroSheetWindow::onFetchFailed(const QString& reason)
{
    if (!sheetPath_.isEmpty())
        return failSheet(reason);
    if (fetchCursor_ < static_cast<std::size_t>(series_.size()))
        failCurrentSeries(reason.isEmpty() ? QString::fromLatin1(kMacroSheetUnavailable) : reason);
}

void MacroSheetWindow::failCurrentSeries(const QString& error)
{
    series_[static_cast<qsizetype>(fetchCursor_)].error = error;
    ++failures_;
    ++fetchCursor_;
    contentChanged();
    fetchNextSeries();
}

void MacroSheetWindow::failSheet(const QString& reason)
{
    for (MacroSeriesRow& row : series_)
        if (!row.hasValue)
            row.error = reason;
    failures_ = static_cast<int>(series_.size());
    sheetDown_ = series_.isEmpty();
    if (!retryTimer_->isActive())
        retryTimer_->start();
    contentChanged();
}

void MacroSheetWindow::noteCommonLabel(const QString& text, QString& common, bool& mixed)
{
    if (text.isEmpty() || mixed)
        return;
    if (common.isEmpty()) {
        common = text;
    } else if (common != text) {
        mixed = true;
        common.clear();
    }
}

namespace {

QDate macroSheetToday()
{
    return QDateTime::fromMSecsSinceEpoch(depthClockMs()).date();
}

} // namespace

bool MacroSheetWindow::parseMacroSeries(const QJsonObject& object, MacroSeriesRow& row)
{
    return readSeries(object, row, macroSheetToday());
}

bool MacroSheetWindow::readSeries(const QJsonObject& object, MacroSeriesRow& row, const QDate& today)
{
    const QJsonValue value = object.value(QLatin1String("value"));
    if (object.isEmpty() || !value.isDouble() ||
        object.value(QLatin1String("data_state")).toString() != QLatin1String(kMacroSheetLive))
        return false;
    const auto text = [&object](const char* key) { return object.value(QLatin1String(key)).toString(); };

    row.hasValue = true;
    row.error.clear();
    row.value = value.toDouble();
    row.prefix = text("prefix");
    row.suffix = text("suffix");
    row.decimals = macroSheetDecimals(object.value(QLatin1String("decimals")));
    row.hasMom = macroSheetNumber(object, QLatin1String("mom"), row.mom);
    row.hasYoy = macroSheetNumber(object, QLatin1String("yoy_pct"), row.yoyPct);
    row.hasAvg = macroSheetNumber(object, QLatin1String("avg"), row.avg);
    noteCommonLabel(text("range_label"), commonRangeLabel_, rangeLabelMixed_);
    noteCommonLabel(text("avg_label"), commonAvgLabel_, avgLabelMixed_);
    const bool hasLo = macroSheetNumber(object, QLatin1String("range_lo"), row.rangeLo);
    const bool hasHi = macroSheetNumber(object, QLatin1String("range_hi"), row.rangeHi);
    row.hasRange = hasLo && hasHi && row.rangeHi > row.rangeLo;

    const QJsonArray spark = object.value(QLatin1String("spark")).toArray();
    row.spark.clear();
    row.spark.reserve(static_cast<std::size_t>(spark.size()));
    for (const QJsonValue& point : spark)
        row.spark.push_back(point.isDouble() ? point.toDouble() : 0.0);
    const QJsonArray dates = object.value(QLatin1String("spark_dates")).toArray();
    row.sparkDates.clear();
    row.sparkDays.clear();
    if (static_cast<std::size_t>(dates.size()) == row.spark.size()) {
        row.sparkDates.reserve(dates.size());
        row.sparkDays.reserve(static_cast<std::size_t>(dates.size()));
        for (const QJsonValue& date : dates) {
            row.sparkDates.append(date.toString());
            row.sparkDays.push_back(parseObservationDate(row.sparkDates.constLast()));
        }
    }

    row.sub = text("sub");
    const QString code = text("mom_str").toLower();
    const QString sub = row.sub.toLower();
    row.periodicity = macroSheetPeriodicity(code, sub);

    row.asOf = text("as_of");
    row.ageDays = -1;
    row.overdue = false;
    const QDate observed = parseObservationDate(row.asOf);
    if (observed.isValid()) {
        row.ageDays = static_cast<int>(observed.daysTo(today));
        const int allowance = macroSheetAllowanceDays(dense::periodicityOf(code.isEmpty() ? sub : code));
        row.overdue = allowance >= 0 && row.ageDays > allowance;
    }
    return true;
}

void MacroSheetWindow::applySheetRows(const QJsonObject& object)
{
    const QJsonArray rows = object.value(QLatin1String("rows")).toArray();
    QList<MacroSeriesRow> rebuilt;
    rebuilt.reserve(rows.size());
    // One local date for the whole reply: reading the time zone per row costs more than the row.
    const QDate today = macroSheetToday();
    for (const QJsonValue& element : rows) {
        const QJsonObject fields = element.toObject();
        MacroSeriesRow row;
        row.group = fields.value(QLatin1String("group")).toString();
        row.label = fields.value(QLatin1String("label")).toString();
        if (!readSeries(fields, row, today)) {
            row.hasValue = false;
            row.error = QString::fromLatin1(kMacroSheetNoData);
            ++failures_;
        }
        rebuilt.append(std::move(row));
    }
    if (!rebuilt.isEmpty())
        series_ = std::move(rebuilt);
    sheetDown_ = false;
    fetchCursor_ = static_cast<std::size_t>(series_.size());
    lastUpdatedMs_ = QDateTime::currentMSecsSinceEpoch();
    contentChanged();
}

QString MacroSheetWindow::formatSeriesValue(const MacroSeriesRow& row, double number)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return row.prefix + english.toString(number, 'f', std::max(row.decimals, 0));
}

QString MacroSheetWindow::formatSignedFixed(double number, int precision)
{
    QString text = QString::asprintf("%+.*f", std::max(precision, 0), number);
    text.replace(u'-', u'\u2212');
    return text;
}

QDate MacroSheetWindow::parseObservationDate(const QString& text)
{
    const QDate day = macroSheetIsoDay(QStringView(text).left(10));
    if (day.isValid())
        return day;
    if (text.size() >= 7) {
        const QDate month = macroSheetIsoDay(QString(text.left(7) + QLatin1String("-01")));
        if (month.isValid())
            return QDate(month.year(), month.month(), month.daysInMonth());
    }
    bool converted = false;
    const int year = QStringView(text).left(4).toInt(&converted, 10);
    if (converted && year >= 1901 && year <= 2199)
        return QDate(year, 12, 31);
    return {};
}

bool MacroSheetWindow::percentChangeReadable(const MacroSeriesRow& row, double base, double current)
{
    if (std::abs(base) < 1e-9 || (current > 0) != (base > 0))
        return false;
    // A base near zero beside the size the series has had (a net position passing through
    // it) makes a percentage of thousands that says nothing.
    double largest = 0;
    for (const double value : row.spark)
        largest = std::max(largest, std::abs(value));
    return std::abs(base) >= largest * kReadablePercentBase;
}

MacroSheetWindow::MonthChange MacroSheetWindow::changeOverMonths(const MacroSeriesRow& row, int months)
{
    const std::size_t n = row.spark.size();
    if (n < 2 || static_cast<std::size_t>(row.sparkDates.size()) != n)
        return {};
    const bool cached = row.sparkDays.size() == n;
    const auto dayAt = [&row, cached](std::size_t i) {
        return cached ? row.sparkDays[i] : parseObservationDate(row.sparkDates[static_cast<qsizetype>(i)]);
    };
    const QDate last = dayAt(n - 1);
    if (!last.isValid())
        return {};
    const QDate target = last.addMonths(-months);
    const QDate first = dayAt(0);
    const qint64 span = first.isValid() ? first.daysTo(last) : 0;
    const qint64 spacing = span < 1 ? 1 : std::max<qint64>(span / static_cast<qint64>(n - 1), 1);
    const qint64 tolerance = std::clamp<qint64>(2 * spacing, 7, 45);
    if (30 * months + tolerance < spacing)
        return {};

    std::size_t best = n;
    qint64 bestDistance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const QDate day = dayAt(i);
        if (!day.isValid())
            continue;
        const qint64 distance = std::llabs(day.daysTo(target));
        if (best == n || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best == n || bestDistance > tolerance)
        return {};
    const double base = row.spark[best];
    const double current = row.value;
    if (row.suffix == QLatin1String("%"))
        return {current - base, true, true};
    if (!percentChangeReadable(row, base, current))
        return {};
    return {(current / base - 1.0) * 100.0, false, true};
}

void MacroSheetWindow::activateRow(int row)
{
    if (row < 0 || row >= series_.size() || series_[row].catalogKey.isEmpty())
        return;
    emit seriesActivated(series_[row].catalogKey);
}

void MacroSheetWindow::contentChanged()
{
    ++dataSerial_;
    markContentDirty();
}

} // namespace veltrane
