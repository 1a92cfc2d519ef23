/*
 * Holds a fixed table of stock exchanges and works out, for one of them at a given instant,
 * whether it is trading and how many minutes remain until that changes. sessionStatusAt turns the
 * instant into the exchange's local date and minute of day, using a time zone cached per table
 * row, then asks tradesOn about today and the days after it. tradesOn combines the weekday mask
 * with the US holiday calendar, which applies only to exchanges listed under the New York zone.
 */
#include "panels/worldmap/WorldExchanges.h"

#include "voice/ExchangeCalendar.h"

#include <QTimeZone>

#include <array>
#include <cstring>
#include <iterator>

namespace veltrane {
namespace {

// Times are in the row's time zone, which need not be the city's own: Calgary's 570 is 9:30 in
// Toronto, and the Chicago row runs on New York time. Each session must open and close on the same
// local day, since one whose close is not above its open would never test as open. Mask 31 is
// Monday to Friday; 79 is 64 + 15, Sunday to Thursday. Rows run west to east, an order nothing
// here relies on.
constexpr WorldExchange kWorldExchanges[] = {
    {"TSX Venture Exchange", "Calgary", "America/Toronto", 51.0461, -114.0631, 570, 960, -1, -1, 31},
    {"Bolsa Mexicana de Valores", "Mexico City", "America/Mexico_City", 19.4275, -99.1672, 510, 900, -1, -1, 31},
    {"Cboe BZX U.S. Equities", "Chicago", "America/New_York", 41.8807, -87.6278, 570, 960, -1, -1, 31},
    {"Toronto Stock Exchange", "Toronto", "America/Toronto", 43.6481, -79.3818, 570, 960, -1, -1, 31},
    {"Bolsa de Valores de Lima", "Lima", "America/Lima", -12.0959, -77.0334, 510, 900, -1, -1, 31},
    {"Bolsa de Valores de Colombia", "Bogota", "America/Bogota", 4.668, -74.0555, 570, 960, -1, -1, 31},
    {"New York Stock Exchange", "New York", "America/New_York", 40.7069, -74.0113, 570, 960, -1, -1, 31},
    {"Nasdaq Stock Market", "New York", "America/New_York", 40.7069, -74.0113, 570, 960, -1, -1, 31},
    {"Santiago Stock Exchange", "Santiago", "America/Santiago", -33.4421, -70.6535, 570, 960, -1, -1, 31},
    {"Bolsas y Mercados Argentinos (BYMA)", "Buenos Aires", "America/Argentina/Buenos_Aires", -34.608, -58.3742, 630, 1020, -1, -1, 31},
    {"B3 (Brasil Bolsa Balcao)", "Sao Paulo", "America/Sao_Paulo", -23.5448, -46.6342, 600, 1015, -1, -1, 31},
    {"Euronext Lisbon", "Lisbon", "Europe/Lisbon", 38.71, -9.14, 480, 990, -1, -1, 31},
    {"Casablanca Stock Exchange", "Casablanca", "Africa/Casablanca", 33.5731, -7.5898, 570, 930, -1, -1, 31},
    {"Euronext Dublin", "Dublin", "Europe/Dublin", 53.3478, -6.2597, 480, 988, -1, -1, 31},
    {"Bolsa de Madrid (BME)", "Madrid", "Europe/Madrid", 40.4165, -3.6932, 540, 1050, -1, -1, 31},
    {"London Stock Exchange", "London", "Europe/London", 51.5155, -0.0986, 480, 990, -1, -1, 31},
    {"Euronext Paris", "Paris", "Europe/Paris", 48.8698, 2.3412, 540, 1050, -1, -1, 31},
    {"Nigerian Exchange (NGX)", "Lagos", "Africa/Lagos", 6.5244, 3.3792, 540, 960, -1, -1, 31},
    {"Euronext Brussels", "Brussels", "Europe/Brussels", 50.8476, 4.3572, 540, 1050, -1, -1, 31},
    {"Euronext Amsterdam", "Amsterdam", "Europe/Amsterdam", 52.365, 4.895, 540, 1050, -1, -1, 31},
    {"SIX Swiss Exchange", "Zurich", "Europe/Zurich", 47.3667, 8.55, 540, 1050, -1, -1, 31},
    {"Xetra (Deutsche Boerse / Frankfurt)", "Frankfurt", "Europe/Berlin", 50.1109, 8.6821, 540, 1050, -1, -1, 31},
    {"Euronext Milan (Borsa Italiana)", "Milan", "Europe/Rome", 45.4654, 9.1859, 540, 1050, -1, -1, 31},
    {"Oslo Bors (Euronext Oslo)", "Oslo", "Europe/Oslo", 59.9139, 10.7522, 540, 990, -1, -1, 31},
    {"Nasdaq Copenhagen", "Copenhagen", "Europe/Copenhagen", 55.6761, 12.5683, 540, 1020, -1, -1, 31},
    {"Vienna Stock Exchange (Wiener Boerse)", "Vienna", "Europe/Vienna", 48.2082, 16.3738, 540, 1050, -1, -1, 31},
    {"Nasdaq Stockholm", "Stockholm", "Europe/Stockholm", 59.3326, 18.0649, 540, 1050, -1, -1, 31},
    {"Warsaw Stock Exchange (GPW)", "Warsaw", "Europe/Warsaw", 52.2297, 21.0122, 540, 1020, -1, -1, 31},
    {"Athens Stock Exchange (Euronext Athens)", "Athens", "Europe/Athens", 37.9838, 23.7275, 615, 1020, -1, -1, 31},
    {"Johannesburg Stock Exchange", "Johannesburg", "Africa/Johannesburg", -26.2041, 28.0473, 540, 1020, -1, -1, 31},
    {"Borsa Istanbul", "Istanbul", "Europe/Istanbul", 41.0082, 28.9784, 600, 1080, -1, -1, 31},
    {"Egyptian Exchange", "Cairo", "Africa/Cairo", 30.0444, 31.2357, 600, 870, -1, -1, 79},
    {"Tel Aviv Stock Exchange", "Tel Aviv", "Asia/Jerusalem", 32.0853, 34.7818, 599, 1034, -1, -1, 79},
    {"Nairobi Securities Exchange", "Nairobi", "Africa/Nairobi", -1.2921, 36.8219, 570, 900, -1, -1, 31},
    {"Moscow Exchange (MOEX)", "Moscow", "Europe/Moscow", 55.7501, 37.5375, 600, 1120, -1, -1, 31},
    {"Saudi Exchange (Tadawul)", "Riyadh", "Asia/Riyadh", 24.7136, 46.6753, 600, 900, -1, -1, 79},
    {"Boursa Kuwait", "Kuwait City", "Asia/Kuwait", 29.3759, 47.9774, 540, 780, -1, -1, 79},
    {"Bahrain Bourse", "Manama", "Asia/Bahrain", 26.2235, 50.5876, 570, 780, -1, -1, 79},
    {"Qatar Stock Exchange", "Doha", "Asia/Qatar", 25.2854, 51.531, 570, 795, -1, -1, 79},
    {"Abu Dhabi Securities Exchange", "Abu Dhabi", "Asia/Dubai", 24.4539, 54.3773, 600, 900, -1, -1, 79},
    {"Dubai Financial Market", "Dubai", "Asia/Dubai", 25.2048, 55.2708, 600, 900, -1, -1, 79},
    {"BSE (Bombay Stock Exchange)", "Mumbai", "Asia/Kolkata", 18.93, 72.8334, 555, 930, -1, -1, 31},
    {"National Stock Exchange of India", "Mumbai", "Asia/Kolkata", 19.061, 72.865, 555, 930, -1, -1, 31},
    {"Stock Exchange of Thailand", "Bangkok", "Asia/Bangkok", 13.7563, 100.5018, 600, 750, 840, 990, 31},
    {"Bursa Malaysia", "Kuala Lumpur", "Asia/Kuala_Lumpur", 3.139, 101.6869, 540, 750, 870, 1005, 31},
    {"Singapore Exchange", "Singapore", "Asia/Singapore", 1.2792, 103.8523, 540, 720, 780, 1020, 31},
    {"Ho Chi Minh Stock Exchange (HOSE)", "Ho Chi Minh City", "Asia/Ho_Chi_Minh", 10.772, 106.7009, 540, 690, 780, 870, 31},
    {"Indonesia Stock Exchange", "Jakarta", "Asia/Jakarta", -6.2233, 106.8094, 540, 690, 810, 900, 31},
    {"Shenzhen Stock Exchange", "Shenzhen", "Asia/Shanghai", 22.5429, 114.0596, 570, 690, 780, 900, 31},
    {"Hong Kong Stock Exchange", "Hong Kong", "Asia/Hong_Kong", 22.2839, 114.1588, 570, 720, 780, 960, 31},
    {"Philippine Stock Exchange", "Manila", "Asia/Manila", 14.5547, 121.0244, 570, 720, 780, 885, 31},
    {"Shanghai Stock Exchange", "Shanghai", "Asia/Shanghai", 31.2304, 121.4737, 570, 690, 780, 900, 31},
    {"Taiwan Stock Exchange", "Taipei", "Asia/Taipei", 25.0339, 121.5645, 540, 810, -1, -1, 31},
    {"Korea Exchange (KRX)", "Seoul", "Asia/Seoul", 37.5251, 126.927, 540, 930, -1, -1, 31},
    {"Tokyo Stock Exchange", "Tokyo", "Asia/Tokyo", 35.6817, 139.7707, 540, 690, 750, 930, 31},
    {"Australian Securities Exchange", "Sydney", "Australia/Sydney", -33.8678, 151.2073, 600, 960, -1, -1, 31},
    {"New Zealand's Exchange (NZX)", "Wellington", "Pacific/Auckland", -41.2865, 174.7762, 600, 1005, -1, -1, 31},
};

constexpr std::size_t kExchangeCount = std::size(kWorldExchanges);
constexpr int kMinutesPerDay = 1440;
// Today and the eight days after it, so today's weekday comes round once more, at k = 7, when
// today's sessions are already over.
constexpr int kSearchDays = 9;

// Made once: a time zone is looked up in the system's database, too slow for 57 a frame.
const QTimeZone& exchangeZone(const WorldExchange& exchange)
{
    // Entry i is the zone of table row i. The static is built on the first call, and C++ makes
    // other threads wait until it is complete.
    static const std::array<QTimeZone, kExchangeCount> zones = [] {
        std::array<QTimeZone, kExchangeCount> made;
        for (std::size_t i = 0; i < kExchangeCount; ++i)
            made[i] = QTimeZone(QByteArray(kWorldExchanges[i].timeZone));
        return made;
    }();
    const std::ptrdiff_t index = &exchange - kWorldExchanges;
    if (index >= 0 && std::size_t(index) < kExchangeCount)
        return zones[std::size_t(index)];
    // An exchange from outside the table has its zone looked up on each call. The reference
    // returned is overwritten by the next such call on the same thread, so use it before asking
    // for another.
    thread_local QTimeZone other;
    other = QTimeZone(QByteArray(exchange.timeZone));
    return other;
}

bool tradesOn(const WorldExchange& exchange, const QDate& date)
{
    // Qt numbers Monday 1 and Sunday 7, hence the shift by one less: Sunday tests bit 6, value 64,
    // which is set in 79 and clear in 31.
    if ((exchange.dayMask & (1 << (date.dayOfWeek() - 1))) == 0)
        return false;
    return !followsUsHolidays(exchange) || !isExchangeHoliday(date.year(), date.month(), date.day());
}

} // namespace

std::span<const WorldExchange> worldExchanges()
{
    return kWorldExchanges;
}

bool followsUsHolidays(const WorldExchange& exchange)
{
    // The zone name decides the calendar: the Chicago row counts as US because it lists New York,
    // while Toronto, with the same hours under its own zone name, does not. A US exchange entered
    // under another zone name would lose its holidays.
    return std::strcmp(exchange.timeZone, "America/New_York") == 0;
}

SessionStatus sessionStatusAt(const WorldExchange& exchange, const QDateTime& instant)
{
    SessionStatus status;
    const QTimeZone& zone = exchangeZone(exchange);
    // An unknown zone returns the defaults: not valid, closed, and -1 minutes.
    if (!zone.isValid())
        return status;
    // Date and minute both come from the exchange's clock: Sunday 22:00 UTC is Monday 7:00 in
    // Tokyo, so m is 420 and Monday's mask bit is tested.
    const QDateTime local = instant.toTimeZone(zone);
    const QDate today = local.date();
    const int m = local.time().hour() * 60 + local.time().minute();
    const bool second = exchange.open2 >= 0;
    status.valid = true;
    // The opening minute counts as open and the closing minute as closed. Seconds are dropped, so
    // 15:59:59 is minute 959 and a close at 960 is still one minute away.
    status.open = tradesOn(exchange, today)
                  && ((exchange.open1 <= m && m < exchange.close1) || (second && exchange.open2 <= m && m < exchange.close2));
    int best = -1;
    for (int k = 0; k < kSearchDays; ++k) {
        if (!tradesOn(exchange, today.addDays(k)))
            continue;
        const int sessions[2][2] = {{exchange.open1, exchange.close1}, {exchange.open2, exchange.close2}};
        for (int s = 0; s < (second ? 2 : 1); ++s) {
            // The targets are closes when open, otherwise opens; past ones come out negative and
            // drop out. Tokyo at 11:45 is m 705, between sessions: 540 gives -165, 750 gives 45,
            // and 45 wins. New York on Friday at 17:00 is m 1020: today's open gives -450, the
            // weekend is skipped, and Monday, k = 3, gives 570 + 4320 - 1020 = 3870 unless it is a
            // holiday.
            const int candidate = (status.open ? sessions[s][1] : sessions[s][0]) + kMinutesPerDay * k - m;
            if (candidate > 0 && (best == -1 || candidate < best))
                best = candidate;
        }
    }
    status.minutesToNext = best;
    status.nextIsOpen = !status.open;
    return status;
}

} // namespace veltrane
