#include "voice/SpokenNumbers.h"

#include "ui/Translate.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace veltrane {
namespace {

const char* const kSpokenOnes[] = {"zero",    "one",     "two",       "three",    "four",
                                   "five",    "six",     "seven",     "eight",    "nine",
                                   "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                   "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kSpokenTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

QString spokenOnes(int n)
{
    return QString::fromLatin1(kSpokenOnes[n]);
}

QString spokenOh(int n)
{
    return QStringLiteral("oh-") + spokenOnes(n);
}

// Decimals a tick needs: the smallest n for which tick × 10^n is a whole number of at least 1.
int spokenTickDecimals(double tick)
{
    if (tick >= 1.0)
        return 0;
    double scaled = tick;
    for (int n = 0; n <= 8; ++n) {
        const double r = std::round(scaled);
        if (std::abs(scaled - r) < 0.0001 && r >= 1.0)
            return n;
        scaled *= 10.0;
    }
    return 8;
}

} // namespace

QString numberWords(int n)
{
    n = std::clamp(n, 0, 99);
    if (n < 20)
        return spokenOnes(n);
    const QString tens = QString::fromLatin1(kSpokenTens[n / 10]);
    return n % 10 == 0 ? tens : tens + u'-' + spokenOnes(n % 10);
}

QString digitsSpelled(const QString& digits)
{
    QStringList words;
    for (const QChar c : digits) {
        if (c >= u'0' && c <= u'9')
            words.append(spokenOnes(c.unicode() - u'0'));
    }
    return words.join(u' ');
}

bool isNonEnglishUi()
{
    return currentLanguage() != QLatin1String("en");
}

int decimalsOf(double x, bool requireAtLeastOne)
{
    x = std::abs(x);
    for (int i = 0; i <= 8; ++i) {
        const double r = std::round(x);
        if (std::abs(x - r) < 0.0001 && (!requireAtLeastOne || r >= 1.0))
            return i;
        x *= 10.0;
    }
    return 8;
}

QString spokenCount(int n)
{
    if (isNonEnglishUi())
        return QString::number(n);
    if (n < 0)
        return QStringLiteral("minus %1").arg(spokenCount(n == INT32_MIN ? INT32_MAX : -n));
    if (n <= 99)
        return numberWords(n);
    if (n > 999)
        return QString::number(n);
    const int hundreds = n / 100;
    const int rest = n % 100;
    if (rest == 0)
        return QStringLiteral("%1 hundred").arg(spokenOnes(hundreds));
    return QStringLiteral("%1 %2").arg(spokenOnes(hundreds), rest >= 10 ? numberWords(rest) : spokenOh(rest));
}

QString spokenPrice(double price, double tickSize)
{
    if (!std::isfinite(price))
        return QString();
    if (!(tickSize > 0.0))
        tickSize = 0.01;
    if (price < 0.0)
        return QStringLiteral("%1 %2").arg(translate(QStringLiteral("minus")), spokenPrice(-price, tickSize));
    int n = spokenTickDecimals(tickSize);
    const double steps = price / tickSize;
    if (std::abs(steps - std::round(steps)) < 0.001)
        price = std::round(steps) * tickSize;
    else
        n = decimalsOf(price, false);
    if (isNonEnglishUi())
        return QString::number(price, 'f', n);

    int64_t scale = 1;
    for (int i = 0; i < n; ++i)
        scale *= 10;
    const auto scaled = static_cast<int64_t>(std::llround(price * static_cast<double>(scale)));
    int64_t whole = scaled / scale;
    int64_t fraction = scaled % scale;
    while (n > 2 && fraction > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --n;
    }
    const QString fractionText =
        n == 0 || fraction == 0 ? QString() : QStringLiteral("%1").arg(fraction, n, 10, QLatin1Char('0'));
    const QString point = fractionText.isEmpty() ? QString() : QStringLiteral(" point ") + digitsSpelled(fractionText);

    if (whole >= 1000 && whole % 1000 == 0)
        return QStringLiteral("%1 thousand").arg(spokenCount(static_cast<int>(std::min<int64_t>(whole / 1000, 999999))))
               + point;
    if (whole == 0)
        return QStringLiteral("zero") + point;
    QList<int> groups;
    for (int64_t w = whole; w > 0; w /= 100)
        groups.prepend(static_cast<int>(w % 100));
    QStringList words;
    for (int i = 0; i < groups.size(); ++i) {
        const int group = groups.at(i);
        const bool last = i == groups.size() - 1;
        if (i == 0)
            words.append(numberWords(group));
        else if (group >= 10)
            words.append(numberWords(group));
        else if (group >= 1)
            words.append(spokenOh(group));
        else
            words.append(last ? QStringLiteral("hundred") : spokenOh(0));
    }
    return words.join(u' ') + point;
}

} // namespace veltrane
