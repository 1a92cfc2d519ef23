/*
 * Drives CappedNetworkAccessManager over real sockets against servers that each test builds for
 * itself, and compares what the reply reports with what the server sent or saw. The usual path is
 * to start a request, cap its body, let the event loop run until the reply finishes, then check
 * its error, headers and body, and often the requests or connections the server recorded. Most
 * tests walk a table of cases, with SCOPED_TRACE naming the row that fails. The cap is set before
 * events are served again, so it is in place before the reply hands over any data. The last test
 * holds back the event loop on purpose, to show that the connection does not depend on the reply's
 * thread.
 */
#include "services/CappedNetworkAccessManager.h"

#include "services/ReplyBodyCap.h"

#include "AuthTestSupport.h"
#include "CraftedReplyServer.h"
#include "KeepAliveServer.h"
#include "ThreadedBodyServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSignalSpy>
#include <QSslError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// Each entry in `headers` must bring its own line end, because the "\r\n" added after them is the
// blank line that closes the head. okAnswer("ok") announces a length of 2; a header without its
// line end would use up that blank line, and the body would be read as more head.
QByteArray okAnswer(const QByteArray& body, const QByteArray& headers = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
}

bool finishes(QNetworkReply* reply, int ms = 10000)
{
    // qWaitFor serves events while it polls, so the reply's signals and queued calls are delivered
    // here. Polling isFinished rather than waiting for a signal also covers a reply that finished
    // before the wait began. False means the time ran out.
    return QTest::qWaitFor([reply] { return reply->isFinished(); }, ms);
}

// `body` as one chunk and the last.
QByteArray chunkedWhole(const QByteArray& body)
{
    // Chunk sizes are hexadecimal: 1000 bytes are announced as "3e8". `body` must not be empty,
    // since its size line would then be the "0" that marks the last chunk.
    return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
}

QByteArray bodyOf(QNetworkReply* reply)
{
    QString error;
    // An error set by cappedReplyBody does not end the matter: the bytes are then taken with
    // readCappedReply. A test can so compare the body of a 404 in the same way as that of a 200.
    const QByteArray body = cappedReplyBody(reply, &error);
    return error.isEmpty() ? body : readCappedReply(*reply);
}

// The status, its reason, its headers and its error read as Qt's own client gives them, so
// every caller that tells a refused sign-in from a missing page goes on telling them apart.
TEST(CappedNetworkAccessManager, AnAnswerReadsWithTheStatusErrorAndHeadersQtGives)
{
    auth_test::coreApp();
    // Each status line must be a three-digit code, one space and the reason, since the checks cut
    // it at fixed places. 429 and 502 have no error value of their own in Qt and fall to the
    // general one for their class, content for 4xx and server for 5xx.
    const struct {
        QByteArray statusLine;
        QNetworkReply::NetworkError error;
    } cases[] = {
        {"200 OK", QNetworkReply::NoError},
        {"400 Bad Request", QNetworkReply::ProtocolInvalidOperationError},
        {"401 Unauthorized", QNetworkReply::AuthenticationRequiredError},
        {"403 Forbidden", QNetworkReply::ContentAccessDenied},
        {"404 Not Found", QNetworkReply::ContentNotFoundError},
        {"407 Proxy Authentication Required", QNetworkReply::ProxyAuthenticationRequiredError},
        {"409 Conflict", QNetworkReply::ContentConflictError},
        {"429 Too Many Requests", QNetworkReply::UnknownContentError},
        {"500 Internal Server Error", QNetworkReply::InternalServerError},
        {"502 Bad Gateway", QNetworkReply::UnknownServerError},
        {"503 Service Unavailable", QNetworkReply::ServiceUnavailableError},
    };
    // A new server and manager for each row keep connections and cookies of one status from
    // reaching the next. The locals go in reverse order, so the reply is destroyed before its
    // manager, and the manager before the server.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine.toStdString());
        test::KeepAliveServer server([&](const test::SeenRequest&) {
            return "HTTP/1.1 " + c.statusLine +
                   "\r\nContent-Type: application/json\r\nX-Twice: a\r\nX-Twice: b\r\nContent-Length: 7\r\n\r\n{\"a\":1}";
        });
        CappedNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url("/answer"))));
        capReplyBody(reply.get(), kMiB);
        // The spy counts only what is emitted from here on, so it has to be attached before the
        // event loop runs.
        QSignalSpy errors(reply.get(), &QNetworkReply::errorOccurred);

        ASSERT_TRUE(finishes(reply.get()));

        // "404 Not Found" splits into left(3), "404", and mid(4), "Not Found".
        const QByteArray code = c.statusLine.left(3);
        EXPECT_EQ(reply->error(), c.error);
        // An error status is signalled exactly once, and a 200 not at all.
        EXPECT_EQ(errors.size(), c.error == QNetworkReply::NoError ? 0 : 1);
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), code.toInt());
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                  QString::fromLatin1(c.statusLine.mid(4)));
        EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
        EXPECT_EQ(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 7);
        // The server sends X-Twice as two fields, a and b. They come back joined by a comma and a
        // space, and the lower-case lookup shows that the case of a name does not matter.
        EXPECT_EQ(reply->rawHeader("x-twice"), QByteArray("a, b"));
        EXPECT_EQ(bodyOf(reply.get()), QByteArray("{\"a\":1}")) << "an error answer's body is still read";
        if (c.error != QNetworkReply::NoError) {
            // Only the end of the text is compared, as the port in the server's URL can differ
            // from run to run and Qt's message for a failed transfer includes that URL.
            EXPECT_TRUE(reply->errorString().endsWith(QStringLiteral("server replied: ") +
                                                      QString::fromLatin1(c.statusLine.mid(4))))
                << reply->errorString().toStdString();
        }
    }
}

// What framing a server uses, the body read is the body sent; a body cut short, or framed
// beyond reading, is an error, never a short body read as whole.
TEST(CappedNetworkAccessManager, EachFramingGivesTheBodySentAndAFaultyOneAnError)
{
    auth_test::coreApp();
    // Some rows by number: "3;name=value" and "2" carry 3 + 2 bytes and give "abcde", the
    // extension and trailer dropped. "5\r\nab" promises five bytes and brings two. The one-byte
    // chunks cost six bytes each on the wire, some 600,000 in all, for a body of 100,000 that
    // stays under the cap. "0x5", "+5" and " 5" would all pass a lenient parser such as strtol in
    // base 16, so a strict reading of the size is needed to refuse them.
    const struct {
        const char* name;
        QByteArray head;
        QByteArray body;
        // What the caller must get back. It is empty in the rows that expect an error, so handing
        // over the part that did arrive, such as "short", fails the row too.
        QByteArray read;
        // The two kinds of failure are kept apart: RemoteHostClosedError when the bytes stop too
        // early, ProtocolFailure when what arrived cannot be read as an HTTP answer.
        QNetworkReply::NetworkError error;
    } cases[] = {
        {"an interim answer before the real one",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok", "ok", QNetworkReply::NoError},
        {"chunks with an extension and a trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "3;name=value\r\nabc\r\n2\r\nde\r\n0\r\nX-Sum: 5\r\n\r\n", "abcde", QNetworkReply::NoError},
        {"a body in one-byte chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         QByteArray("1\r\nx\r\n").repeated(100000) + "0\r\n\r\n", QByteArray(100000, 'x'), QNetworkReply::NoError},
        {"HTTP/1.0 until the connection closes", "HTTP/1.0 200 OK\r\n\r\n", "whole", "whole", QNetworkReply::NoError},
        {"a length the connection cuts short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", "short", {},
         QNetworkReply::RemoteHostClosedError},
        {"chunks the connection cuts short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\nab", {},
         QNetworkReply::RemoteHostClosedError},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "zz\r\nab\r\n0\r\n\r\n",
         {}, QNetworkReply::ProtocolFailure},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", "abc", {},
         QNetworkReply::ProtocolFailure},
        {"a header folded onto a second line", "HTTP/1.1 200 OK\r\nX-Note: one\r\n two\r\nContent-Length: 2\r\n\r\n", "ok",
         "ok", QNetworkReply::NoError},
        {"no status line", "SSH-2.0-OpenSSH\r\n\r\n", {}, {}, QNetworkReply::ProtocolFailure},
        {"a chunk size led by 0x", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "0x5\r\nabcde\r\n0\r\n\r\n",
         {}, QNetworkReply::ProtocolFailure},
        {"a chunk size led by a sign", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "+5\r\nabcde\r\n0\r\n\r\n",
         {}, QNetworkReply::ProtocolFailure},
        {"a chunk size led by a space", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", " 5\r\nabcde\r\n0\r\n\r\n",
         {}, QNetworkReply::ProtocolFailure},
        {"a body compressed by its transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
         chunkedWhole(test::compressedBody(1000, true)), QByteArray(1000, 'x'), QNetworkReply::NoError},
        {"interim answers without end", "HTTP/1.1 102 Processing\r\n\r\n",
         QByteArray("HTTP/1.1 102 Processing\r\n\r\n").repeated(50000), {}, QNetworkReply::ProtocolFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CraftedReplyServer server(c.head, [&] { return test::fixedBody(c.body); });
        CappedNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url())));
        capReplyBody(reply.get(), kMiB);

        ASSERT_TRUE(finishes(reply.get()));
        QString error;
        // Asks cappedReplyBody directly, not through bodyOf, whose second read could return the
        // bytes of a broken body and hide that they must be withheld.
        const QByteArray body = cappedReplyBody(reply.get(), &error);

        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
        EXPECT_EQ(body, c.read);
    }
}

// A body handed to post, put or a verb of the caller's own goes out whole, with its length,
// under the method asked for.
TEST(CappedNetworkAccessManager, ARequestsBodyGoesOutWholeUnderItsMethod)
{
    auth_test::coreApp();
    // The answer repeats the method, so the reply's body shows which verb the server saw as well
    // as the recorded request does.
    test::KeepAliveServer server([](const test::SeenRequest& request) { return okAnswer("took " + request.method); });
    CappedNetworkAccessManager network;
    // 204,803 bytes, with a tail unlike the filler, so a body that loses its end or has its pieces
    // out of order does not compare equal.
    const QByteArray body = QByteArray(200 * 1024, 'b') + "end";
    const struct {
        const char* name;
        // Wraps calls of different shapes so that one loop can send them all. The lambdas hold
        // `network` and `body` by reference, and both outlive the table.
        std::function<QNetworkReply*(const QNetworkRequest&)> send;
        QByteArray method;
        QByteArray body;
    } cases[] = {
        {"post", [&](const QNetworkRequest& r) { return network.post(r, body); }, "POST", body},
        {"put", [&](const QNetworkRequest& r) { return network.put(r, body); }, "PUT", body},
        {"a verb of its own", [&](const QNetworkRequest& r) { return network.sendCustomRequest(r, "PATCH", body); },
         "PATCH", body},
        {"an empty post", [&](const QNetworkRequest& r) { return network.post(r, QByteArray()); }, "POST", {}},
        {"delete", [&](const QNetworkRequest& r) { return network.deleteResource(r); }, "DELETE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QNetworkRequest request(server.url("/orders?id=7"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        std::unique_ptr<QNetworkReply> reply(c.send(request));
        capReplyBody(reply.get(), kMiB);
        // Starts at -1 so that a signal that never came is told from one that reported 0. Each
        // signal overwrites it, and the last must report the full size.
        qint64 uploaded = -1;
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, [&](qint64 sent, qint64) { uploaded = sent; });

        ASSERT_TRUE(finishes(reply.get()));

        // back() on an empty list is undefined, so the test stops here if nothing arrived. All
        // rows share one server, which makes the last entry this row's request.
        ASSERT_FALSE(server.requests().empty());
        const test::SeenRequest& seen = server.requests().back();
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(bodyOf(reply.get()), "took " + c.method);
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, QByteArray("/orders?id=7"));
        EXPECT_EQ(seen.body, c.body);
        // The empty post and the delete skip these checks: whether a request without a body
        // carries a length or type, or reports progress, is left open.
        if (!c.body.isEmpty()) {
            EXPECT_EQ(seen.header("Content-Length"), QByteArray::number(c.body.size()));
            EXPECT_EQ(seen.header("Content-Type"), QByteArray("application/json"));
            EXPECT_EQ(uploaded, c.body.size());
        }
    }
}

// A header value with a line break in it would add headers, or a whole request, of its own:
// the request is refused before anything goes out.
TEST(CappedNetworkAccessManager, AHeaderThatWouldSplitTheRequestIsRefusedBeforeAnythingGoesOut)
{
    auth_test::coreApp();
    test::KeepAliveServer server([](const test::SeenRequest&) { return okAnswer("ok"); });
    CappedNetworkAccessManager network;
    // The second value would end the head with its blank line and start a GET for /other behind
    // it. In the third row the name itself holds ": b", so a server would cut it at the first
    // colon and read another name and value.
    const struct {
        const char* name;
        QByteArray header;
        QByteArray value;
    } cases[] = {
        {"a line feed", "X-Note", "a\nX-Injected: 1"},
        {"a carriage return and line feed", "X-Note", "a\r\n\r\nGET /other HTTP/1.1"},
        {"a name with a colon", "X-Note: b", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QNetworkRequest request(server.url("/split"));
        request.setRawHeader(c.header, c.value);
        std::unique_ptr<QNetworkReply> reply(network.get(request));

        ASSERT_TRUE(finishes(reply.get()));

        EXPECT_EQ(reply->error(), QNetworkReply::ProtocolInvalidOperationError);
    }
    // One server takes all three rows, so zero here means that none of them even opened a
    // connection: the refusal comes before connecting, not just before writing.
    EXPECT_EQ(server.connections(), 0);
}

// Cookies an answer sets are kept in the manager's jar and go with the next request to
// their site, as with Qt's own client; a request that sends its own sends only those.
TEST(CappedNetworkAccessManager, CookiesAnAnswerSetsGoWithTheNextRequest)
{
    auth_test::coreApp();
    test::KeepAliveServer server([](const test::SeenRequest& request) {
        // Only this path sets cookies, so any Cookie header on a later request comes from the jar
        // or from the request itself.
        if (request.target == "/sign-in")
            return okAnswer("in", "Set-Cookie: session=s1; Path=/\r\nSet-Cookie: theme=dark; Path=/\r\n");
        return okAnswer("ok");
    });
    CappedNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> signIn(network.get(QNetworkRequest(server.url("/sign-in"))));
    // Each request is waited for before the next is sent. The jar must hold the sign-in's cookies
    // before /next goes out, and the order of server.requests() below depends on it too.
    ASSERT_TRUE(finishes(signIn.get()));
    std::unique_ptr<QNetworkReply> next(network.get(QNetworkRequest(server.url("/next"))));
    ASSERT_TRUE(finishes(next.get()));
    QNetworkRequest own(server.url("/own"));
    own.setRawHeader("Cookie", "mine=1");
    std::unique_ptr<QNetworkReply> owned(network.get(own));
    ASSERT_TRUE(finishes(owned.get()));

    // Two Set-Cookie fields must come back as two cookies. Unlike other repeated headers they
    // cannot be split again at a comma once joined, since a cookie's expiry date may contain one.
    const auto cookies = signIn->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    ASSERT_EQ(cookies.size(), 2);
    EXPECT_EQ(cookies[0].name(), QByteArray("session"));
    EXPECT_EQ(network.cookieJar()->cookiesForUrl(server.url("/")).size(), 2);
    // Guards the indexing below, which takes the requests in the order sent: sign-in, next, own.
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].header("Cookie"), QByteArray());
    EXPECT_EQ(server.requests()[1].header("Cookie"), QByteArray("session=s1; theme=dark"));
    EXPECT_EQ(server.requests()[2].header("Cookie"), QByteArray("mine=1"));
}

// A connection the server keeps alive serves the next request to its origin; one either
// side closes does not, and one the server dropped while it sat idle costs the request
// nothing: it is asked again on a new connection.
TEST(CappedNetworkAccessManager, AKeptAliveConnectionServesTheNextRequestAndAClosedOneDoesNot)
{
    auth_test::coreApp();
    // Every row sends three requests in turn, so the connection count tells what happened: 1 when
    // all share one, 3 when each needs its own.
    const struct {
        const char* name;
        test::KeepAliveServer::Answer answer;
        int connections;
    } cases[] = {
        {"kept alive", [](const test::SeenRequest&) { return okAnswer("ok"); }, 1},
        {"closed by the server", [](const test::SeenRequest&) { return okAnswer("ok", "Connection: close\r\n"); }, 3},
        {"HTTP/1.0", [](const test::SeenRequest&) { return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"); }, 3},
        // A length beside chunks may be a smuggled answer: what follows is not trusted.
        {"a length beside chunks",
         [](const test::SeenRequest&) {
             return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n");
         },
         3},
        {"dropped by the server at its second request",
         [](const test::SeenRequest& request) {
             // In this row the first request is answered on connection 1. The second gets an empty
             // answer there, is sent again on connection 2 and answered, and the third reuses
             // connection 2, which makes two in all with no error seen by the caller.
             return request.connection == 1 && request.onConnection == 2 ? QByteArray() : okAnswer("ok");
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::KeepAliveServer server(c.answer);
        CappedNetworkAccessManager network;
        // One request at a time: each must have finished before the next starts, or there would be
        // no idle connection to take up and the count would say nothing about reuse.
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url("/again"))));
            capReplyBody(reply.get(), kMiB);
            ASSERT_TRUE(finishes(reply.get()));
            EXPECT_EQ(reply->error(), QNetworkReply::NoError) << i << ": " << reply->errorString().toStdString();
            EXPECT_EQ(bodyOf(reply.get()), QByteArray("ok"));
        }
        EXPECT_EQ(server.connections(), c.connections);
    }
}

// A request's transfer timeout ends a silent answer as Qt ends it: cancelled, and closed.
TEST(CappedNetworkAccessManager, ATransferTimeoutEndsASilentAnswerAsCancelled)
{
    auth_test::coreApp();
    // Ten bytes are announced and four sent, so the answer has begun but cannot be complete, and
    // the reply has to be ended by the timeout.
    test::KeepAliveServer server([](const test::SeenRequest&) { return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"); });
    CappedNetworkAccessManager network;
    QNetworkRequest request(server.url("/slow"));
    request.setTransferTimeout(300);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    capReplyBody(reply.get(), kMiB);

    // The wait is far longer than the 300 ms set on the request, so a slow machine does not fail
    // the test, yet it still ends if no timeout fires.
    ASSERT_TRUE(finishes(reply.get(), 5000)) << "the timeout never ended it";

    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(reply->errorString(), QStringLiteral("Operation canceled"));
    EXPECT_FALSE(reply->isOpen());
}

// TLS verification stays on: a server whose authority the request does not trust is
// refused before the request goes out, one it trusts is read.
TEST(CappedNetworkAccessManager, AServerOfAnUntrustedAuthorityIsRefusedBeforeTheRequestGoesOut)
{
    auth_test::coreApp();
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        test::ThreadedBodyServer server(1000, test::BodyProtocol::TlsOfferingHttp2);
        CappedNetworkAccessManager network;
        // Watches the manager's signal rather than the reply's, so the test also shows that
        // certificate errors are passed on to the manager.
        QSignalSpy sslErrors(&network, &QNetworkAccessManager::sslErrors);
        QNetworkRequest request(server.url());
        // Without this the request keeps the default TLS configuration, whose authorities do not
        // include the one behind the test server.
        if (trusted)
            request.setSslConfiguration(server.clientTls());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        capReplyBody(reply.get(), kMiB);

        ASSERT_TRUE(finishes(reply.get()));

        EXPECT_EQ(reply->error(), trusted ? QNetworkReply::NoError : QNetworkReply::SslHandshakeFailedError)
            << reply->errorString().toStdString();
        // Checked on the server's side: after a failed handshake it must not have seen a request
        // at all, which the client's error alone would not prove.
        EXPECT_EQ(server.requested(), trusted);
        EXPECT_EQ(sslErrors.isEmpty(), trusted);
        EXPECT_EQ(bodyOf(reply.get()), trusted ? QByteArray(1000, 'x') : QByteArray());
        EXPECT_EQ(reply->attribute(QNetworkRequest::ConnectionEncryptedAttribute).toBool(), trusted);
    }
}

// A caller told of a certificate's errors may ignore them, as with Qt's own client: nothing
// was sent on the refused handshake, so the request goes again trusting that certificate
// alone, and the answer is read.
TEST(CappedNetworkAccessManager, ACallerThatIgnoresTheTlsErrorsItIsToldOfHasItsAnswerRead)
{
    auth_test::coreApp();
    test::ThreadedBodyServer server(1000, test::BodyProtocol::TlsOfferingHttp2);
    CappedNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url())));
    capReplyBody(reply.get(), kMiB);
    QList<QSslError> told;
    // ignoreSslErrors is called from within the signal, while the outcome of the handshake is
    // still open. Passing the list just received limits the exception to those errors, where the
    // overload without arguments would ignore all of them.
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(), [&](const QList<QSslError>& errors) {
        told = errors;
        reply->ignoreSslErrors(errors);
    });

    ASSERT_TRUE(finishes(reply.get()));

    // Makes sure the answer came by way of the refusal; had the certificate been accepted at once,
    // the checks that follow would pass without testing anything.
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(bodyOf(reply.get()), QByteArray(1000, 'x'));
    // The certificate the server presented is the same one that its client configuration lists as
    // authority, so the reply must report that very certificate as its peer.
    EXPECT_EQ(reply->sslConfiguration().peerCertificate(), server.clientTls().caCertificates().value(0));
}

// Polls `done` without serving this thread's events, up to `ms`: what it waits for must
// happen on another thread.
bool happensWhileBlocked(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    // Only sleeps between polls, unlike finishes, which would serve events and so do the very work
    // that must be shown not to need this thread.
    while (!done() && clock.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Asked once more after the loop, so a result that arrives during the last sleep still counts.
    // `done` therefore runs at least twice and must stand being repeated.
    return done();
}

// A reply's connection runs on a thread of its own: while the thread that holds the reply
// serves nothing, the TLS handshake completes and the request goes out; serving only the
// calls handed to it, never a socket, the reply is read to its end, or cut at its cap.
TEST(CappedNetworkConcurrencyTest, AReplysConnectionIsServedWhileItsThreadServesNoSocket)
{
    auth_test::coreApp();
    // 600 KiB fits under the 1 MiB cap, 16 MiB does not. The two large bodies come without an
    // announced length, so the cap has to act on the bytes as they arrive and cannot refuse them
    // from a Content-Length.
    const struct {
        const char* name;
        test::BodyProtocol protocol;
        qint64 size;
        test::BodyLength length;
        bool tooLarge;
    } cases[] = {
        {"TLS, under the cap", test::BodyProtocol::TlsOfferingHttp2, 600 * 1024, test::BodyLength::Announced, false},
        {"TLS, past the cap", test::BodyProtocol::TlsOfferingHttp2, 16 * kMiB, test::BodyLength::Unannounced, true},
        {"plain, past the cap", test::BodyProtocol::Http1, 16 * kMiB, test::BodyLength::Unannounced, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ThreadedBodyServer server(c.size, c.protocol, test::BodyStart::AtOnce, c.length);
        CappedNetworkAccessManager network;
        QNetworkRequest request(server.url());
        if (c.protocol == test::BodyProtocol::TlsOfferingHttp2)
            request.setSslConfiguration(server.clientTls());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        capReplyBody(reply.get(), kMiB);
        QByteArray body;
        // Takes the data out at each readyRead and collects it, so `body` is put together from
        // pieces while the transfer is still running.
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                         [&] { body += readCappedReply(*reply); });
        QSignalSpy connecting(reply.get(), &QNetworkReply::socketStartedConnecting);
        // The last time the normal event loop runs in a row: just until the connection is being
        // made or the reply has ended. From here on this thread serves no socket.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !connecting.isEmpty() || reply->isFinished(); }, 10000));

        // A plain wait with no events served: the request can reach the server only if another
        // thread completes the handshake and writes it.
        EXPECT_TRUE(happensWhileBlocked([&] { return server.requested(); }))
            << "the handshake and the request waited for the reply's thread";
        const bool finished = happensWhileBlocked([&] {
            // Delivers only queued slot calls, to any object of this thread. Socket notifications
            // come from the event dispatcher, which is not run here, so a socket living on this
            // thread would stall and the wait would run out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            return reply->isFinished();
        });
        ASSERT_TRUE(finished) << "the body waited for the reply's thread to serve its socket";

        if (c.tooLarge) {
            EXPECT_TRUE(replyTooLarge(*reply));
            // The margin covers bytes already read when the cap is noticed. The limit is 1,179,648
            // bytes out of the 16,777,216 the server has to send, so a reply that read on to the
            // end would fail by far.
            EXPECT_LE(replyArrivedBytes(*reply), kMiB + 128 * 1024) << "the cap did not hold";
        } else {
            EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
            EXPECT_EQ(body, QByteArray(c.size, 'x'));
            EXPECT_TRUE(reply->attribute(QNetworkRequest::ConnectionEncryptedAttribute).toBool());
        }
    }
}

} // namespace
} // namespace veltrane
