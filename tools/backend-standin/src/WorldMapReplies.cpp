#include "WorldMapReplies.h"

#include "CommodityReplies.h"
#include "InventedNames.h"
#include "MacroSheetReplies.h"
#include "Market.h"
#include "RatesCreditReplies.h"
#include "SeriesDocument.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrane::standin {

namespace {

constexpr char kLivePrefix[] = "/api/panels/world-map/";
constexpr char kStaticPrefix[] = "/map-data/";
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr int64_t kDayMs = 24 * kHourMs;
// Live layers move on in steps of this much, so the 60 s refresh sees them change now and then.
constexpr int64_t kLiveStepMs = 10 * kMinuteMs;

struct Country {
    const char* iso2;
    const char* name;
    const char* etf;
    double gdpBn;
    double populationM;
    double cpiYoy;
    double unemploymentPct;
    double debtGdp;
    double risk;  // the usual geopolitical event severity, 0 to 1
};

constexpr Country kCountries[] = {
    {"US", "United States", "SPY", 27360, 335.0, 3.2, 4.0, 122.0, 0.30},
    {"CN", "China", "MCHI", 17790, 1410.0, 0.4, 5.1, 84.0, 0.55},
    {"JP", "Japan", "EWJ", 4210, 124.5, 2.7, 2.5, 252.0, 0.15},
    {"DE", "Germany", "EWG", 4460, 84.5, 2.4, 3.2, 64.0, 0.12},
    {"IN", "India", "INDA", 3550, 1430.0, 4.9, 7.8, 83.0, 0.40},
    {"GB", "United Kingdom", "EWU", 3340, 68.3, 3.1, 4.3, 101.0, 0.18},
    {"FR", "France", "EWQ", 3030, 68.2, 2.3, 7.4, 111.0, 0.20},
    {"IT", "Italy", "EWI", 2250, 58.8, 1.3, 6.8, 137.0, 0.14},
    {"BR", "Brazil", "EWZ", 2170, 216.4, 4.4, 7.5, 84.0, 0.32},
    {"CA", "Canada", "EWC", 2140, 40.1, 2.6, 6.2, 107.0, 0.10},
    {"RU", "Russia", "ERUS", 2020, 143.8, 8.6, 2.6, 20.0, 0.80},
    {"MX", "Mexico", "EWW", 1790, 128.5, 4.7, 2.8, 53.0, 0.38},
    {"KR", "South Korea", "EWY", 1710, 51.7, 2.6, 2.8, 55.0, 0.33},
    {"AU", "Australia", "EWA", 1720, 26.6, 3.6, 4.0, 49.0, 0.08},
    {"ES", "Spain", "EWP", 1580, 48.4, 2.9, 11.6, 107.0, 0.12},
    {"ID", "Indonesia", "EIDO", 1370, 277.5, 2.8, 5.3, 39.0, 0.28},
    {"TR", "Turkey", "TUR", 1110, 85.3, 58.5, 9.1, 29.0, 0.55},
    {"SA", "Saudi Arabia", "KSA", 1070, 36.9, 1.6, 4.4, 26.0, 0.50},
    {"NL", "Netherlands", "EWN", 1120, 17.9, 3.2, 3.6, 46.0, 0.08},
    {"CH", "Switzerland", "EWL", 885, 8.8, 1.1, 2.3, 38.0, 0.05},
    {"PL", "Poland", "EPOL", 810, 36.7, 3.8, 2.9, 50.0, 0.35},
    {"TW", "Taiwan", "EWT", 756, 23.4, 2.2, 3.4, 27.0, 0.62},
    {"SE", "Sweden", "EWD", 593, 10.5, 2.4, 8.3, 32.0, 0.10},
    {"IL", "Israel", "EIS", 510, 9.8, 3.1, 3.2, 62.0, 0.85},
    {"AR", "Argentina", "ARGT", 640, 46.7, 180.0, 7.6, 85.0, 0.35},
    {"ZA", "South Africa", "EZA", 377, 60.4, 5.1, 32.1, 74.0, 0.36},
    {"EG", "Egypt", "EGPT", 396, 112.7, 28.0, 6.9, 92.0, 0.58},
    {"NG", "Nigeria", "NGE", 363, 223.8, 31.0, 5.0, 39.0, 0.60},
    {"AE", "United Arab Emirates", "UAE", 504, 9.5, 2.3, 2.7, 31.0, 0.30},
    {"IR", "Iran", "", 404, 89.2, 37.0, 8.1, 34.0, 0.82},
    {"UA", "Ukraine", "", 179, 37.0, 6.5, 14.0, 84.0, 0.95},
    {"PK", "Pakistan", "PAK", 338, 240.5, 12.0, 8.5, 74.0, 0.62},
    {"VN", "Vietnam", "VNM", 430, 98.9, 3.5, 2.3, 34.0, 0.22},
    {"CL", "Chile", "ECH", 335, 19.6, 4.2, 8.7, 39.0, 0.18},
    {"CO", "Colombia", "GXG", 364, 52.1, 6.6, 10.2, 55.0, 0.42},
    {"VE", "Venezuela", "", 97, 28.8, 48.0, 6.2, 160.0, 0.66},
    {"KP", "North Korea", "", 28, 26.2, 0.0, 0.0, 0.0, 0.74},
    {"SY", "Syria", "", 9, 23.2, 40.0, 13.0, 100.0, 0.80},
    {"SD", "Sudan", "", 30, 48.1, 90.0, 19.0, 190.0, 0.88},
    {"YE", "Yemen", "", 19, 34.4, 15.0, 17.0, 60.0, 0.84},
    {"MM", "Myanmar", "", 64, 54.6, 22.0, 3.0, 62.0, 0.72},
    {"BY", "Belarus", "", 72, 9.2, 5.0, 3.6, 40.0, 0.54},
};

constexpr const char* kHeadlineTemplates[] = {
    "%1: border clashes reported overnight",    "%1: talks on ceasefire stall again",
    "%1: protests spread to the capital",       "%1: new export curbs announced",
    "%1: drone strikes hit energy sites",       "%1: parliament calls snap vote",
    "%1: naval drills near disputed waters",    "%1: central bank intervenes after selloff",
    "%1: curfew extended in two provinces",     "%1: shipping insurers widen war-risk zone",
};

struct Zone {
    const char* name;
    double lat;
    double lon;
    double spread;  // degrees
};

constexpr Zone kSeismicZones[] = {
    {"Honshu, Japan", 37.5, 142.0, 3.0},      {"Ryukyu Islands, Japan", 26.5, 128.5, 2.5},
    {"central Chile", -33.0, -72.0, 4.0},     {"southern Peru", -16.0, -74.0, 2.5},
    {"Sumatra, Indonesia", -1.5, 99.5, 3.0},  {"Banda Sea", -6.5, 129.0, 3.0},
    {"Andreanof Islands, Alaska", 51.5, -176.0, 4.0}, {"southern California", 34.5, -117.5, 1.5},
    {"Oaxaca, Mexico", 16.0, -97.5, 2.0},     {"western Turkey", 39.0, 28.0, 2.0},
    {"southern Iran", 28.0, 56.0, 2.5},       {"central Nepal", 28.0, 85.0, 1.5},
    {"Mindanao, Philippines", 7.0, 126.5, 2.5}, {"Tonga", -20.0, -174.5, 2.5},
    {"North Island, New Zealand", -38.5, 177.0, 2.0}, {"Kamchatka, Russia", 53.0, 160.0, 2.5},
    {"Reykjanes, Iceland", 63.9, -22.3, 0.6}, {"central Greece", 38.5, 22.5, 1.5},
};

struct StormBasin {
    double lat;
    double lon;
    double driftLat;  // degrees a day
    double driftLon;
    // Where a storm forms about the basin's point, and whether the basin is never quiet.
    double spreadDeg = 2.0;
    bool everyWeek = false;
};

constexpr StormBasin kStormBasins[] = {
    {15.5, -52.0, 0.9, -2.4}, {16.0, 136.0, 1.0, -1.8}, {13.0, 88.0, 0.5, -0.4}, {-14.5, 72.0, -0.8, -1.5},
    // The Gulf's storm drifts onto the Texas and Louisiana refineries, so the map's storm
    // signal has something to warn of.
    {27.2, -91.8, 0.2, -0.4, 0.2, true},
};

constexpr const char* kStormNames[] = {"Arlen", "Bethany", "Corin", "Delphine", "Emory", "Fayette",
                                       "Gideon", "Halcy", "Ivor", "Jessa", "Kellan", "Liora"};

constexpr Zone kFireRegions[] = {
    {"northern California", 39.5, -121.5, 2.0}, {"British Columbia", 53.5, -122.5, 3.0},
    {"Alberta", 56.5, -115.0, 3.0},            {"Yakutia", 62.0, 128.0, 5.0},
    {"Mato Grosso", -12.5, -55.0, 4.0},        {"Angola", -12.0, 18.5, 4.0},
    {"Democratic Republic of the Congo", -6.0, 24.0, 4.0}, {"Northern Territory", -15.0, 133.0, 4.0},
    {"Greece", 38.5, 23.0, 1.0},               {"Kalimantan", -1.0, 113.5, 2.5},
    {"Myanmar", 21.0, 96.5, 2.0},              {"Sahel", 10.0, 5.0, 4.0},
};

struct Volcano {
    const char* name;
    double lat;
    double lon;
};

constexpr Volcano kVolcanoes[] = {
    {"Etna", 37.75, 14.99},        {"Stromboli", 38.79, 15.21},     {"Kilauea", 19.41, -155.29},
    {"Popocatepetl", 19.02, -98.62}, {"Sakurajima", 31.59, 130.66}, {"Merapi", -7.54, 110.45},
    {"Semeru", -8.11, 112.92},     {"Klyuchevskoy", 56.06, 160.64}, {"Shiveluch", 56.65, 161.36},
    {"Fuego", 14.47, -90.88},      {"Sangay", -2.0, -78.34},        {"Taal", 14.0, 120.99},
    {"Mayon", 13.26, 123.69},      {"Great Sitkin", 52.08, -176.13}, {"Nyiragongo", -1.52, 29.25},
    {"Fagradalsfjall", 63.9, -22.27},
};

constexpr const char* kVolcanoColors[] = {"GREEN", "YELLOW", "ORANGE", "RED"};
constexpr const char* kVolcanoAlerts[] = {"NORMAL", "ADVISORY", "WATCH", "WARNING"};

struct Waypoint {
    double lat;
    double lon;
};

struct Lane {
    const char* name;
    int tier;
    const char* traffic;  // the ship type that dominates it
    std::initializer_list<Waypoint> waypoints;
};

const Lane kLanes[] = {
    {"Asia - Europe via Suez", 1, "Container Ship",
     {{31.2, 122.5}, {22.0, 115.5}, {10.0, 110.0}, {1.3, 104.2}, {5.5, 95.0}, {5.9, 80.5}, {12.6, 43.4},
      {20.0, 38.5}, {27.5, 33.8}, {30.0, 32.55}, {31.6, 32.3}, {35.5, 15.0}, {36.0, -5.6}, {43.0, -9.8},
      {48.5, -5.5}, {51.0, 1.5}, {51.95, 3.9}}},
    {"Transpacific", 1, "Container Ship",
     {{31.2, 122.5}, {34.5, 140.5}, {42.0, 160.0}, {47.0, -175.0}, {46.0, -150.0}, {40.0, -130.0}, {33.7, -118.3}}},
    {"Transatlantic", 1, "Container Ship",
     {{51.95, 3.9}, {50.0, -2.0}, {49.0, -10.0}, {46.0, -30.0}, {42.0, -55.0}, {40.4, -73.8}}},
    {"Persian Gulf - Asia", 1, "Crude Oil Tanker",
     {{27.0, 50.5}, {26.57, 56.25}, {22.6, 60.5}, {12.0, 66.0}, {5.9, 80.5}, {5.5, 95.0}, {1.43, 102.5},
      {1.3, 104.2}, {10.0, 110.0}, {22.0, 115.5}, {33.0, 128.5}, {34.8, 135.5}}},
    {"Persian Gulf - Europe", 2, "Crude Oil Tanker",
     {{27.0, 50.5}, {26.57, 56.25}, {22.6, 60.5}, {14.0, 52.0}, {12.6, 43.4}, {20.0, 38.5}, {27.5, 33.8},
      {30.0, 32.55}}},
    {"Cape of Good Hope", 1, "Bulk Carrier",
     {{1.3, 104.2}, {-8.0, 92.0}, {-25.0, 55.0}, {-35.5, 20.0}, {-30.0, 8.0}, {-5.0, -5.0}, {15.0, -22.0},
      {30.0, -14.0}, {36.0, -9.8}, {43.0, -9.8}, {48.5, -5.5}}},
    {"Brazil - China", 1, "Bulk Carrier",
     {{-23.0, -42.5}, {-30.0, -20.0}, {-36.0, 20.0}, {-25.0, 65.0}, {-8.0, 100.0}, {-6.0, 105.5}, {1.3, 107.0},
      {10.0, 110.0}, {22.0, 115.5}, {31.2, 122.5}}},
    {"Australia - China", 1, "Bulk Carrier",
     {{-20.3, 118.6}, {-12.0, 116.0}, {-8.7, 115.8}, {-3.0, 118.5}, {5.0, 120.5}, {19.0, 121.5}, {24.0, 123.0},
      {31.2, 122.5}}},
    {"Panama - US East Coast", 2, "Container Ship",
     {{9.08, -79.68}, {14.0, -78.0}, {19.9, -73.9}, {26.0, -75.5}, {33.0, -76.0}, {40.4, -73.8}}},
    {"Panama - Asia", 2, "Container Ship",
     {{9.08, -79.68}, {7.0, -82.0}, {12.0, -100.0}, {22.0, -140.0}, {30.0, 170.0}, {34.5, 140.5}}},
    {"US Gulf - Europe", 2, "LNG Tanker",
     {{29.0, -90.5}, {25.0, -86.0}, {24.2, -81.0}, {30.0, -70.0}, {38.0, -42.0}, {45.0, -15.0}, {48.5, -5.5}}},
    {"Qatar - Japan", 2, "LNG Tanker",
     {{25.9, 51.6}, {26.57, 56.25}, {22.6, 60.5}, {8.0, 76.0}, {5.9, 80.5}, {5.5, 95.0}, {1.43, 102.5},
      {1.3, 104.2}, {10.0, 110.0}, {22.0, 117.0}, {30.0, 131.0}, {35.0, 139.8}}},
    {"Baltic - North Sea", 2, "Crude Oil Tanker",
     {{59.6, 28.0}, {59.5, 22.0}, {56.5, 18.5}, {55.3, 12.9}, {57.9, 10.8}, {56.0, 6.0}, {51.95, 3.9}}},
    {"Black Sea - Mediterranean", 2, "Bulk Carrier",
     {{46.2, 31.0}, {43.5, 30.5}, {41.0, 29.0}, {40.2, 26.3}, {37.5, 24.8}, {35.5, 15.0}}},
};

constexpr Waypoint kChokepoints[] = {
    {26.57, 56.25}, {30.0, 32.55}, {1.43, 102.5}, {9.08, -79.68}, {12.6, 43.4}, {41.0, 29.0}, {36.0, -5.6},
};

constexpr const char* kShipWords[] = {"NORDIC", "PACIFIC", "GOLDEN", "SILVER", "OCEAN", "CORAL", "STAR", "POLAR",
                                      "EASTERN", "ATLANTIC", "HARMONY", "SPIRIT", "VOYAGER", "PIONEER", "TRADER",
                                      "GRACE", "FORTUNE", "HORIZON", "MERIDIAN", "BREEZE", "CREST", "LEGEND"};

struct Airport {
    const char* iata;
    const char* icao;
    const char* city;
    const char* iso2;
    double lat;
    double lon;
    double populationM;
};

constexpr Airport kAirports[] = {
    {"ATL", "KATL", "Atlanta", "US", 33.64, -84.43, 6.1},    {"LAX", "KLAX", "Los Angeles", "US", 33.94, -118.41, 12.5},
    {"ORD", "KORD", "Chicago", "US", 41.98, -87.90, 8.9},    {"DFW", "KDFW", "Dallas", "US", 32.90, -97.04, 7.6},
    {"JFK", "KJFK", "New York", "US", 40.64, -73.78, 18.8},  {"SFO", "KSFO", "San Francisco", "US", 37.62, -122.38, 4.7},
    {"SEA", "KSEA", "Seattle", "US", 47.45, -122.31, 4.0},   {"MIA", "KMIA", "Miami", "US", 25.79, -80.29, 6.1},
    {"YYZ", "CYYZ", "Toronto", "CA", 43.68, -79.63, 6.2},    {"MEX", "MMMX", "Mexico City", "MX", 19.44, -99.07, 21.8},
    {"GRU", "SBGR", "Sao Paulo", "BR", -23.43, -46.47, 22.4}, {"EZE", "SAEZ", "Buenos Aires", "AR", -34.82, -58.54, 15.4},
    {"BOG", "SKBO", "Bogota", "CO", 4.70, -74.15, 11.3},     {"SCL", "SCEL", "Santiago", "CL", -33.39, -70.79, 6.9},
    {"LHR", "EGLL", "London", "GB", 51.47, -0.45, 9.6},      {"CDG", "LFPG", "Paris", "FR", 49.01, 2.55, 11.2},
    {"FRA", "EDDF", "Frankfurt", "DE", 50.03, 8.56, 2.3},    {"AMS", "EHAM", "Amsterdam", "NL", 52.31, 4.76, 2.5},
    {"MAD", "LEMD", "Madrid", "ES", 40.49, -3.57, 6.7},      {"FCO", "LIRF", "Rome", "IT", 41.80, 12.25, 4.3},
    {"ZRH", "LSZH", "Zurich", "CH", 47.46, 8.55, 1.4},       {"WAW", "EPWA", "Warsaw", "PL", 52.17, 20.97, 3.1},
    {"ARN", "ESSA", "Stockholm", "SE", 59.65, 17.92, 2.4},   {"IST", "LTFM", "Istanbul", "TR", 41.26, 28.74, 15.8},
    {"DXB", "OMDB", "Dubai", "AE", 25.25, 55.36, 3.6},       {"DOH", "OTHH", "Doha", "QA", 25.27, 51.61, 2.4},
    {"RUH", "OERK", "Riyadh", "SA", 24.96, 46.70, 7.7},      {"CAI", "HECA", "Cairo", "EG", 30.12, 31.41, 22.2},
    {"JNB", "FAOR", "Johannesburg", "ZA", -26.14, 28.25, 6.2}, {"NBO", "HKJK", "Nairobi", "KE", -1.32, 36.93, 5.3},
    {"LOS", "DNMM", "Lagos", "NG", 6.58, 3.32, 15.9},        {"DEL", "VIDP", "Delhi", "IN", 28.56, 77.10, 33.8},
    {"BOM", "VABB", "Mumbai", "IN", 19.09, 72.87, 21.3},     {"SIN", "WSSS", "Singapore", "SG", 1.36, 103.99, 6.0},
    {"BKK", "VTBS", "Bangkok", "TH", 13.69, 100.75, 11.2},   {"CGK", "WIII", "Jakarta", "ID", -6.13, 106.66, 11.2},
    {"HKG", "VHHH", "Hong Kong", "HK", 22.31, 113.91, 7.5},  {"PEK", "ZBAA", "Beijing", "CN", 40.08, 116.58, 21.9},
    {"PVG", "ZSPD", "Shanghai", "CN", 31.14, 121.81, 29.2},  {"TPE", "RCTP", "Taipei", "TW", 25.08, 121.23, 7.0},
    {"ICN", "RKSI", "Seoul", "KR", 37.46, 126.44, 10.0},     {"HND", "RJTT", "Tokyo", "JP", 35.55, 139.78, 37.1},
    {"SYD", "YSSY", "Sydney", "AU", -33.95, 151.18, 5.3},    {"MEL", "YMML", "Melbourne", "AU", -37.67, 144.84, 5.2},
    {"AKL", "NZAA", "Auckland", "NZ", -37.01, 174.79, 1.7},  {"KIX", "RJBB", "Osaka", "JP", 34.43, 135.24, 19.0},
};

struct Site {
    const char* name;
    int operatorIndex;
    double lat;
    double lon;
};

struct Operator {
    const char* name;
    const char* ticker;
};

constexpr Operator kFabOperators[] = {
    {"Tessaryn Semiconductor", "TSRN"}, {"Korvalis Microdevices", "KRVL"}, {"Ombrelle Foundry", "OMBF"},
    {"Nordlight Silicon", "NDLS"},      {"Sakuragi Devices", "SKGD"},
};
constexpr Site kFabs[] = {
    {"Hsinchu fab", 0, 24.78, 120.99},   {"Tainan fab", 0, 23.11, 120.27},    {"Taichung fab", 0, 24.21, 120.62},
    {"Kumamoto fab", 0, 32.88, 130.82},  {"Phoenix fab", 0, 33.72, -112.15},  {"Pyeongtaek fab", 1, 36.99, 127.11},
    {"Hwaseong fab", 1, 37.22, 127.06},  {"Austin fab", 1, 30.42, -97.62},    {"Xi'an fab", 1, 34.20, 108.83},
    {"Chandler fab", 2, 33.26, -111.88}, {"Hillsboro fab", 2, 45.54, -122.91}, {"Leixlip fab", 2, 53.37, -6.52},
    {"Magdeburg fab", 2, 52.08, 11.58},  {"Malta fab", 3, 42.97, -73.76},     {"Dresden fab", 3, 51.12, 13.72},
    {"Singapore fab", 3, 1.37, 103.95},  {"Crolles fab", 3, 45.27, 5.89},     {"Yokkaichi fab", 4, 34.95, 136.58},
    {"Kitakami fab", 4, 39.29, 141.12},  {"Wuxi fab", 4, 31.49, 120.35},      {"Kulim fab", 4, 5.40, 100.56},
    {"Shanghai fab", 4, 31.20, 121.60},
};

constexpr Operator kRefiningOperators[] = {
    {"Halvern Energy", "HLVE"}, {"Marisol Petroleum", "MRSP"}, {"Corvantis Refining", "CRVR"},
    {"Aldeno Oil", "ALDO"},     {"Breckstone Fuels", "BRKF"},
};
constexpr Site kRefineries[] = {
    {"Jamnagar complex", 0, 22.35, 69.86},    {"Ulsan refinery", 1, 35.50, 129.38},    {"Ras Tanura refinery", 3, 26.64, 50.16},
    {"Port Arthur refinery", 2, 29.87, -93.93}, {"Baytown refinery", 4, 29.74, -94.98}, {"Garyville refinery", 2, 30.06, -90.62},
    {"Ruwais refinery", 3, 24.11, 52.73},     {"Yeosu refinery", 1, 34.76, 127.66},    {"Pernis refinery", 4, 51.88, 4.38},
    {"Antwerp refinery", 4, 51.28, 4.33},     {"Jurong Island refinery", 0, 1.26, 103.70}, {"Zhoushan refinery", 1, 30.05, 122.10},
    {"Whiting refinery", 2, 41.67, -87.47},   {"Al-Zour refinery", 3, 28.70, 48.37},   {"Mumbai refinery", 0, 19.00, 72.90},
    {"Milford Haven refinery", 4, 51.70, -5.03}, {"Lake Charles refinery", 2, 30.19, -93.32}, {"Yanbu refinery", 3, 24.00, 38.10},
    {"Dalian refinery", 1, 38.92, 121.63},    {"Lagos refinery", 0, 6.43, 3.82},       {"Rotterdam Europoort refinery", 4, 51.95, 4.10},
};

constexpr Operator kLngOperators[] = {
    {"Seahaven LNG", "SHLN"}, {"Qellmarsh Gas", "QLMG"}, {"Isenvale Liquefaction", "ISVL"}, {"Corlanthe Energy", "CRLE"},
};
constexpr Site kLngTerminals[] = {
    {"Ras Laffan trains", 3, 25.90, 51.55},  {"Sabine Pass liquefaction", 0, 29.73, -93.87}, {"Corpus Christi liquefaction", 0, 27.88, -97.25},
    {"Cameron liquefaction", 1, 30.05, -93.33}, {"Freeport liquefaction", 1, 28.94, -95.31}, {"Gorgon LNG", 2, -20.78, 115.45},
    {"Gladstone LNG", 2, -23.85, 151.27},    {"Sabetta LNG", 3, 71.27, 72.05},           {"Bonny Island LNG", 3, 4.40, 7.15},
    {"Hammerfest LNG", 2, 70.68, 23.60},     {"Futtsu receiving terminal", 1, 35.30, 139.80}, {"Tongyeong receiving terminal", 1, 34.80, 128.40},
    {"Maasvlakte regas terminal", 0, 51.97, 4.05}, {"Zeebrugge regas terminal", 0, 51.33, 3.20}, {"Wilhelmshaven FSRU", 3, 53.60, 8.10},
    {"Dahej regas terminal", 2, 21.70, 72.55}, {"Dunkirk regas terminal", 0, 51.03, 2.20},  {"Swinoujscie regas terminal", 3, 53.90, 14.26},
    {"Map Ta Phut regas terminal", 2, 12.70, 101.15}, {"Calcasieu Pass liquefaction", 1, 29.78, -93.34},
};

struct Pair {
    const char* from;
    const char* to;
    double exportsBn;
};

constexpr Pair kTradePairs[] = {
    {"CN", "US", 427}, {"US", "CA", 354}, {"CA", "US", 421}, {"MX", "US", 475}, {"US", "MX", 323}, {"CN", "JP", 158},
    {"DE", "US", 158}, {"DE", "FR", 121}, {"DE", "CN", 107}, {"CN", "KR", 149}, {"KR", "CN", 125}, {"JP", "US", 148},
    {"JP", "CN", 127}, {"AU", "CN", 150}, {"BR", "CN", 104}, {"CN", "VN", 138}, {"VN", "US", 114}, {"CN", "IN", 118},
    {"SA", "CN", 54},  {"RU", "CN", 129}, {"CN", "RU", 111}, {"RU", "IN", 61},  {"NL", "DE", 150}, {"FR", "DE", 99},
    {"GB", "US", 65},  {"US", "GB", 74},  {"IT", "DE", 80},  {"ES", "FR", 57},  {"TW", "CN", 122}, {"TW", "US", 76},
    {"IN", "US", 78},  {"US", "JP", 76},  {"US", "CN", 148}, {"PL", "DE", 95},  {"CH", "US", 64},  {"AE", "IN", 31},
    {"ID", "CN", 65},  {"NO", "DE", 58},  {"QA", "JP", 14},  {"CL", "CN", 38},
};

struct Regime {
    const char* iso2;
    const char* tier;
    std::initializer_list<const char*> jurisdictions;
    const char* summary;
};

const Regime kRegimes[] = {
    {"RU", "comprehensive", {"US", "EU", "UK", "JP"}, "Sovereign debt, central bank assets, energy price cap, export controls"},
    {"IR", "comprehensive", {"US", "EU", "UK"}, "Oil exports, shipping, banking and weapons programmes"},
    {"KP", "comprehensive", {"US", "UN", "EU"}, "Near-total trade embargo and ship-to-ship transfer bans"},
    {"SY", "comprehensive", {"US", "EU", "UK"}, "Government entities, oil trade and reconstruction finance"},
    {"CU", "comprehensive", {"US"}, "Trade embargo and travel limits"},
    {"VE", "sectoral", {"US", "EU"}, "State oil company, gold trade and government debt"},
    {"BY", "sectoral", {"US", "EU", "UK"}, "Potash, petroleum products, state banks"},
    {"MM", "targeted", {"US", "EU", "UK"}, "Military conglomerates, jet fuel supply, gems and timber"},
    {"CN", "targeted", {"US"}, "Advanced chip export controls and listed defence firms"},
    {"AF", "targeted", {"US", "UN"}, "Listed individuals and asset freeze"},
    {"SD", "targeted", {"US", "EU", "UN"}, "Arms embargo and paramilitary finance"},
    {"YE", "targeted", {"US", "UN"}, "Arms embargo and militia financiers"},
    {"NI", "targeted", {"US", "EU"}, "Government officials and gold sector"},
    {"ZW", "targeted", {"US", "UK"}, "Listed officials and state mining firms"},
};

struct ProgramCountry {
    const char* iso2;
    std::initializer_list<const char*> programs;
    int usualEntities;
};

const ProgramCountry kSanctionActivity[] = {
    {"RU", {"RUSSIA-EO14024", "UKRAINE-EO13662", "CYBER2", "CAATSA-RUSSIA"}, 38},
    {"IR", {"IRAN", "SDGT", "IRGC", "NPWMD"}, 22},
    {"CN", {"RUSSIA-EO14024", "NPWMD", "ILLICIT-DRUGS-EO14059"}, 14},
    {"AE", {"RUSSIA-EO14024", "IRAN", "SDGT"}, 11},
    {"KP", {"DPRK3", "DPRK4", "CYBER2"}, 7},
    {"TR", {"RUSSIA-EO14024", "SDGT"}, 6},
    {"VE", {"VENEZUELA-EO13850", "VENEZUELA"}, 4},
    {"BY", {"BELARUS-EO14038", "RUSSIA-EO14024"}, 5},
    {"SY", {"SYRIA", "SDGT", "CAESAR"}, 3},
    {"MM", {"BURMA-EO14014"}, 3},
    {"SD", {"SUDAN-EO14098", "GLOMAG"}, 2},
    {"YE", {"SDGT", "YEMEN"}, 3},
};

// Invented stems: a listing names no real firm.
constexpr const char* kEntityStems[] = {"Orlavexa", "Vestrovin", "Karminthe", "Tavroquel", "Soldanvey", "Briskovar",
                                        "Altrequel", "Nuvorath", "Ostrelvin", "Zephryndal", "Marentosk", "Kolvanthe"};
constexpr const char* kEntityKinds[] = {"Trading LLC", "Shipping Co", "Logistics FZE", "Holdings Ltd",
                                        "Industrial JSC", "Marine Services", "Technology Co"};

struct Positioning {
    const char* symbol;
    const char* name;
    double openInterestK;
    double usualNet;  // share of open interest, non-commercial net long
};

constexpr Positioning kPositioning[] = {
    {"CL", "Crude oil, light sweet", 1710, 0.14}, {"NG", "Natural gas (Henry Hub)", 1480, -0.08},
    {"GC", "Gold", 520, 0.42},                    {"SI", "Silver", 145, 0.25},
    {"HG", "Copper", 230, 0.10},                  {"ZC", "Corn", 1550, -0.12},
    {"ZS", "Soybeans", 820, -0.05},               {"ZW", "Wheat (SRW)", 420, -0.22},
    {"ES", "E-mini S&P 500", 2180, 0.06},         {"6E", "Euro FX", 690, 0.11},
};

struct Coast {
    const char* name;
    double lat;
    double lon;
};

constexpr Coast kTideStations[] = {
    {"The Battery", 40.70, -74.01},  {"San Francisco", 37.81, -122.47}, {"Seattle", 47.60, -122.34},
    {"Key West", 24.55, -81.81},     {"Galveston Pier 21", 29.31, -94.79}, {"Boston", 42.35, -71.05},
    {"Charleston", 32.78, -79.92},   {"Honolulu", 21.31, -157.87},  {"Anchorage", 61.24, -149.89},
    {"San Diego", 32.71, -117.17},   {"Grand Isle", 29.26, -89.96}, {"Sandy Hook", 40.47, -74.01},
    {"Newport", 41.50, -71.33},      {"Astoria", 46.21, -123.77},   {"Sewells Point", 36.95, -76.33},
    {"Portland", 43.66, -70.25},     {"Pensacola", 30.40, -87.21},  {"Los Angeles", 33.72, -118.27},
    {"Juneau", 58.30, -134.41},      {"Fort Pulaski", 32.03, -80.90},
};

constexpr Coast kBuoys[] = {
    {"41001", 34.72, -72.32}, {"41002", 31.76, -74.94}, {"41010", 28.88, -78.47}, {"41047", 27.47, -71.49},
    {"42001", 25.93, -89.66}, {"42002", 26.06, -93.65}, {"42003", 25.97, -85.59}, {"44008", 40.50, -69.25},
    {"44011", 41.09, -66.59}, {"44025", 40.26, -73.16}, {"46001", 56.30, -148.02}, {"46002", 42.61, -130.49},
    {"46005", 46.13, -131.08}, {"46006", 40.76, -137.38}, {"46011", 34.96, -121.02}, {"46026", 37.75, -122.84},
    {"46047", 32.40, -119.54}, {"46059", 38.09, -129.95}, {"51001", 24.45, -162.01}, {"51002", 17.09, -157.81},
    {"51004", 17.53, -152.23}, {"62029", 48.70, -12.40}, {"62081", 51.00, -13.30}, {"64045", 59.10, -11.70},
};

struct Gauge {
    const char* name;
    double lat;
    double lon;
    double stage;  // feet, usual
    double floodStage;
};

constexpr Gauge kGauges[] = {
    {"Mississippi River at St. Louis", 38.63, -90.18, 18.0, 30.0}, {"Mississippi River at Memphis", 35.15, -90.05, 12.0, 34.0},
    {"Mississippi River at Vicksburg", 32.32, -90.91, 25.0, 43.0}, {"Mississippi River at Baton Rouge", 30.45, -91.19, 20.0, 35.0},
    {"Ohio River at Cincinnati", 39.10, -84.51, 30.0, 52.0},       {"Ohio River at Louisville", 38.28, -85.80, 14.0, 23.0},
    {"Missouri River at Kansas City", 39.11, -94.59, 14.0, 32.0},  {"Missouri River at Omaha", 41.26, -95.92, 20.0, 29.0},
    {"Red River at Fargo", 46.86, -96.78, 15.0, 18.0},             {"Sacramento River at Sacramento", 38.58, -121.50, 15.0, 25.0},
    {"Columbia River at Vancouver", 45.62, -122.68, 8.0, 16.0},    {"Susquehanna River at Harrisburg", 40.25, -76.89, 5.0, 17.0},
    {"Potomac River at Little Falls", 38.95, -77.13, 4.0, 10.0},   {"Tennessee River at Chattanooga", 35.06, -85.31, 12.0, 30.0},
    {"Arkansas River at Little Rock", 34.75, -92.27, 8.0, 23.0},   {"Illinois River at Peoria", 40.69, -89.59, 12.0, 18.0},
    {"Des Moines River at Des Moines", 41.58, -93.61, 10.0, 23.0}, {"Trinity River at Dallas", 32.77, -96.82, 5.0, 30.0},
    {"Brazos River at Richmond", 29.58, -95.76, 18.0, 48.0},       {"Hudson River at Albany", 42.65, -73.75, 6.0, 11.0},
};

struct EonetKind {
    const char* category;
    const char* title;
};

constexpr EonetKind kEonetKinds[] = {
    {"Wildfires", "Wildfire near %1"},        {"Severe Storms", "Tropical storm activity east of %1"},
    {"Volcanoes", "Volcanic unrest near %1"}, {"Floods", "River flooding around %1"},
    {"Dust and Haze", "Dust storm over %1"},  {"Sea and Lake Ice", "Ice break-up off %1"},
};

struct AlertKind {
    const char* event;
    const char* severity;
};

constexpr AlertKind kAlertKinds[] = {
    {"Winter Storm Warning", "Severe"},  {"Flood Watch", "Moderate"},  {"Heat Advisory", "Minor"},
    {"Red Flag Warning", "Severe"},      {"Severe Thunderstorm Warning", "Severe"}, {"Tornado Watch", "Extreme"},
    {"High Wind Warning", "Moderate"},   {"Dense Fog Advisory", "Minor"}, {"Excessive Heat Warning", "Extreme"},
};

constexpr Zone kAlertAreas[] = {
    {"the northern Plains", 46.5, -100.0, 1.6}, {"the Ohio Valley", 38.8, -85.5, 1.3}, {"south Texas", 28.5, -98.5, 1.4},
    {"southern California", 34.2, -117.8, 1.0}, {"the upper Midwest", 44.5, -91.0, 1.5}, {"the Carolinas", 35.0, -79.5, 1.2},
    {"the Desert Southwest", 33.4, -112.0, 1.3}, {"the Rockies", 39.6, -106.0, 1.4}, {"the Gulf Coast", 30.4, -89.5, 1.1},
    {"the Pacific Northwest", 46.0, -122.0, 1.2}, {"Oklahoma", 35.5, -97.5, 1.1}, {"New England", 43.5, -71.5, 1.0},
};

constexpr Zone kDroughtAreas[] = {
    {"Great Basin", 40.0, -116.0, 4.0},    {"southern Plains", 33.5, -101.0, 3.0}, {"northern Mexico", 28.0, -106.0, 3.5},
    {"Iberia", 39.0, -4.0, 2.5},           {"Maghreb", 33.5, -3.0, 3.0},          {"Horn of Africa", 6.0, 44.0, 4.0},
    {"southern Africa", -20.0, 26.0, 4.0}, {"Murray-Darling basin", -33.0, 145.0, 3.0}, {"Pampas", -35.0, -62.0, 3.0},
    {"central Brazil", -14.0, -49.0, 3.5}, {"Punjab", 30.5, 73.5, 2.0},           {"Middle East", 33.0, 42.0, 3.0},
};

struct PipelineRoute {
    const char* name;
    const char* commodity;
    std::initializer_list<Waypoint> line;
};

const PipelineRoute kPipelines[] = {
    {"Northern Corridor Oil Line", "oil", {{55.0, 52.5}, {54.5, 40.0}, {53.5, 30.0}, {52.8, 23.5}, {52.4, 14.5}}},
    {"Permian Gulf Gas Line", "gas", {{31.9, -102.1}, {31.0, -99.0}, {30.2, -97.0}, {29.8, -95.3}}},
    {"Prairie Crude Line", "oil", {{53.5, -113.5}, {50.5, -108.0}, {49.0, -104.0}, {46.0, -97.5}, {41.9, -87.8}}},
    {"Caspian Westbound Line", "oil", {{40.4, 49.9}, {41.7, 44.8}, {39.9, 41.3}, {37.0, 35.8}}},
    {"Central Asia Gas Line", "gas", {{38.0, 62.0}, {41.3, 69.2}, {43.2, 76.9}, {44.0, 80.5}, {43.8, 87.6}}},
    {"Siberia East Gas Line", "gas", {{62.0, 129.7}, {57.0, 124.7}, {53.0, 127.5}, {50.3, 127.5}}},
    {"Tell Coast Gas Line", "gas", {{31.7, 5.3}, {34.0, 1.5}, {35.5, -1.0}, {36.8, -2.5}}},
    {"Appalachia Gas Line", "gas", {{40.4, -80.0}, {39.3, -80.3}, {37.3, -79.9}, {36.1, -79.8}}},
    {"Baltic Subsea Gas Line", "gas", {{59.4, 28.0}, {58.5, 21.0}, {56.2, 16.5}, {54.5, 13.5}}},
    {"Cordillera Products Line", "oil", {{53.5, -113.5}, {52.9, -118.1}, {50.7, -120.3}, {49.3, -122.9}}},
    {"Gulf Coast Products Line", "products", {{29.8, -95.3}, {30.2, -93.2}, {30.4, -88.0}, {33.7, -84.4}, {36.1, -79.8}, {40.6, -74.2}}},
    {"East African Crude Line", "oil", {{1.6, 31.2}, {-1.0, 32.0}, {-3.4, 34.0}, {-5.1, 39.1}}},
};

constexpr const char* kPlantFuels[] = {"Gas", "Coal", "Nuclear", "Hydro", "Wind", "Solar", "Oil"};
constexpr double kPlantFuelMw[] = {900, 1400, 2200, 700, 250, 180, 400};

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QJsonArray latLon(double lat, double lon)
{
    return QJsonArray{rounded(lat, 3), rounded(lon, 3)};
}

// A random draw for one feed at one step of the clock: the same within a step.
TapeRandom stepRandom(uint32_t seed, const QString& key, int64_t nowMs, int64_t stepMs = kLiveStepMs)
{
    return TapeRandom(tapeSeed(seed, key, uint64_t(nowMs / stepMs)));
}

double spreadAround(TapeRandom& random, double centre, double spread)
{
    return centre + spread * random.normal();
}

double clampLat(double lat)
{
    return std::clamp(lat, -89.0, 89.0);
}

double wrapLon(double lon)
{
    while (lon > 180.0)
        lon -= 360.0;
    while (lon < -180.0)
        lon += 360.0;
    return lon;
}

QString countryName(const QString& iso2)
{
    for (const Country& country : kCountries) {
        if (iso2 == QLatin1String(country.iso2))
            return text(country.name);
    }
    return iso2;
}

QString entityName(TapeRandom& random)
{
    return QStringLiteral("%1 %2").arg(text(kEntityStems[random.below(std::size(kEntityStems))]),
                                        text(kEntityKinds[random.below(std::size(kEntityKinds))]));
}

// The points of a polyline lane, and where along it a fraction of its length lies.
struct LanePoint {
    double lat;
    double lon;
    double headingDeg;
};

LanePoint alongLane(const Lane& lane, double fraction)
{
    const std::vector<Waypoint> points(lane.waypoints);
    std::vector<double> lengths;
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        double dLon = points[i].lon - points[i - 1].lon;
        if (dLon > 180)
            dLon -= 360;
        if (dLon < -180)
            dLon += 360;
        const double length = std::hypot(points[i].lat - points[i - 1].lat, dLon);
        lengths.push_back(length);
        total += length;
    }
    double remaining = std::clamp(fraction, 0.0, 1.0) * total;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (remaining > lengths[i] && i + 1 < lengths.size()) {
            remaining -= lengths[i];
            continue;
        }
        const double t = lengths[i] > 0 ? std::min(1.0, remaining / lengths[i]) : 0.0;
        double dLon = points[i + 1].lon - points[i].lon;
        if (dLon > 180)
            dLon -= 360;
        if (dLon < -180)
            dLon += 360;
        const double dLat = points[i + 1].lat - points[i].lat;
        const double heading = std::fmod(std::atan2(dLon, dLat) * 180.0 / std::numbers::pi + 360.0, 360.0);
        return {points[i].lat + t * dLat, wrapLon(points[i].lon + t * dLon), heading};
    }
    return {points.front().lat, points.front().lon, 0.0};
}

// --- live feeds ---

QJsonObject eventsFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/events"), nowMs);
    QJsonArray countries;
    for (const Country& country : kCountries) {
        const double severity = std::clamp(country.risk + 0.08 * random.normal(), 0.0, 1.0);
        QJsonObject row{{QStringLiteral("iso2"), text(country.iso2)},
                        {QStringLiteral("severity"), rounded(severity, 3)},
                        {QStringLiteral("event_count"), int(1 + severity * 40 * random.uniform())}};
        if (severity >= 0.3) {
            const char* headline = kHeadlineTemplates[random.below(std::size(kHeadlineTemplates))];
            row.insert(QStringLiteral("top_headline"), text(headline).arg(text(country.name)));
        }
        countries.append(row);
    }
    return {{QStringLiteral("countries"), countries}, {QStringLiteral("as_of_ms"), double(nowMs - nowMs % kMinuteMs)}};
}

struct Quake {
    double lat;
    double lon;
    double magnitude;
    int64_t timeMs;
    double depthKm;
    QString place;
};

// The last day's quakes: Gutenberg-Richter magnitudes (each unit up a tenth as many).
std::vector<Quake> recentQuakes(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/earthquakes"), nowMs);
    std::vector<Quake> quakes;
    constexpr int kQuakes = 48;
    for (int i = 0; i < kQuakes; ++i) {
        const Zone& zone = kSeismicZones[random.below(std::size(kSeismicZones))];
        const double magnitude = std::min(7.8, 2.5 - std::log10(1.0 - random.uniform()));
        const double lat = clampLat(spreadAround(random, zone.lat, zone.spread / 2));
        const double lon = wrapLon(spreadAround(random, zone.lon, zone.spread / 2));
        const int64_t ago = int64_t(random.uniform() * double(kDayMs));
        const double depth = 5.0 + 120.0 * random.uniform() * random.uniform();
        const int km = int(5 + random.below(90));
        quakes.push_back({lat, lon, rounded(magnitude, 1), nowMs - ago, rounded(depth, 1),
                          QStringLiteral("%1 km from %2").arg(QString::number(km), text(zone.name))});
    }
    // The Hualien belt, a few hours ago: felt at the Taiwan fabs, so the map's seismic
    // signal has a quake to rank.
    const double felt = 4.6 + 1.2 * random.uniform();
    quakes.push_back({rounded(spreadAround(random, 23.9, 0.4), 3), rounded(spreadAround(random, 121.7, 0.3), 3),
                      rounded(felt, 1), nowMs - int64_t(random.uniform() * 6.0 * double(kHourMs)), 18.0,
                      QStringLiteral("%1 km from Hualien, Taiwan").arg(int(10 + random.below(40)))});
    std::sort(quakes.begin(), quakes.end(), [](const Quake& a, const Quake& b) { return a.timeMs > b.timeMs; });
    return quakes;
}

QJsonObject earthquakesFeed(uint32_t seed, int64_t nowMs)
{
    QJsonArray items;
    for (const Quake& quake : recentQuakes(seed, nowMs)) {
        items.append(QJsonObject{{QStringLiteral("lat"), rounded(quake.lat, 3)},
                                 {QStringLiteral("lon"), rounded(quake.lon, 3)},
                                 {QStringLiteral("magnitude"), quake.magnitude},
                                 {QStringLiteral("depth_km"), quake.depthKm},
                                 {QStringLiteral("time_ms"), double(quake.timeMs)},
                                 {QStringLiteral("place"), quake.place}});
    }
    return {{QStringLiteral("earthquakes"), items}, {QStringLiteral("as_of_ms"), double(nowMs - nowMs % kMinuteMs)}};
}

int stormCategory(double windKt)
{
    constexpr double kThresholds[] = {64, 83, 96, 113, 137};
    int category = 0;
    for (double threshold : kThresholds) {
        if (windKt >= threshold)
            ++category;
    }
    return category;
}

QJsonObject stormsFeed(uint32_t seed, int64_t nowMs)
{
    // A storm lives about a week: each basin's storm is a new one every seven days.
    const int64_t week = nowMs / (7 * kDayMs);
    const double daysIn = double(nowMs % (7 * kDayMs)) / double(kDayMs);
    QJsonArray storms;
    for (std::size_t b = 0; b < std::size(kStormBasins); ++b) {
        TapeRandom random(tapeSeed(seed, QStringLiteral("world-map/storms"), uint64_t(week * 16 + int64_t(b))));
        const StormBasin& basin = kStormBasins[b];
        if (random.uniform() < 0.35 && !basin.everyWeek)
            continue;  // a quiet basin this week
        const double lat0 = spreadAround(random, basin.lat, basin.spreadDeg);
        const double lon0 = spreadAround(random, basin.lon, 2.0 * basin.spreadDeg);
        const double peak = 60.0 + 90.0 * random.uniform();
        // Winds build to a peak on the fourth day and fade after it.
        const double windKt = std::max(25.0, peak * (1.0 - std::abs(daysIn - 4.0) / 5.0));
        const double lat = lat0 + basin.driftLat * daysIn * (1.0 + 0.1 * daysIn);
        const double lon = lon0 + basin.driftLon * daysIn;
        QJsonArray forecast;
        QJsonArray left;
        QJsonArray right;
        for (int day = 0; day <= 5; ++day) {
            const double t = daysIn + day;
            const double fLat = lat0 + basin.driftLat * t * (1.0 + 0.1 * t);
            const double fLon = lon0 + basin.driftLon * t * (1.0 - 0.08 * t);
            forecast.append(latLon(clampLat(fLat), wrapLon(fLon)));
            const double radius = 0.4 + 0.7 * day;
            left.append(latLon(clampLat(fLat + radius), wrapLon(fLon - radius * 0.3)));
            right.prepend(latLon(clampLat(fLat - radius), wrapLon(fLon + radius * 0.3)));
        }
        QJsonArray cone = left;
        for (const QJsonValue& point : right)
            cone.append(point);
        storms.append(QJsonObject{
            {QStringLiteral("name"), text(kStormNames[(week + int64_t(b) * 5) % int64_t(std::size(kStormNames))])},
            {QStringLiteral("lat"), rounded(clampLat(lat), 2)},
            {QStringLiteral("lon"), rounded(wrapLon(lon), 2)},
            {QStringLiteral("wind_kt"), std::round(windKt / 5.0) * 5.0},
            {QStringLiteral("category"), stormCategory(windKt)},
            {QStringLiteral("forecast"), forecast},
            {QStringLiteral("cone"), cone},
        });
    }
    return {{QStringLiteral("storms"), storms}, {QStringLiteral("as_of_ms"), double(nowMs - nowMs % kHourMs)}};
}

QJsonObject wildfiresFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/wildfires"), nowMs, kHourMs);
    QJsonArray fires;
    constexpr int kFires = 360;
    for (int i = 0; i < kFires; ++i) {
        const Zone& region = kFireRegions[random.below(std::size(kFireRegions))];
        const double frp = 2.0 - 30.0 * std::log(1.0 - random.uniform());
        fires.append(QJsonObject{{QStringLiteral("lat"), rounded(clampLat(spreadAround(random, region.lat, region.spread / 2)), 3)},
                                 {QStringLiteral("lon"), rounded(wrapLon(spreadAround(random, region.lon, region.spread / 2)), 3)},
                                 {QStringLiteral("frp"), rounded(frp, 1)},
                                 {QStringLiteral("confidence"), int(50 + random.below(50))}});
    }
    return {{QStringLiteral("wildfires"), fires}, {QStringLiteral("as_of_ms"), double(nowMs - nowMs % kHourMs)}};
}

QJsonObject volcanoesFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/volcanoes"), nowMs, kDayMs);
    QJsonArray volcanoes;
    for (const Volcano& volcano : kVolcanoes) {
        const double draw = random.uniform();
        const int level = draw < 0.45 ? 0 : draw < 0.8 ? 1 : draw < 0.95 ? 2 : 3;
        volcanoes.append(QJsonObject{{QStringLiteral("name"), text(volcano.name)},
                                     {QStringLiteral("lat"), volcano.lat},
                                     {QStringLiteral("lon"), volcano.lon},
                                     {QStringLiteral("color_code"), text(kVolcanoColors[level])},
                                     {QStringLiteral("alert_level"), text(kVolcanoAlerts[level])}});
    }
    return {{QStringLiteral("volcanoes"), volcanoes}};
}

// --- the fleet: who sails is fixed by the seed, where they are by the clock ---

struct Ship {
    int lane;
    double start;  // fraction of the lane at the epoch
    double knots;
    QString name;
    QString type;
    QString imo;
    bool sanctioned;
};

constexpr int kFleetSize = 420;
constexpr int kStraitShips = 52;
// The way through each of kChokepoints, clockwise from north.
constexpr double kStraitAxisDeg[] = {120.0, 0.0, 135.0, 145.0, 150.0, 30.0, 90.0};
// Ships under sanctions that are in port or dark, so not in the positions feed.
constexpr int kDarkSanctioned = 24;

std::vector<Ship> fleet(uint32_t seed)
{
    TapeRandom random(tapeSeed(seed, QStringLiteral("world-map/fleet")));
    std::vector<Ship> ships;
    ships.reserve(kFleetSize);
    for (int i = 0; i < kFleetSize; ++i) {
        int lane = int(random.below(int64_t(std::size(kLanes))));
        if (kLanes[lane].tier > 1 && random.uniform() < 0.4)
            lane = int(random.below(int64_t(std::size(kLanes))));
        const bool ownTraffic = random.uniform() < 0.7;
        static constexpr const char* kTypes[] = {"Container Ship", "Crude Oil Tanker", "Bulk Carrier", "LNG Tanker",
                                                 "Chemical Tanker", "Vehicle Carrier"};
        const QString type = ownTraffic ? text(kLanes[lane].traffic) : text(kTypes[random.below(std::size(kTypes))]);
        const QString name = QStringLiteral("%1 %2").arg(text(kShipWords[random.below(std::size(kShipWords))]),
                                                          text(kShipWords[random.below(std::size(kShipWords))]));
        ships.push_back({lane, random.uniform(), 11.0 + 8.0 * random.uniform(), name, type,
                         QString::number(9100000 + i * 1931 % 890000 + int(random.below(9))),
                         type.contains(QLatin1String("Tanker")) && random.uniform() < 0.12});
    }
    return ships;
}

QStringList shipPrograms(const Ship& ship)
{
    return ship.imo.toLongLong() % 3 == 0 ? QStringList{QStringLiteral("IRAN"), QStringLiteral("SDGT")}
           : ship.imo.toLongLong() % 3 == 1 ? QStringList{QStringLiteral("RUSSIA-EO14024")}
                                              : QStringList{QStringLiteral("VENEZUELA-EO13850"), QStringLiteral("IRAN")};
}

QJsonObject vesselsFeed(uint32_t seed, int64_t nowMs)
{
    const double hours = double(nowMs) / double(kHourMs);
    TapeRandom jitter = stepRandom(seed, QStringLiteral("world-map/vessels"), nowMs);
    QJsonArray vessels;
    for (const Ship& ship : fleet(seed)) {
        const Lane& lane = kLanes[std::size_t(ship.lane)];
        // About 12,000 nautical miles a lane; ships loop it.
        const double fraction = std::fmod(ship.start + ship.knots * hours / 12000.0, 1.0);
        const LanePoint at = alongLane(lane, fraction);
        vessels.append(QJsonObject{
            {QStringLiteral("latitude"), rounded(clampLat(at.lat + 0.25 * jitter.normal()), 4)},
            {QStringLiteral("longitude"), rounded(wrapLon(at.lon + 0.25 * jitter.normal()), 4)},
            {QStringLiteral("ship_name"), ship.name},
            {QStringLiteral("ship_type"), ship.type},
            {QStringLiteral("is_lng"), ship.type == QLatin1String("LNG Tanker")},
            {QStringLiteral("heading_deg"), std::round(at.headingDeg)},
            {QStringLiteral("velocity_kn"), rounded(ship.knots + 0.5 * jitter.normal(), 1)},
            {QStringLiteral("imo"), ship.imo},
        });
    }
    // Heavy traffic through the seven straits, where the map counts ships massing: each
    // ship runs up and down a 150-mile reach through its strait.
    TapeRandom strait(tapeSeed(seed, QStringLiteral("world-map/strait-traffic")));
    constexpr double kReachDeg = 2.5;
    for (std::size_t c = 0; c < std::size(kChokepoints); ++c) {
        const double axis = kStraitAxisDeg[c] * std::numbers::pi / 180.0;
        for (int i = 0; i < kStraitShips; ++i) {
            const double knots = 8.0 + 6.0 * strait.uniform();
            // Out and back, 300 nautical miles a round.
            const double round = std::fmod(strait.uniform() + knots * hours / 300.0, 1.0);
            const bool outbound = round < 0.5;
            const double along = (outbound ? round * 2.0 : 2.0 - round * 2.0) - 0.5;
            const double side = 0.15 * (strait.uniform() - 0.5);
            const double lat = kChokepoints[c].lat + kReachDeg * along * std::cos(axis) - side * std::sin(axis);
            const double lon = kChokepoints[c].lon + kReachDeg * along * std::sin(axis) + side * std::cos(axis);
            const bool lng = strait.uniform() < 0.15;
            const double heading = std::fmod(kStraitAxisDeg[c] + (outbound ? 0.0 : 180.0) + 360.0, 360.0);
            vessels.append(QJsonObject{
                {QStringLiteral("latitude"), rounded(clampLat(lat), 4)},
                {QStringLiteral("longitude"), rounded(wrapLon(lon), 4)},
                {QStringLiteral("ship_name"), QStringLiteral("%1 %2").arg(text(kShipWords[strait.below(std::size(kShipWords))]),
                                                                           text(kShipWords[strait.below(std::size(kShipWords))]))},
                {QStringLiteral("ship_type"), lng ? QStringLiteral("LNG Tanker") : QStringLiteral("Crude Oil Tanker")},
                {QStringLiteral("is_lng"), lng},
                {QStringLiteral("heading_deg"), std::round(heading)},
                {QStringLiteral("velocity_kn"), rounded(knots + 0.3 * jitter.normal(), 1)},
                {QStringLiteral("imo"), QString::number(9600000 + int(c) * 1000 + i)},
            });
        }
    }
    return {{QStringLiteral("vessels"), vessels}, {QStringLiteral("as_of_ms"), double(nowMs - nowMs % kMinuteMs)}};
}

QJsonObject sanctionedVesselsFeed(uint32_t seed)
{
    QJsonObject index;
    for (const Ship& ship : fleet(seed)) {
        if (!ship.sanctioned)
            continue;
        index.insert(ship.imo, QJsonObject{{QStringLiteral("programs"), QJsonArray::fromStringList(shipPrograms(ship))},
                                           {QStringLiteral("name"), ship.name}});
    }
    TapeRandom random(tapeSeed(seed, QStringLiteral("world-map/dark-fleet")));
    for (int i = 0; i < kDarkSanctioned; ++i) {
        const QString imo = QString::number(9010000 + int(random.below(80000)));
        const QString name = QStringLiteral("%1 %2").arg(text(kShipWords[random.below(std::size(kShipWords))]),
                                                          text(kShipWords[random.below(std::size(kShipWords))]));
        // A listing without programs reads as plainly sanctioned.
        const QJsonArray programs = i % 6 == 0 ? QJsonArray{} : QJsonArray{QStringLiteral("RUSSIA-EO14024")};
        index.insert(imo, QJsonObject{{QStringLiteral("programs"), programs}, {QStringLiteral("name"), name}});
    }
    return {{QStringLiteral("imo_index"), index}, {QStringLiteral("count"), index.size()}};
}

QJsonObject sanctionsEventsFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/sanctions-events"), nowMs, kDayMs);
    QJsonArray countries;
    for (const ProgramCountry& country : kSanctionActivity) {
        const int entities = std::max(1, int(std::round(country.usualEntities * (0.5 + random.uniform()))));
        QJsonArray programs;
        for (const char* program : country.programs)
            programs.append(text(program));
        QJsonArray samples;
        for (int i = 0; i < 3; ++i)
            samples.append(entityName(random));
        countries.append(QJsonObject{{QStringLiteral("country"), text(country.iso2)},
                                     {QStringLiteral("entity_count"), entities},
                                     {QStringLiteral("programs"), programs},
                                     {QStringLiteral("samples"), samples}});
    }
    return {{QStringLiteral("countries"), countries}, {QStringLiteral("window_days"), 30}};
}

double latestOf(const SeriesShape& shape, uint32_t seed, int64_t nowMs, int back = 0)
{
    const std::vector<double> values = seriesValues(shape, seed, nowMs, pointsOf(shape.cadence));
    return values[values.size() - 1 - std::size_t(back)];
}

constexpr SeriesShape kOni{"world-map/oni", 0.1, 0.9, 1, Cadence::Monthly, "", "", "", true, -2.5, 2.8};

// The curve's tenors as the rates table has them; the VIX and the dollar index are the
// tapes' own, put in by addMarketQuotes.
QJsonObject ratesFeed(uint32_t seed, int64_t nowMs)
{
    const std::vector<double> tens = ratesCreditHistory("rates/curve-10y", seed, nowMs);
    const std::vector<double> twos = ratesCreditHistory("rates/curve-2y", seed, nowMs);
    const double ten = tens.back();
    const double two = twos.back();
    // The move over five trading days, as the curve made it.
    const double fiveDayBps = (ten - tens[tens.size() - 6]) * 100.0;
    return {{QStringLiteral("us"),
             QJsonObject{{QStringLiteral("yld_10y_pct"), ten},
                         {QStringLiteral("yld_10y_5d_change_bps"), rounded(fiveDayBps, 1)},
                         {QStringLiteral("yld_2y_pct"), two},
                         {QStringLiteral("spread_2s10s_bps"), rounded((ten - two) * 100.0, 1)}}},
            {QStringLiteral("as_of_ms"), double(nowMs - nowMs % kMinuteMs)}};
}

// The rates feed's VIX and dollar index: the last prints of their tapes.
void addMarketQuotes(QJsonObject& rates, Market& market)
{
    QJsonObject us = rates.value(QStringLiteral("us")).toObject();
    const QStringList symbols{QStringLiteral("VIX"), QStringLiteral("DXY")};
    for (const QString& symbol : symbols)
        market.tape(symbol);
    market.advance();
    for (const QString& symbol : symbols) {
        if (const MarketTape* tape = market.tape(symbol))
            us.insert(symbol.toLower(), tape->instrument().priceOfRow(tape->lastPrint().row));
    }
    rates.insert(QStringLiteral("us"), us);
}

QJsonObject co2Feed(uint32_t seed, int64_t nowMs)
{
    // About 421 ppm in mid-2023, rising 2.4 ppm a year, with the northern summer's dip.
    constexpr int64_t kBaseMs = 1688169600000;  // 2023-07-01
    const double years = double(nowMs - kBaseMs) / (365.25 * double(kDayMs));
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/co2"), nowMs, kDayMs);
    const double ppm = 421.0 + 2.4 * years + 3.2 * std::cos(2.0 * std::numbers::pi * (years + 0.1)) + 0.3 * random.normal();
    const QDate day = QDateTime::fromMSecsSinceEpoch(nowMs - kDayMs, Qt::UTC).date();
    return {{QStringLiteral("state"), QJsonObject{{QStringLiteral("ppm"), rounded(ppm, 2)},
                                                  {QStringLiteral("yoy_delta"), rounded(2.4 + 0.25 * random.normal(), 2)},
                                                  {QStringLiteral("date"), day.toString(Qt::ISODate)}}}};
}

QJsonObject spaceWeatherFeed(uint32_t seed, int64_t nowMs)
{
    // Kp comes in thirds, every three hours; a geomagnetic storm is under way (G1 to G3).
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/space-weather"), nowMs, 3 * kHourMs);
    const double kp = std::clamp(std::round((5.0 - 0.8 * std::log(1.0 - random.uniform())) * 3.0) / 3.0, 5.0, 7.67);
    return {{QStringLiteral("current_kp"), rounded(kp, 2)},
            {QStringLiteral("storm_level"), kp >= 5 ? QStringLiteral("G%1").arg(std::min(5, int(kp) - 4)) : QString()},
            {QStringLiteral("observed_ms"), double(nowMs - nowMs % (3 * kHourMs))}};
}

QJsonObject ensoFeed(uint32_t seed, int64_t nowMs)
{
    const double oni = latestOf(kOni, seed, nowMs);
    const QString label = oni >= 0.5 ? QStringLiteral("El Niño") : oni <= -0.5 ? QStringLiteral("La Niña") : QStringLiteral("Neutral");
    return {{QStringLiteral("state"), QJsonObject{{QStringLiteral("label"), label}, {QStringLiteral("oni"), oni}}}};
}

QJsonObject gasStorageFeed(uint32_t seed, int64_t nowMs)
{
    const std::optional<QJsonObject> henryHub = macroSeriesAnswer(QStringLiteral("/api/panels/natgas-price"), seed, nowMs);
    return {{QStringLiteral("us"),
             QJsonObject{{QStringLiteral("ng_henryhub_usd_mmbtu"), henryHub ? henryHub->value(QStringLiteral("value")).toDouble() : 0.0}}},
            {QStringLiteral("eu_agsi"), QJsonObject{{QStringLiteral("eu_full_pct"), euGasFillPct(seed, nowMs)}}}};
}

QJsonObject cotFeed(uint32_t seed, int64_t nowMs)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    // Positions as of the Tuesday before the latest Friday release.
    const QDate report = lastObservation(Cadence::Weekly, today).addDays(4);
    TapeRandom random(tapeSeed(seed, QStringLiteral("world-map/cot"), uint64_t(report.toJulianDay())));
    QJsonArray entries;
    for (const Positioning& market : kPositioning) {
        const double openInterest = std::round(market.openInterestK * 1000.0 * (0.9 + 0.2 * random.uniform()));
        const double net = std::round(openInterest * std::clamp(market.usualNet + 0.08 * random.normal(), -0.6, 0.6));
        entries.append(QJsonObject{{QStringLiteral("symbol"), text(market.symbol)},
                                   {QStringLiteral("name"), text(market.name)},
                                   {QStringLiteral("net"), net},
                                   {QStringLiteral("open_interest"), openInterest},
                                   {QStringLiteral("report_date"), report.toString(Qt::ISODate)}});
    }
    return {{QStringLiteral("entries"), entries}};
}

QJsonObject worldBankFeed(uint32_t seed, int64_t nowMs)
{
    const int year = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date().year() - 1;
    TapeRandom random(tapeSeed(seed, QStringLiteral("world-map/worldbank"), uint64_t(year)));
    QJsonArray rows;
    for (const Country& country : kCountries) {
        const double gdp = country.gdpBn * 1e9 * (1.0 + 0.02 * random.normal());
        const double population = country.populationM * 1e6;
        const auto indicator = [year](double value) {
            return QJsonObject{{QStringLiteral("value"), value}, {QStringLiteral("year"), year}};
        };
        rows.append(QJsonObject{
            {QStringLiteral("iso2"), text(country.iso2)},
            {QStringLiteral("name"), text(country.name)},
            {QStringLiteral("indicators"),
             QJsonObject{{QStringLiteral("gdp_usd"), indicator(std::round(gdp))},
                         {QStringLiteral("gdp_per_cap"), indicator(std::round(gdp / population))},
                         {QStringLiteral("population"), indicator(population)},
                         {QStringLiteral("cpi_yoy"), indicator(rounded(country.cpiYoy + 0.4 * random.normal(), 1))},
                         {QStringLiteral("unemp_pct"), indicator(rounded(std::max(0.0, country.unemploymentPct + 0.3 * random.normal()), 1))},
                         {QStringLiteral("debt_gdp"), indicator(rounded(std::max(0.0, country.debtGdp + 2.0 * random.normal()), 1))}}},
        });
    }
    return {{QStringLiteral("rows"), rows}, {QStringLiteral("year"), year}};
}

// --- overlay layers ---

QJsonObject flightsFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/flights"), nowMs, kMinuteMs);
    static constexpr const char* kAirlines[] = {"VLT", "DZR", "NRA", "KSA", "TRX", "AUR", "MER", "SOL"};
    QJsonArray flights;
    constexpr int kFlights = 600;
    for (int i = 0; i < kFlights; ++i) {
        const Airport& from = kAirports[random.below(std::size(kAirports))];
        const Airport& to = kAirports[random.below(std::size(kAirports))];
        if (&from == &to)
            continue;
        const double t = 0.05 + 0.9 * random.uniform();
        double dLon = to.lon - from.lon;
        if (dLon > 180)
            dLon -= 360;
        if (dLon < -180)
            dLon += 360;
        const double heading = std::fmod(std::atan2(dLon, to.lat - from.lat) * 180.0 / std::numbers::pi + 360.0, 360.0);
        flights.append(QJsonObject{
            {QStringLiteral("callsign"), QStringLiteral("%1%2").arg(text(kAirlines[random.below(std::size(kAirlines))]),
                                                                    QString::number(100 + random.below(8900)))},
            {QStringLiteral("origin_country"), countryName(text(from.iso2))},
            {QStringLiteral("lat"), rounded(from.lat + t * (to.lat - from.lat), 3)},
            {QStringLiteral("lon"), rounded(wrapLon(from.lon + t * dLon), 3)},
            {QStringLiteral("altitude_m"), std::round(9500.0 + 2500.0 * random.uniform())},
            {QStringLiteral("velocity_mps"), std::round(215.0 + 40.0 * random.uniform())},
            {QStringLiteral("heading_deg"), std::round(heading)},
        });
    }
    return {{QStringLiteral("flights"), flights}, {QStringLiteral("as_of_ms"), double(nowMs - nowMs % kMinuteMs)}};
}

QJsonObject buoysFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/buoys"), nowMs, kHourMs);
    QJsonArray buoys;
    for (const Coast& buoy : kBuoys) {
        buoys.append(QJsonObject{{QStringLiteral("station"), text(buoy.name)},
                                 {QStringLiteral("lat"), buoy.lat},
                                 {QStringLiteral("lon"), buoy.lon},
                                 {QStringLiteral("wave_h_m"), rounded(0.6 - 1.2 * std::log(1.0 - random.uniform()), 1)},
                                 {QStringLiteral("wind_kt"), std::round(6.0 + 14.0 * random.uniform() + 6.0 * random.uniform())}});
    }
    return {{QStringLiteral("buoys"), buoys}};
}

QJsonObject stormReportsFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/storm-reports"), nowMs, kHourMs);
    static constexpr const char* kKinds[] = {"hail", "wind", "wind", "hail", "tornado"};
    QJsonArray reports;
    constexpr int kReports = 42;
    for (int i = 0; i < kReports; ++i) {
        const QString kind = text(kKinds[random.below(std::size(kKinds))]);
        const double magnitude = kind == QLatin1String("hail") ? rounded(1.0 + 1.75 * random.uniform(), 2)
                                 : kind == QLatin1String("wind") ? std::round(50.0 + 30.0 * random.uniform())
                                                                 : double(random.below(3));
        reports.append(QJsonObject{{QStringLiteral("lat"), rounded(31.0 + 14.0 * random.uniform(), 3)},
                                   {QStringLiteral("lon"), rounded(-102.0 + 17.0 * random.uniform(), 3)},
                                   {QStringLiteral("type"), kind},
                                   {QStringLiteral("magnitude"), magnitude},
                                   {QStringLiteral("time_ms"), double(nowMs - int64_t(random.uniform() * double(kDayMs)))}});
    }
    return {{QStringLiteral("reports"), reports}};
}

QJsonObject metarFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/metar"), nowMs, kHourMs);
    QJsonArray metars;
    for (const Airport& airport : kAirports) {
        // Warmer towards the equator, colder near the poles, some weather on top.
        const double temp = 30.0 - 0.45 * std::abs(airport.lat) + 5.0 * random.normal();
        metars.append(QJsonObject{{QStringLiteral("name"), text(airport.icao)},
                                  {QStringLiteral("lat"), airport.lat},
                                  {QStringLiteral("lon"), airport.lon},
                                  {QStringLiteral("temp_c"), std::round(temp)},
                                  {QStringLiteral("wind_kt"), std::round(3.0 + 15.0 * random.uniform())},
                                  {QStringLiteral("visibility_sm"), random.uniform() < 0.85 ? 10 : int(1 + random.below(6))}});
    }
    return {{QStringLiteral("metars"), metars}};
}

QJsonObject riverGaugesFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/river-gauges"), nowMs, kHourMs);
    QJsonArray gauges;
    for (const Gauge& gauge : kGauges) {
        const double stage = std::max(0.5, gauge.stage * (1.0 + 0.3 * random.normal()));
        gauges.append(QJsonObject{{QStringLiteral("name"), text(gauge.name)},
                                  {QStringLiteral("lat"), gauge.lat},
                                  {QStringLiteral("lon"), gauge.lon},
                                  {QStringLiteral("stage"), rounded(stage, 1)},
                                  {QStringLiteral("flood_stage"), gauge.floodStage},
                                  {QStringLiteral("flooding"), stage >= gauge.floodStage}});
    }
    return {{QStringLiteral("gauges"), gauges}};
}

QJsonObject tideStationsFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/tide-stations"), nowMs);
    // Semi-diurnal tide: two highs a day, 12.42 hours apart.
    const double phase = 2.0 * std::numbers::pi * double(nowMs) / (12.42 * double(kHourMs));
    QJsonArray stations;
    for (std::size_t i = 0; i < std::size(kTideStations); ++i) {
        const Coast& station = kTideStations[i];
        const double level = 0.9 * std::sin(phase + double(i) * 0.7) + 0.05 * random.normal();
        stations.append(QJsonObject{{QStringLiteral("name"), text(station.name)},
                                    {QStringLiteral("lat"), station.lat},
                                    {QStringLiteral("lon"), station.lon},
                                    {QStringLiteral("level_m"), rounded(level, 2)}});
    }
    return {{QStringLiteral("stations"), stations}};
}

QJsonObject eonetFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/eonet"), nowMs, kHourMs);
    QJsonArray events;
    constexpr int kEvents = 26;
    for (int i = 0; i < kEvents; ++i) {
        const EonetKind& kind = kEonetKinds[random.below(std::size(kEonetKinds))];
        const Zone& region = kFireRegions[random.below(std::size(kFireRegions))];
        events.append(QJsonObject{{QStringLiteral("title"), text(kind.title).arg(text(region.name))},
                                  {QStringLiteral("category"), text(kind.category)},
                                  {QStringLiteral("lat"), rounded(clampLat(spreadAround(random, region.lat, region.spread)), 3)},
                                  {QStringLiteral("lon"), rounded(wrapLon(spreadAround(random, region.lon, region.spread)), 3)},
                                  {QStringLiteral("date_ms"), double(nowMs - int64_t(random.uniform() * 5.0 * double(kDayMs)))}});
    }
    return {{QStringLiteral("events"), events}};
}

QJsonObject tsunamisFeed(uint32_t seed, int64_t nowMs)
{
    // Bulletins follow the day's strong shallow quakes; most days there are none.
    QJsonArray events;
    for (const Quake& quake : recentQuakes(seed, nowMs)) {
        if (quake.magnitude < 6.0)
            continue;
        const QString level = quake.magnitude >= 7.0 ? QStringLiteral("Tsunami warning") : QStringLiteral("Tsunami information statement");
        events.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("%1: %2").arg(level, quake.place)},
                                  {QStringLiteral("magnitude"), quake.magnitude},
                                  {QStringLiteral("lat"), rounded(quake.lat, 3)},
                                  {QStringLiteral("lon"), rounded(quake.lon, 3)},
                                  {QStringLiteral("time_ms"), double(quake.timeMs)}});
    }
    return {{QStringLiteral("events"), events}};
}

QJsonArray ringAround(TapeRandom& random, double lat, double lon, double radius, int corners)
{
    QJsonArray ring;
    for (int c = 0; c < corners; ++c) {
        const double angle = 2.0 * std::numbers::pi * c / corners;
        const double r = radius * (0.7 + 0.5 * random.uniform());
        ring.append(latLon(clampLat(lat + r * std::sin(angle)), wrapLon(lon + r * std::cos(angle) / std::max(0.3, std::cos(lat * std::numbers::pi / 180.0)))));
    }
    ring.append(ring.first());
    return ring;
}

QJsonObject droughtFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/drought"), nowMs, 7 * kDayMs);
    QJsonArray polygons;
    for (const Zone& area : kDroughtAreas) {
        polygons.append(QJsonObject{{QStringLiteral("name"), text(area.name)},
                                    {QStringLiteral("ring"), ringAround(random, area.lat, area.lon, area.spread, 10)},
                                    {QStringLiteral("intensity"), int(random.below(5))}});
    }
    return {{QStringLiteral("polygons"), polygons}};
}

QJsonObject alertsFeed(uint32_t seed, int64_t nowMs)
{
    TapeRandom random = stepRandom(seed, QStringLiteral("world-map/alerts"), nowMs);
    QJsonArray alerts;
    for (const Zone& area : kAlertAreas) {
        const AlertKind& kind = kAlertKinds[random.below(std::size(kAlertKinds))];
        alerts.append(QJsonObject{{QStringLiteral("event"), text(kind.event)},
                                  {QStringLiteral("severity"), text(kind.severity)},
                                  {QStringLiteral("headline"), QStringLiteral("%1 for %2").arg(text(kind.event), text(area.name))},
                                  {QStringLiteral("polygon"), ringAround(random, area.lat, area.lon, area.spread, 8)},
                                  {QStringLiteral("expires_ms"), double(nowMs + int64_t((3.0 + 30.0 * random.uniform()) * double(kHourMs)))}});
    }
    return {{QStringLiteral("alerts"), alerts}};
}

// --- static sets ---

QJsonObject shippingLanesSet()
{
    QJsonArray lanes;
    for (const Lane& lane : kLanes) {
        QJsonArray waypoints;
        for (const Waypoint& point : lane.waypoints)
            waypoints.append(latLon(point.lat, point.lon));
        lanes.append(QJsonObject{{QStringLiteral("name"), text(lane.name)},
                                 {QStringLiteral("tier"), lane.tier},
                                 {QStringLiteral("waypoints"), waypoints}});
    }
    return {{QStringLiteral("lanes"), lanes}};
}

template <std::size_t N, std::size_t M>
QJsonObject sitesSet(const char* arrayKey, const Site (&sites)[N], const Operator (&operators)[M])
{
    QJsonArray out;
    for (const Site& site : sites) {
        out.append(QJsonObject{{QStringLiteral("name"), text(site.name)},
                               {QStringLiteral("operator"), text(operators[std::size_t(site.operatorIndex)].name)},
                               {QStringLiteral("lat"), site.lat},
                               {QStringLiteral("lon"), site.lon}});
    }
    return {{text(arrayKey), out}};
}

QJsonObject airportsSet()
{
    QJsonArray airports;
    for (const Airport& airport : kAirports) {
        airports.append(QJsonObject{{QStringLiteral("iata"), text(airport.iata)},
                                    {QStringLiteral("name"), QStringLiteral("%1 International").arg(text(airport.city))},
                                    {QStringLiteral("country"), text(airport.iso2)},
                                    {QStringLiteral("lat"), airport.lat},
                                    {QStringLiteral("lon"), airport.lon}});
    }
    return {{QStringLiteral("airports"), airports}};
}

QJsonObject countryEtfsSet()
{
    QJsonObject etfs;
    for (const Country& country : kCountries) {
        if (*country.etf)
            etfs.insert(text(country.iso2), text(country.etf));
    }
    return {{QStringLiteral("etfs"), etfs}};
}

QJsonObject sanctionsSet()
{
    QJsonArray entries;
    for (const Regime& regime : kRegimes) {
        QJsonArray jurisdictions;
        for (const char* jurisdiction : regime.jurisdictions)
            jurisdictions.append(text(jurisdiction));
        entries.append(QJsonObject{{QStringLiteral("iso2"), text(regime.iso2)},
                                   {QStringLiteral("tier"), text(regime.tier)},
                                   {QStringLiteral("jurisdictions"), jurisdictions},
                                   {QStringLiteral("summary"), text(regime.summary)}});
    }
    return {{QStringLiteral("entries"), entries}};
}

QJsonObject facilityTickersSet()
{
    QJsonObject operators;
    const auto add = [&operators](const auto& table) {
        for (const Operator& op : table)
            operators.insert(text(op.name), text(op.ticker));
    };
    add(kFabOperators);
    add(kRefiningOperators);
    add(kLngOperators);
    return {{QStringLiteral("operators"), operators}};
}

QJsonObject tradeFlowsSet()
{
    QJsonArray pairs;
    for (const Pair& pair : kTradePairs) {
        pairs.append(QJsonObject{{QStringLiteral("from"), text(pair.from)},
                                 {QStringLiteral("to"), text(pair.to)},
                                 {QStringLiteral("exports_usd"), pair.exportsBn * 1e9}});
    }
    return {{QStringLiteral("pairs"), pairs}};
}

QJsonObject powerPlantsSet(uint32_t seed)
{
    TapeRandom random(tapeSeed(seed, QStringLiteral("map-data/power-plants")));
    QJsonArray plants;
    for (const Airport& anchor : kAirports) {
        for (int i = 0; i < 5; ++i) {
            const std::size_t fuel = std::size_t(random.below(std::size(kPlantFuels)));
            plants.append(QJsonObject{
                {QStringLiteral("name"), QStringLiteral("%1 %2 Station %3").arg(text(anchor.city),
                                                                                text(kPlantFuels[fuel]),
                                                                                QString::number(i + 1))},
                {QStringLiteral("fuel"), text(kPlantFuels[fuel])},
                {QStringLiteral("capacity_mw"), std::round(kPlantFuelMw[fuel] * (0.4 + 1.2 * random.uniform()))},
                {QStringLiteral("lat"), rounded(clampLat(spreadAround(random, anchor.lat, 1.2)), 3)},
                {QStringLiteral("lon"), rounded(wrapLon(spreadAround(random, anchor.lon, 1.2)), 3)},
            });
        }
    }
    return {{QStringLiteral("plants"), plants}};
}

QJsonObject pipelinesSet()
{
    QJsonArray pipelines;
    for (const PipelineRoute& route : kPipelines) {
        QJsonArray line;
        for (const Waypoint& point : route.line)
            line.append(latLon(point.lat, point.lon));
        pipelines.append(QJsonObject{{QStringLiteral("name"), text(route.name)},
                                     {QStringLiteral("commodity"), text(route.commodity)},
                                     {QStringLiteral("line"), line}});
    }
    return {{QStringLiteral("pipelines"), pipelines}};
}

QJsonObject populatedPlacesSet()
{
    QJsonArray features;
    for (const Airport& place : kAirports) {
        features.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("Feature")},
            {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("type"), QStringLiteral("Point")},
                                                     {QStringLiteral("coordinates"), QJsonArray{place.lon, place.lat}}}},
            {QStringLiteral("properties"), QJsonObject{{QStringLiteral("name"), text(place.city)},
                                                       {QStringLiteral("iso_a2"), text(place.iso2)},
                                                       {QStringLiteral("pop_max"), std::round(place.populationM * 1e6)}}},
        });
    }
    return {{QStringLiteral("type"), QStringLiteral("FeatureCollection")}, {QStringLiteral("features"), features}};
}

struct LiveFeed {
    const char* name;
    QJsonObject (*feed)(uint32_t, int64_t);
};

constexpr LiveFeed kLiveFeeds[] = {
    {"events", eventsFeed},
    {"earthquakes", earthquakesFeed},
    {"storms", stormsFeed},
    {"wildfires", wildfiresFeed},
    {"volcanoes", volcanoesFeed},
    {"vessels", vesselsFeed},
    {"sanctioned-vessels", [](uint32_t s, int64_t) { return sanctionedVesselsFeed(s); }},
    {"sanctions-events", sanctionsEventsFeed},
    {"rates", ratesFeed},
    {"co2", co2Feed},
    {"space-weather", spaceWeatherFeed},
    {"enso", ensoFeed},
    {"gas-storage", gasStorageFeed},
    {"cot", cotFeed},
    {"worldbank", worldBankFeed},
    {"flights", flightsFeed},
    {"buoys", buoysFeed},
    {"storm-reports", stormReportsFeed},
    {"metar", metarFeed},
    {"river-gauges", riverGaugesFeed},
    {"tide-stations", tideStationsFeed},
    {"eonet", eonetFeed},
    {"tsunamis", tsunamisFeed},
    {"drought", droughtFeed},
    {"alerts", alertsFeed},
};

struct StaticFile {
    const char* name;
    QJsonObject (*set)(uint32_t);
};

const StaticFile kStaticFiles[] = {
    {"shipping-lanes.json", [](uint32_t) { return shippingLanesSet(); }},
    {"fabs.json", [](uint32_t) { return sitesSet("fabs", kFabs, kFabOperators); }},
    {"refineries.json", [](uint32_t) { return sitesSet("refineries", kRefineries, kRefiningOperators); }},
    {"lng-terminals.json", [](uint32_t) { return sitesSet("terminals", kLngTerminals, kLngOperators); }},
    {"airports.json", [](uint32_t) { return airportsSet(); }},
    {"country-etfs.json", [](uint32_t) { return countryEtfsSet(); }},
    {"sanctions.json", [](uint32_t) { return sanctionsSet(); }},
    {"facility-tickers.json", [](uint32_t) { return facilityTickersSet(); }},
    {"trade-flows.json", [](uint32_t) { return tradeFlowsSet(); }},
    {"power-plants.json", [](uint32_t seed) { return powerPlantsSet(seed); }},
    {"pipelines.json", [](uint32_t) { return pipelinesSet(); }},
    {"populated-places-50m.json", [](uint32_t) { return populatedPlacesSet(); }},
};

std::optional<QJsonObject> liveFeed(const QString& name, uint32_t seed, int64_t nowMs)
{
    for (const LiveFeed& feed : kLiveFeeds) {
        if (name == QLatin1String(feed.name))
            return feed.feed(seed, nowMs);
    }
    return std::nullopt;
}

std::optional<QJsonObject> staticSet(const QString& file, uint32_t seed)
{
    for (const StaticFile& set : kStaticFiles) {
        if (file == QLatin1String(set.name))
            return set.set(seed);
    }
    return std::nullopt;
}

}  // namespace

std::optional<HttpReply> worldMapReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    std::optional<QJsonObject> answer;
    if (path.startsWith(QLatin1String(kLivePrefix))) {
        const QString feed = path.mid(int(std::size(kLivePrefix)) - 1);
        answer = liveFeed(feed, market.seed(), market.nowMs());
        if (answer && feed == QLatin1String("rates"))
            addMarketQuotes(*answer, market);
    }
    else if (path.startsWith(QLatin1String(kStaticPrefix)))
        answer = staticSet(path.mid(int(std::size(kStaticPrefix)) - 1), market.seed());
    if (!answer)
        return std::nullopt;
    return HttpReply::json(200, *answer);
}

QStringList worldMapNameParts()
{
    return namesOf(kFabOperators, &Operator::name) + namesOf(kRefiningOperators, &Operator::name) +
           namesOf(kLngOperators, &Operator::name) + namesOf(kFabs, &Site::name) + namesOf(kRefineries, &Site::name) +
           namesOf(kLngTerminals, &Site::name) + namesOf(kEntityStems) + namesOf(kEntityKinds) +
           namesOf(kPipelines, &PipelineRoute::name);
}

QStringList worldMapPaths()
{
    QStringList paths;
    for (const LiveFeed& feed : kLiveFeeds)
        paths << QLatin1String(kLivePrefix) + QLatin1String(feed.name);
    for (const StaticFile& file : kStaticFiles)
        paths << QLatin1String(kStaticPrefix) + QLatin1String(file.name);
    return paths;
}

}  // namespace veltrane::standin
