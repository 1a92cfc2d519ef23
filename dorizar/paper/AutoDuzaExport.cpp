// The duza's record export: a read-only view of its rules, today's levels, the open trade
// and the statistics of the whole record, for whatever reads the configured file.
#include "paper/AutoDuza.h"

#include "marketdata/DepthBook.h"
#include "services/SaveFileCommit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>

namespace veltrane {

// The checks run from strongest to weakest, and the first that holds names the row. A closed day
// therefore hides every flag of its levels, and a level flagged both inTrade and done reads "in
// trade". Only when no flag is set does the level's own text in why come through, and it may be
// empty.
QString duzaLevelRowState(const AutoDuzaDay& day, const DuzaLevelState& s)
{
    if (day.closed)
        return QStringLiteral("session closed");
    if (s.inTrade)
        return QStringLiteral("in trade");
    if (s.resting)
        return QStringLiteral("resting");
    if (s.done)
        return QStringLiteral("done");
    return s.why;
}

// The record's statistics over its closed trades, in ledger order.
QJsonObject duzaRecordStats(const QList<DuzaTrade>& trades, const AutoDuzaRules& rules)
{
    int count = 0;
    int wins = 0;
    int losses = 0;
    double pts = 0.0;
    double usd = 0.0;
    // running is the sum of points so far, peak its highest value and drawdown the deepest drop
    // below that peak, so drawdown is zero or negative. Trades of +10, -4, -3 and +5 give running
    // sums of 10, 6, 3 and 8, and a drawdown of 3 - 10 = -7. Because peak starts at 0, a first
    // trade of -5 already counts as a drawdown of -5. The result depends on the order of the
    // trades.
    double running = 0.0;
    double peak = 0.0;
    double drawdown = 0.0;
    // QHash has no stable order, so the two lists remember in which order dates and sessions first
    // appeared and the hashes only hold the sums.
    QStringList dates;
    QHash<QString, double> dayPts;
    QStringList sessionOrder;
    QHash<QString, QList<double>> sessionPts;
    for (const DuzaTrade& t : trades) {
        // An exitAt of 0 marks a trade that is still open; it enters no figure here.
        if (t.exitAt == 0)
            continue;
        const double p = t.pts;
        ++count;
        // A trade at exactly zero points counts as a trade but as neither win nor loss, so wins
        // and losses may add up to less than count.
        if (p > 0.0)
            ++wins;
        else if (p < 0.0)
            ++losses;
        pts += p;
        usd += t.usd;
        running += p;
        peak = std::max(peak, running);
        drawdown = std::min(drawdown, running - peak);
        // This test has to come before the addition below: operator[] inserts a missing date at
        // 0.0, after which contains would be true and the date would never reach the list.
        if (!dayPts.contains(t.date))
            dates.append(t.date);
        dayPts[t.date] += p;
        // Trades without a session name are counted together with those of "cash".
        const QString session = t.session.isEmpty() ? QStringLiteral("cash") : t.session;
        if (!sessionPts.contains(session))
            sessionOrder.append(session);
        sessionPts[session].append(p);
    }
    QJsonArray byDay;
    int green = 0;
    // Both extremes start at zero, so a record of losing days only reports a best day of 0, and
    // one of winning days only a worst day of 0.
    double best = 0.0;
    double worst = 0.0;
    for (const QString& date : dates) {
        const double d = dayPts.value(date);
        byDay.append(QJsonObject{{QStringLiteral("date"), date},
                                 {QStringLiteral("pts"), d},
                                 {QStringLiteral("usd"), d * rules.qty * rules.pointValue}});
        if (d > 0.0)
            ++green;
        best = std::max(best, d);
        worst = std::min(worst, d);
    }
    QJsonObject bySession;
    for (const QString& session : sessionOrder) {
        // value() returns a temporary; binding it to a const reference keeps it alive until the
        // end of this loop pass.
        const QList<double>& list = sessionPts.value(session);
        const auto sessionWins = static_cast<int>(std::count_if(list.cbegin(), list.cend(), [](double p) { return p > 0.0; }));
        double sum = 0.0;
        for (const double p : list)
            sum += p;
        bySession.insert(session, QJsonObject{{QStringLiteral("trades"), static_cast<int>(list.size())},
                                              {QStringLiteral("wins"), sessionWins},
                                              {QStringLiteral("pts"), sum},
                                              {QStringLiteral("winRate"),
                                               list.isEmpty() ? 0.0 : double(sessionWins) / double(list.size())}});
    }
    // Win rates are fractions from 0 to 1 over all closed trades, flat ones included: one win, one
    // loss and one flat trade give 0.333. With no closed trade the rate is 0, which avoids
    // dividing by zero.
    return {{QStringLiteral("days"), static_cast<int>(dates.size())},
            {QStringLiteral("greenDays"), green},
            {QStringLiteral("trades"), count},
            {QStringLiteral("wins"), wins},
            {QStringLiteral("losses"), losses},
            {QStringLiteral("winRate"), count > 0 ? double(wins) / double(count) : 0.0},
            {QStringLiteral("pts"), pts},
            {QStringLiteral("usd"), usd},
            {QStringLiteral("maxDrawdownPts"), drawdown},
            {QStringLiteral("bestDayPts"), best},
            {QStringLiteral("worstDayPts"), worst},
            {QStringLiteral("byDay"), byDay},
            {QStringLiteral("bySession"), bySession}};
}

namespace {

} // namespace

QJsonObject AutoDuza::exportJson() const
{
    const AutoDuzaRules& rules = model.rules;
    // The clock is read once here, so the session, today's date and updatedAt all describe the
    // same moment.
    const int64_t now = depthClockMs();
    const DuzaEasternDay clockNow = duzaEasternDay(now);
    const int s = activeSession(rules, clockNow.minute);
    // Inside a session the day is that session's own date key, which is what day.date and the
    // trades' dates are compared with below. With no active session, s is negative and the plain
    // Eastern date is used.
    const QString today = s >= 0 ? duzaDateKey(rules.sessions.at(s), clockNow.minute, clockNow.date, clockNow.weekday).first
                                 : clockNow.date;

    QString regime;
    QJsonArray levels;
    for (const AutoDuzaDay& day : model.days) {
        if (day.date.isEmpty() || day.date != today)
            continue;
        // Several sessions can share the date, so the first one with a regime supplies it.
        if (regime.isEmpty())
            regime = day.regime;
        const AutoDuzaSession session = duzaSessionAt(rules.sessions, day.sessionIndex);
        for (const DuzaLevelState& st : day.levelStates) {
            // A leg index outside the session's legs gives an empty leg name instead of an access
            // out of range.
            const QString leg = st.legIndex >= 0 && st.legIndex < session.legs.size() ? session.legs.at(st.legIndex).id
                                                                                       : QString();
            levels.append(QJsonObject{{QStringLiteral("session"), session.id},
                                      {QStringLiteral("key"), st.level.key},
                                      {QStringLiteral("label"), st.level.label},
                                      {QStringLiteral("price"), st.level.price},
                                      {QStringLiteral("side"), st.level.buy ? QStringLiteral("buy") : QStringLiteral("sell")},
                                      {QStringLiteral("entry"), st.entryPx},
                                      {QStringLiteral("touches"), st.touches},
                                      {QStringLiteral("leg"), leg},
                                      {QStringLiteral("state"), duzaLevelRowState(day, st)}});
        }
    }
    // These figures cover every session of the date, not just the active one. An open trade is
    // listed in todayTrades but adds nothing to the points, dollars, wins or losses.
    QJsonArray todayTrades;
    double todayPts = 0.0;
    double todayUsd = 0.0;
    int wins = 0;
    int losses = 0;
    for (const DuzaTrade& t : model.trades) {
        if (t.date != today)
            continue;
        todayTrades.append(t.toJson());
        if (t.exitAt == 0)
            continue;
        todayPts += t.pts;
        todayUsd += t.usd;
        if (t.pts > 0.0)
            ++wins;
        else if (t.pts < 0.0)
            ++losses;
    }
    const QJsonObject todayObject{{QStringLiteral("date"), today},
                                  {QStringLiteral("session"), s >= 0 ? rules.sessions.at(s).id : QString()},
                                  {QStringLiteral("regime"), regime},
                                  {QStringLiteral("levels"), levels},
                                  {QStringLiteral("trades"), todayTrades},
                                  {QStringLiteral("pts"), todayPts},
                                  {QStringLiteral("usd"), todayUsd},
                                  {QStringLiteral("wins"), wins},
                                  {QStringLiteral("losses"), losses}};

    QJsonArray recent;
    const int n = model.trades.size();
    // Takes the last 60 trades, oldest first: with 75 trades it starts at index 15, with 12 at
    // index 0.
    for (int i = std::max(0, n - 60); i < n; ++i)
        recent.append(model.trades.at(i).toJson());
    // A negative index means that no trade is open, and "open" is then written as null.
    const int open = model.openTradeIndex();
    // Shortest text that reads back to the same value.
    const QString costs = rules.costPts > 0.0
                              ? QStringLiteral("%1 pt per round trip").arg(QString::number(rules.costPts, 'g', QLocale::FloatingPointShortest))
                              : QStringLiteral("none");
    return {{QStringLiteral("v"), 1},
            {QStringLiteral("book"), QStringLiteral("SIM")},
            {QStringLiteral("symbol"), rules.symbol},
            {QStringLiteral("updatedAt"), QDateTime::fromMSecsSinceEpoch(now).toUTC().toString(Qt::ISODate)},
            {QStringLiteral("armed"), model.armed},
            {QStringLiteral("status"), statusLine()},
            {QStringLiteral("costs"), costs},
            {QStringLiteral("config"), rules.toJson()},
            {QStringLiteral("today"), todayObject},
            {QStringLiteral("open"), open >= 0 ? QJsonValue(model.trades.at(open).toJson()) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("record"), duzaRecordStats(model.trades, rules)},
            {QStringLiteral("recent"), recent}};
}

namespace {

// The record goes where the user pointed it, into a folder that is there: none is made.
QString commitExport(const QString& path, const QByteArray& document, StateFileWriter::Stage* stage)
{
    // QSaveFile collects the bytes in a temporary file and replaces the target only on commit, so
    // a return before that leaves the previous export in place. stage is set only on failure, next
    // to the error text; success returns an empty string.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *stage = StateFileWriter::Stage::Open;
        return file.errorString();
    }
    if (file.write(document) != document.size()) {
        *stage = StateFileWriter::Stage::Write;
        return file.errorString();
    }
    if (!commitSaveFile(file, "AutoDuza::writeExport")) {
        *stage = StateFileWriter::Stage::Commit;
        return file.errorString();
    }
    return {};
}

} // namespace

// The pending mark and the time are settled before the path is looked at, so a request made
// without a path is dropped and does not stay pending.
void AutoDuza::writeExport()
{
    exportPending = false;
    lastExportMs = depthClockMs();
    if (exportPath.isEmpty())
        return;
    // The writer is made at the first export that has a path and then kept, so its quit handler is
    // connected just once.
    if (!exportWriter) {
        exportWriter = std::make_unique<StateFileWriter>(
            this, "autodesk", [this](const StateFileWriter::Outcome& outcome) { onExportWritten(outcome); });
        exportWriter->setCommit(commitExport);
        // The export keeps its own two-second clock.
        exportWriter->setSpacingMs(0);
        // Flushes the writer when the application quits, so that an export handed over shortly
        // before is not left behind.
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { exportWriter->flush(); });
    }
    // The JSON is built here, on the caller's thread, and the writer receives finished bytes; it
    // never reads the model.
    exportWriter->write(exportPath, QJsonDocument(exportJson()).toJson(QJsonDocument::Compact));
}

void AutoDuza::onExportWritten(const StateFileWriter::Outcome& outcome)
{
    // An outcome can arrive after the path has changed. A failure for the former path is ignored,
    // as it must not clear the new one.
    if (outcome.landed() || outcome.path != exportPath)
        return;
    emit logLine(QStringLiteral("Could not write the record to %1.").arg(outcome.path));
    // A file that can't be opened ends exporting for this path: once it is cleared, writeExport
    // returns early and the message isn't repeated at every export. After a failed write or commit
    // the path stays, and the next export tries again.
    if (outcome.stage == StateFileWriter::Stage::Open)
        exportPath.clear();
}

} // namespace veltrane
