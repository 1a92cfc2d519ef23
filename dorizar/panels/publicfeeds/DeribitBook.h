// One currency's Deribit option book as the options panel reads it: the forward of each
// expiry, the at-the-money IV by expiry and the dealer-gamma ladder around the front forward.
#pragma once

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>

namespace veltrane {

enum class LadderStatus : int {
    Ready = 0,
    Awaiting = 1,
    NoOptionRows = 2,
    NoMarkIv = 3,
    NoLiveExpiry = 4,
    NoOpenInterest = 5,
};

struct AtmTermPoint {
    QString expiry;
    int daysToExpiry = 0;
    double atmIv = 0.0; // percent
    double openInterest = 0.0;
};

struct DeribitLeg {
    double strike = 0.0;
    double markIv = 0.0; // percent, as the venue sends it
    double openInterest = 0.0;
    double underlyingPrice = 0.0;
    bool isCall = false;
};

struct GammaLeg {
    double strike = 0.0;
    double iv = 0.0; // fraction
    double openInterest = 0.0;
    double underlyingPrice = 0.0;
    double years = 0.0;
    bool isCall = false;
};

struct StrikeGamma {
    double strike = 0.0;
    double netGamma = 0.0;
    double callGamma = 0.0;
    double putGamma = 0.0; // never positive
    double openInterest = 0.0;
};

struct GammaLadder {
    QList<StrikeGamma> rows;
    QString frontExpiry;
    double forward = 0.0;
    double netTotal = 0.0;
    double maxAbsNet = 0.0;
    double posMajorStrike = 0.0;
    double negMajorStrike = 0.0;
    double zeroGamma = 0.0;
    double oiTotal = 0.0;
    int legCount = 0;
    int noOiCount = 0;
    int clampedCount = 0;
    int expiryCount = 0;
    LadderStatus status = LadderStatus::Awaiting;
};

struct DeribitBook {
    explicit DeribitBook(const QString& currencyCode = {}) : currency(currencyCode) {}

    QString currency;
    double frontForward = 0.0;
    QString frontExpiry;
    double frontAtmIv = 0.0;
    QList<AtmTermPoint> term;
    GammaLadder ladder;
    int unreadExpiries = 0;
    bool hasTerm = false;
    bool answered = false;
};

// "27DEC24" -> 2024-12-27; an invalid date for anything else (upper-case months only).
QDate parseDeribitExpiry(const QString& code);
// 08:00 UTC of the day in seconds since the epoch; 0 for an invalid date.
qint64 deribitExpiryEpoch(const QDate& date);
// Black-Scholes gamma without rates or carry; 0 unless every input is above 0.
double blackScholesGamma(double S, double K, double sigma, double T);

// Replaces the book's derived contents with what the rows of one answer give at `nowSec`.
// The caller has checked that the rows are not empty.
void readDeribitBookRows(DeribitBook& book, const QJsonArray& rows, qint64 nowSec);

} // namespace veltrane
