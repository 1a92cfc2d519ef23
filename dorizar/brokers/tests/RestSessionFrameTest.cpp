// The address a polled broker session asks: the endpoint's base (a stand-in in tests) or the
// broker's https host, with the path appended once.
#include "brokers/RestSessionFrame.h"

#include <QObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(RestSessionFrameTest, ThePathGoesUnderTheBaseOrTheBrokersHost)
{
    struct Case {
        const char* base;
        const char* expected;
    };
    const Case cases[] = {
        {"", "https://api.example.com/v2/account"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v2/account"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/v2/account"},
        {"http://127.0.0.1:8080/prefix/", "http://127.0.0.1:8080/prefix/v2/account"},
        {"http://127.0.0.1:8080/prefix", "http://127.0.0.1:8080/prefix/v2/account"},
    };
    QObject owner;
    for (const Case& c : cases) {
        RestSessionFrame frame(&owner);
        frame.endpoint.baseUrl = QUrl(QString::fromLatin1(c.base));
        EXPECT_EQ(frame.urlFor("api.example.com", QStringLiteral("/v2/account")).toString(),
                  QString::fromLatin1(c.expected))
            << c.base;
    }
}

TEST(RestSessionFrameTest, EveryRequestCarriesJsonTheTimeOutAndNoRedirect)
{
    QObject owner;
    RestSessionFrame frame(&owner);
    frame.endpoint.requestTimeoutMs = 1234;
    const QNetworkRequest request = frame.jsonRequest(QUrl(QStringLiteral("https://api.example.com/x")));
    EXPECT_EQ(request.header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
    EXPECT_EQ(request.transferTimeout(), 1234);
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::ManualRedirectPolicy));
}

} // namespace
} // namespace veltrane
