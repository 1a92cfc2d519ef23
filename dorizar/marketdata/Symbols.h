// Symbol text shared by every panel: canonical form, matching of incoming data
// against a view's symbol, dated futures roots, tick sizes and point values.
// Functions over constant tables; safe on any thread.
#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace veltrane {

// The twelve futures month codes, January to December.
inline constexpr char16_t kFuturesMonthLetters[] = u"FGHJKMNQUVXZ";

// A month code and one or two year digits ("Z5", "Z25"), upper case.
bool isDatedContractSuffix(QStringView rest);
// An optional letter, then at least one digit, three characters at most ("Z5", "Z25", "5").
bool isMonthCodeRest(QStringView rest);

QString canonicalSymbol(const QString& symbol);
QString cryptoBaseAsset(const QString& symbol);
// What follows a crypto pair's base, without its separator; "PERP" for a bare base or
// "PERPETUAL".
QString cryptoQuote(const QString& symbol);
// A venue's spelling of a crypto pair as BASE-QUOTE, upper case: "XBTUSDTM", "PERP_BTC_USDT"
// and "tBTCF0:USTF0" all give "BTC-USDT", "BTC-PERPETUAL" gives "BTC-PERP"; a bare base
// stays bare. Meant for crypto pairs only: any text gives some reading.
QString cryptoPairSymbol(const QString& symbol);
// `cryptoPairSymbol`, with a perpetual that names no quote (a bare base, "BTC-PERPETUAL")
// as BASE-PERP: two spellings of one market give one key.
QString cryptoPairKey(const QString& symbol);
bool isCryptoSymbol(const QString& symbol);
const QSet<QString>& knownCryptoAssets();
QString stripFuturesMonthCode(const QString& symbol);
// The tick the symbol table lists for the instrument, or 0 when it lists none.
double listedTickFor(const QString& symbol);
// The instrument's one tick, as the catalogue answers it (`InstrumentCatalogue`).
double tickSizeForSymbol(const QString& symbol);
double pointValueFor(const QString& symbol);
// `reference` is the symbol a view or rule holds, `candidate` the one carried by
// incoming data; the order matters.
bool symbolsMatch(const QString& reference, const QString& candidate);
QString miniRootFor(const QString& symbol);
// A symbol from outside fit to become the active one: 1 to 15 printable characters, none a
// blank or a control character.
bool isPublishableSymbol(const QString& symbol);

}  // namespace veltrane
