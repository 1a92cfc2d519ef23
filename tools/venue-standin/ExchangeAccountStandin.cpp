/*
 * Answers signed account requests over TLS, one request per connection. The socket callback
 * gathers bytes until takeRequest finds a whole request, State::route picks a preset answer or the
 * handler for the path's prefix, and the request is recorded with its verdict before the reply is
 * written. Credentials, clock offset, preset answers and recorded requests all sit in State, and a
 * change applies to requests routed after it, so credentials must be set before the first signed
 * request. The sockets are served by the event loop of the owning thread, so nothing is answered
 * while that thread blocks.
 */
#include "ExchangeAccountStandin.h"

#include "TestCa.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimeZone>

#include <cstdlib>
#include <stdexcept>

namespace veltrane::testing {

// What a handler returns. The Location of a redirect is not part of it: the socket callback looks
// that up by path in State::redirects.
struct AccountAnswer {
    int status = 200;
    QByteArray body;
};

namespace {

// The strict window serves binance(), the loose one okx() and deribit(). bybit() takes its window
// from the request, and kraken() checks a nonce instead of a time.
constexpr qint64 kAccountRecvWindowMs = 5000;
constexpr qint64 kAccountLooseWindowMs = 30000;

QByteArray readAccountFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("exchange stand-in: cannot read " + path);
    return file.readAll();
}

QByteArray mac256(const QByteArray& key, const QByteArray& message)
{
    // Qt takes the message first and the key second, the reverse of this helper. The result is raw
    // bytes, which each caller encodes as hex or Base64 before comparing.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

bool withinWindow(qint64 sentMs, qint64 serverMs, qint64 windowMs)
{
    // The limit is inclusive and holds in both directions: with a window of 5000, a stamp 5000 ms
    // early or late passes and one 5001 ms off fails.
    return std::llabs(sentMs - serverMs) <= windowMs;
}

qint64 isoMs(const QByteArray& text)
{
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    // Text that does not parse becomes 0, the start of 1970, which lies far outside the window of
    // a present-day clock, so the caller refuses it as expired without a separate check.
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// Returns the first match exactly as sent, without percent-decoding. A missing name and an empty
// value both give an empty result.
QByteArray queryValue(const QByteArray& query, const QByteArray& name)
{
    for (const QByteArray& pair : query.split('&')) {
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    }
    return {};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

struct ExchangeAccountStandin::State {
    QSslServer* server = nullptr;
    QByteArray apiKey;
    QByteArray secret;
    QByteArray passphrase;
    qint64 offsetMs = 0;
    QSet<qint64> krakenNonces;  // a nonce is taken once; answers may overtake each other
    QHash<QByteArray, AccountAnswer> answers;
    QHash<QByteArray, QByteArray> redirects;  // path to the Location its answer names
    QList<Request> requests;

    // The offset shifts each time check and the reported server time together. With offsetMs at
    // 60000, a client that stamps its own clock is 60000 ms behind and fails even the 30000 ms
    // window until it corrects itself by the server time.
    qint64 serverNow() const { return QDateTime::currentMSecsSinceEpoch() + offsetMs; }

    // The request is passed by mutable reference because a handler sets its verified flag, which
    // the socket callback then stores with the recorded copy.
    AccountAnswer route(Request& request);
    AccountAnswer bybit(Request& request);
    AccountAnswer okx(Request& request);
    AccountAnswer binance(Request& request);
    AccountAnswer kraken(Request& request);
    AccountAnswer deribit(Request& request);
};

AccountAnswer ExchangeAccountStandin::State::route(Request& request)
{
    // A preset answer wins over the handlers and skips their checks, so such a request is recorded
    // with verified still false. The match is on the path alone; method and query play no part.
    if (answers.contains(request.path))
        return answers.value(request.path);
    // This must come before the "/v5/" prefix test, or the unsigned time request would land in
    // bybit() and fail its signature check. The nanoseconds are the milliseconds with six zeros
    // appended: 1700000000123 gives timeSecond 1700000000 and timeNano 1700000000123000000.
    if (request.path == "/v5/market/time") {
        const qint64 now = serverNow();
        return {200, R"({"retCode":0,"retMsg":"OK","result":{"timeSecond":")" + QByteArray::number(now / 1000) +
                         R"(","timeNano":")" + QByteArray::number(now) + R"(000000"}})"};
    }
    if (request.path.startsWith("/v5/"))
        return bybit(request);
    if (request.path.startsWith("/api/v5/"))
        return okx(request);
    if (request.path.startsWith("/fapi/"))
        return binance(request);
    if (request.path.startsWith("/0/private/"))
        return kraken(request);
    if (request.path.startsWith("/api/v2/private/"))
        return deribit(request);
    return {404, {}};
}

AccountAnswer ExchangeAccountStandin::State::bybit(Request& request)
{
    const QByteArray timestamp = request.headers.value("x-bapi-timestamp");
    const QByteArray window = request.headers.value("x-bapi-recv-window");
    // A GET signs its query string byte for byte as sent, any other method its body; a client that
    // reorders parameters after signing fails here.
    const QByteArray payload = request.method == "GET" ? request.query : request.body;
    const QByteArray expected = mac256(secret, timestamp + apiKey + window + payload).toHex();
    // Refusals from this handler also carry HTTP status 200, so a client has to read retCode to
    // notice them.
    if (request.headers.value("x-bapi-api-key") != apiKey || request.headers.value("x-bapi-sign") != expected)
        return {200, R"({"retCode":10004,"retMsg":"error sign!","result":{}})"};
    // The window is the client's own header value. A missing header parses as 0, which leaves only
    // a stamp equal to the server's millisecond acceptable.
    if (!withinWindow(timestamp.toLongLong(), serverNow(), window.toLongLong()))
        return {200, R"({"retCode":10002,"retMsg":"invalid request, please check your server timestamp","result":{}})"};
    request.verified = true;
    if (request.path == "/v5/account/wallet-balance")
        return {200, R"({"retCode":0,"retMsg":"OK","result":{"list":[{"accountType":"UNIFIED",)"
                     R"("totalEquity":"10250.5","coin":[{"coin":"USDT","equity":"10250.5"}]}]}})"};
    return {200, R"({"retCode":0,"retMsg":"OK","result":{"category":"linear","list":[)"
                 R"({"symbol":"BTCUSDT","side":"Buy","size":"0.01","avgPrice":"65000"}]}})"};
}

AccountAnswer ExchangeAccountStandin::State::okx(Request& request)
{
    const QByteArray timestamp = request.headers.value("ok-access-timestamp");
    QByteArray target = request.path;
    // The signed target is the path plus, for a GET, '?' and the query; the '?' is left out when
    // there is no query.
    if (request.method == "GET" && !request.query.isEmpty())
        target += '?' + request.query;
    const QByteArray expected = mac256(secret, timestamp + request.method + target + request.body).toBase64();
    if (request.headers.value("ok-access-key") != apiKey || request.headers.value("ok-access-sign") != expected)
        return {401, R"({"msg":"Invalid Sign","code":"50113"})"};
    // The checks run in the order signature, passphrase, time, and the first failure decides the
    // code: a request with both a wrong passphrase and an old stamp gets 50105, not 50102.
    if (request.headers.value("ok-access-passphrase") != passphrase)
        return {401, R"({"msg":"Your OK-ACCESS-PASSPHRASE is incorrect.","code":"50105"})"};
    if (!withinWindow(isoMs(timestamp), serverNow(), kAccountLooseWindowMs))
        return {401, R"({"msg":"Timestamp request expired","code":"50102"})"};
    request.verified = true;
    if (request.path == "/api/v5/account/balance")
        return {200, R"({"code":"0","msg":"","data":[{"totalEq":"20500.25","details":[{"ccy":"USDT","eq":"20500.25"}]}]})"};
    return {200, R"({"code":"0","msg":"","data":[{"instId":"BTC-USDT-SWAP","pos":"1","avgPx":"65000"}]})"};
}

AccountAnswer ExchangeAccountStandin::State::binance(Request& request)
{
    // The signature has to be the last parameter, since everything before it is what was signed.
    // For "a=1&signature=ff", cut is 3, the signed part is "a=1" and the signature starts at 3 +
    // 11 = 14, 11 being the length of "&signature=". Without the marker both parts stay empty, and
    // an empty signature never equals 64 hex digits.
    const qsizetype cut = request.query.lastIndexOf("&signature=");
    const QByteArray signedPart = cut < 0 ? QByteArray() : request.query.left(cut);
    const QByteArray signature = cut < 0 ? QByteArray() : request.query.mid(cut + 11);
    if (request.headers.value("x-mbx-apikey") != apiKey || signature != mac256(secret, signedPart).toHex())
        return {400, R"({"code":-1022,"msg":"Signature for this request is not valid."})"};
    // The time is taken from the signed part, so a timestamp added after the signature is not
    // seen.
    if (!withinWindow(queryValue(signedPart, "timestamp").toLongLong(), serverNow(), kAccountRecvWindowMs))
        return {400, R"({"code":-1021,"msg":"Timestamp for this request is outside of the recvWindow."})"};
    request.verified = true;
    if (request.path == "/fapi/v2/balance")
        return {200, R"([{"accountAlias":"SgsR","asset":"USDT","balance":"1200.50","availableBalance":"1100.00"}])"};
    // The second row has a zero amount, so a reader of this answer meets a flat symbol next to an
    // open position.
    return {200, R"([{"symbol":"BTCUSDT","positionAmt":"0.010","entryPrice":"65000.0"},)"
                 R"({"symbol":"ETHUSDT","positionAmt":"0.000","entryPrice":"0.0"}])"};
}

AccountAnswer ExchangeAccountStandin::State::kraken(Request& request)
{
    const QByteArray nonce = queryValue(request.body, "nonce");
    // The nonce enters the digest twice, once in front of the body and once inside it. The raw
    // SHA-256 bytes, not their hex form, then follow the path into an HMAC-SHA512 keyed with the
    // Base64-decoded secret.
    const QByteArray digest = QCryptographicHash::hash(nonce + request.body, QCryptographicHash::Sha256);
    const QByteArray expected = QMessageAuthenticationCode::hash(request.path + digest, QByteArray::fromBase64(secret),
                                                                 QCryptographicHash::Sha512)
                                    .toBase64();
    if (request.headers.value("api-key") != apiKey || request.headers.value("api-sign") != expected)
        return {200, R"({"error":["EAPI:Invalid signature"]})"};
    // The nonce is looked up and stored only after key and signature hold, so a badly signed
    // request does not use it up. Order does not matter: 7 and then 5 both pass, while a second 7
    // is refused.
    if (krakenNonces.contains(nonce.toLongLong()))
        return {200, R"({"error":["EAPI:Invalid nonce"]})"};
    krakenNonces.insert(nonce.toLongLong());
    request.verified = true;
    if (request.path == "/0/private/Balance")
        return {200, R"({"error":[],"result":{"ZUSD":"5300.1200","XXBT":"0.5000000000"}})"};
    return {200, R"({"error":[],"result":{"TF5GVO-T7ZZ2-6NBKBI":{"pair":"XXBTZUSD","type":"buy","vol":"0.01"}}})"};
}

AccountAnswer ExchangeAccountStandin::State::deribit(Request& request)
{
    QHash<QByteArray, QByteArray> fields;
    const QByteArray authorization = request.headers.value("authorization");
    const QByteArray scheme = "deri-hmac-sha256 ";
    // The scheme's length is cut off before the prefix is checked; the startsWith test below
    // refuses a header with another scheme, whatever fields came out. Each part splits at its
    // first '=', so later ones stay in the value.
    for (const QByteArray& part : authorization.mid(scheme.size()).split(',')) {
        const qsizetype equals = part.indexOf('=');
        if (equals > 0)
            fields.insert(part.left(equals), part.mid(equals + 1));
    }
    QByteArray uri = request.path;
    if (!request.query.isEmpty())
        uri += '?' + request.query;
    // Each of the three pieces ends in a newline, even an empty body: a GET without a body signs
    // "GET", the URI and then an empty line.
    const QByteArray data = request.method + '\n' + uri + '\n' + request.body + '\n';
    const QByteArray expected = mac256(secret, fields.value("ts") + '\n' + fields.value("nonce") + '\n' + data).toHex();
    if (!authorization.startsWith(scheme) || fields.value("id") != apiKey || fields.value("sig") != expected)
        return {400, R"({"jsonrpc":"2.0","error":{"message":"bad_signature","code":13009}})"};
    if (!withinWindow(fields.value("ts").toLongLong(), serverNow(), kAccountLooseWindowMs))
        return {400, R"({"jsonrpc":"2.0","error":{"message":"invalid_timestamp","code":13008}})"};
    request.verified = true;
    if (request.path == "/api/v2/private/get_account_summary")
        return {200, R"({"jsonrpc":"2.0","result":{"currency":"BTC","equity":1.25,"balance":1.2}})"};
    return {200, R"({"jsonrpc":"2.0","result":[{"instrument_name":"BTC-PERPETUAL","size":100.0,"direction":"buy"}]})"};
}

namespace {

// One HTTP/1.1 request per connection; the answer closes it.
bool takeRequest(QByteArray& buffer, ExchangeAccountStandin::Request& request)
{
    // False means that more bytes are needed, and the buffer is left as it was. The request may
    // already be partly filled by then, so the caller must pass a fresh one on each try.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting at '\n' leaves a '\r' at the line ends, which the trimmed() calls remove.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without a Content-Length header this is 0 and the request is complete at the blank line. The
    // 4 below is that blank line's "\r\n\r\n": with headEnd at 100 and a length of 20, 124 bytes
    // are needed.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return false;
    request.body = buffer.mid(headEnd + 4, length);
    return true;
}

} // namespace

ExchangeAccountStandin::ExchangeAccountStandin(QObject* parent)
    : QObject(parent), state_(std::make_unique<State>())
{
    const TestCaFiles& ca = sharedTestCa();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readAccountFile(ca.serverCert), QSsl::Pem));
    // The key is read as an elliptic-curve key, so the test CA has to issue one of that type; an
    // RSA file would give a null key.
    tls.setPrivateKey(QSslKey(readAccountFile(ca.serverKey), QSsl::Ec, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate

    state_->server = new QSslServer(this);
    state_->server->setSslConfiguration(tls);
    connect(state_->server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = state_->server->nextPendingConnection()) {
            socket->setParent(this);
            // A request can arrive in several pieces, so the bytes are kept between readyRead
            // signals. The lambda's copy of the pointer keeps the buffer alive as long as the
            // connection exists.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QIODevice::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                Request request;
                if (!takeRequest(*buffer, request))
                    return;
                buffer->clear();
                const AccountAnswer answer = state_->route(request);
                const QByteArray location = state_->redirects.value(request.path);
                // Appended after routing, because the list stores a copy and the verified flag has
                // to be set by then.
                state_->requests.append(request);
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                                   reasonPhrase(answer.status) + "\r\nContent-Type: application/json\r\n" +
                                   (location.isEmpty() ? QByteArray() : "Location: " + location + "\r\n") +
                                   "Content-Length: " + QByteArray::number(answer.body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + answer.body;
                socket->write(reply);
                // Pending reply bytes are still written before the socket closes; abort() here
                // would discard them.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (!state_->server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("exchange stand-in: cannot listen: " + state_->server->errorString().toStdString());
}

ExchangeAccountStandin::~ExchangeAccountStandin()
{
    // The server and the sockets are children of this object, so QObject deletes them later, after
    // state_ is gone.
    state_->server->close();
}

QString ExchangeAccountStandin::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(state_->server->serverPort());
}

void ExchangeAccountStandin::setCredentials(const QByteArray& apiKey, const QByteArray& secret,
                                            const QByteArray& passphrase)
{
    state_->apiKey = apiKey;
    state_->secret = secret;
    state_->passphrase = passphrase;
}

void ExchangeAccountStandin::setServerClockOffsetMs(qint64 offsetMs)
{
    state_->offsetMs = offsetMs;
}

void ExchangeAccountStandin::setAnswer(const QByteArray& path, int status, const QByteArray& body)
{
    state_->answers.insert(path, {status, body});
    // Drops a Location left by an earlier setRedirect, which would otherwise be sent along with
    // the new answer.
    state_->redirects.remove(path);
}

void ExchangeAccountStandin::setRedirect(const QByteArray& path, int status, const QByteArray& location)
{
    state_->answers.insert(path, {status, {}});
    state_->redirects.insert(path, location);
}

// Paths go back to their signed handlers; requests recorded so far, credentials and clock offset
// stay.
void ExchangeAccountStandin::clearAnswers()
{
    state_->answers.clear();
    state_->redirects.clear();
}

QList<ExchangeAccountStandin::Request> ExchangeAccountStandin::requests() const
{
    return state_->requests;
}

// The count is the total since construction, not the number of new arrivals. It is tested before
// the deadline, so a timeout of 0 still succeeds when enough requests are there.
bool ExchangeAccountStandin::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (state_->requests.size() < count) {
        if (deadline.hasExpired())
            return false;
        // The requests are served by this same loop; sleeping here instead would keep the count
        // from ever rising.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace veltrane::testing
