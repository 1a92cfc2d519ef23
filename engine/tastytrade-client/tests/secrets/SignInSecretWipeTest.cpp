// Every heap block freed while a sign-in runs is searched for its secrets (the password,
// the token, a cookie): a copy left behind would still sit in freed memory. The global
// allocation functions are replaced, so these tests have a program of their own.
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/core/net/Http.h"
#include "veltrane/tastytrade/TastytradeClient.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Each marker is longer than the 15 characters libstdc++ keeps inside a string object, so a
// std::string copy of one is on the heap. The answers and the request body spell the markers out
// again, and the texts must stay the same or the search finds nothing.
constexpr char kBodyMarker[] = "pw-marker-5Qz81kXv";
constexpr char kHeaderMarker[] = "tok-marker-Hq27mWca";
constexpr char kAnswerMarker[] = "ck-marker-Rt55pLoe";

constexpr char kCookieAnswer[] =
    "HTTP/1.1 200 OK\r\nSet-Cookie: s=ck-marker-Rt55pLoe\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
// Content-Length must match the body: 25 characters before the token's opening quote, 20 for the
// quoted 18-character marker and 2 closing braces make 47.
constexpr char kTokenAnswer[] = "HTTP/1.1 201 Created\r\nContent-Length: 47\r\nConnection: close\r\n\r\n"
                                "{\"data\":{\"session-token\":\"ck-marker-Rt55pLoe\"}}";

// Frees can happen on the peer's thread too, so the flag and the counters are atomic. They are
// constant-initialized, which lets a delete that runs before main() use them.
std::atomic<bool> searchFreedBlocks{false};
std::atomic<int> bodyMarkerHits{0};
std::atomic<int> headerMarkerHits{0};
std::atomic<int> answerMarkerHits{0};

bool blockHolds(const void* block, std::size_t size, const char* marker)
{
    return memmem(block, size, marker, std::strlen(marker)) != nullptr;
}

// Runs inside operator delete, so it must not use new or delete itself. The block has to be still
// allocated, because both malloc_usable_size() and the search read it.
void searchFreed(void* block) noexcept
{
    if (!block || !searchFreedBlocks.load(std::memory_order_relaxed))
        return;
    const std::size_t size = malloc_usable_size(block);
    if (blockHolds(block, size, kBodyMarker))
        bodyMarkerHits.fetch_add(1);
    if (blockHolds(block, size, kHeaderMarker))
        headerMarkerHits.fetch_add(1);
    if (blockHolds(block, size, kAnswerMarker))
        answerMarkerHits.fetch_add(1);
}

void* allocateBlock(std::size_t size)
{
    // malloc(0) may return null, but operator new has to give a non-null pointer even for size 0.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// One request on a loopback socket, read into a buffer on this thread's stack, so the
// peer leaves no copy on the heap itself.
class StackOnlyHttpPeer {
public:
    // `answer` is kept as a pointer and must outlive the peer. Binding to port 0 lets the system
    // choose a free port, which getsockname() reads back. listen() is done before the constructor
    // returns, so a client can connect even when the thread has not reached accept().
    explicit StackOnlyHttpPeer(const char* answer) : answer_(answer)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serveOne(); });
    }
    ~StackOnlyHttpPeer()
    {
        finish();
        ::close(listener_);
    }
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // These are plain bools written by the peer's thread: call finish() first, as its join makes
    // the writes visible here.
    bool sawBothMarkers() const { return sawBody_ && sawHeader_; }

private:
    void serveOne()
    {
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0)
            return;
        char request[16384];
        std::size_t got = 0;
        // TCP may deliver the request in pieces, so reading goes on until it is complete, the
        // buffer is full or the client stops.
        while (got < sizeof request && !complete(request, got)) {
            const ssize_t read = ::recv(peer, request + got, sizeof request - got, 0);
            if (read <= 0)
                break;
            got += static_cast<std::size_t>(read);
        }
        sawBody_ = blockHolds(request, got, kBodyMarker);
        sawHeader_ = blockHolds(request, got, kHeaderMarker);
        ::send(peer, answer_, std::strlen(answer_), MSG_NOSIGNAL);
        std::memset(request, 0, sizeof request);
        ::close(peer);
    }

    // Headers ended and the declared body arrived.
    static bool complete(const char* bytes, std::size_t size)
    {
        const char* end = static_cast<const char*>(memmem(bytes, size, "\r\n\r\n", 4));
        if (!end)
            return false;
        const char* length = static_cast<const char*>(memmem(bytes, static_cast<std::size_t>(end - bytes),
                                                               "Content-Length: ", 16));
        // Without a Content-Length the request ends with its headers. With a head of 120 bytes,
        // the 4-byte separator and a declared body of 50, it is complete at 174 bytes.
        const std::size_t declared = length ? std::strtoul(length + 16, nullptr, 10) : 0;
        return static_cast<std::size_t>(end + 4 - bytes) + declared <= size;
    }

    const char* answer_;
    int listener_ = -1;
    unsigned short port_ = 0;
    bool sawBody_ = false;
    bool sawHeader_ = false;
    std::thread thread_;
};

TEST(SignInSecretWipeTest, NoCopyOfTheBodyOrEitherHeadIsLeftInFreedMemory)
{
    auto client = veltrane::net::HttpClient::create({});
    ASSERT_TRUE(client);
    StackOnlyHttpPeer peer(kCookieAnswer);
    veltrane::net::EventLoop loop;
    // Built before the search starts: the braces make temporary copies of the header value, and
    // freeing those would count as hits.
    const std::vector<veltrane::net::HttpHeader> headers{{"Authorization", std::string("Bearer ") + kHeaderMarker},
                                                         {"Content-Type", "application/json"}};
    static constexpr char kBody[] = "{\"login\":\"trader\",\"password\":\"pw-marker-5Qz81kXv\"}";

    // The search covers send() alone; `answer` still holds the cookie and is freed after the
    // search is off.
    searchFreedBlocks = true;
    const auto answer = client.value()->send(loop, "POST", peer.origin() + "/sessions", headers, std::string_view(kBody));
    searchFreedBlocks = false;

    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value().status, 200u);
    EXPECT_EQ(bodyMarkerHits.load(), 0) << "the request body was freed unwiped";
    EXPECT_EQ(headerMarkerHits.load(), 0) << "a header value was freed unwiped";
    EXPECT_EQ(answerMarkerHits.load(), 0) << "the answer's head was freed unwiped";
    ASSERT_EQ(answer.value().headers.size(), 3u);
    EXPECT_EQ(answer.value().headers.front().value, std::string("s=") + kAnswerMarker) << "the caller gets it whole";
    peer.finish();
    // No hits would mean little had the secrets never been sent, so the peer must have seen both.
    EXPECT_TRUE(peer.sawBothMarkers()) << "the secrets went out with the request";
}

TEST(SignInSecretWipeTest, ASignInLeavesNoCopyOfThePasswordOrTheToken)
{
    auto client = veltrane::tastytrade::TastytradeClient::create("");
    StackOnlyHttpPeer peer(kTokenAnswer);
    ASSERT_TRUE(client);
    client.value().base_url = peer.origin();
    veltrane::net::EventLoop loop;
    // Long enough that a copy of it lives on the heap, not inside a string object.
    const std::string_view password(kBodyMarker);

    searchFreedBlocks = true;
    bodyMarkerHits = 0;
    answerMarkerHits = 0;
    // The token returned stays alive until the search is off, so the caller's own copy is not
    // counted.
    const auto token = client.value().login(loop, "trader", password);
    searchFreedBlocks = false;

    ASSERT_TRUE(token) << token.error().display();
    EXPECT_EQ(token.value(), kAnswerMarker);
    EXPECT_EQ(bodyMarkerHits.load(), 0) << "a copy of the password was freed unwiped";
    EXPECT_EQ(answerMarkerHits.load(), 0) << "a copy of the token was freed unwiped";
}

} // namespace

// Replacements must stand in the global namespace, and they then serve the whole program. Blocks
// that a C library releases with free() itself do not pass through them.
void* operator new(std::size_t size) { return allocateBlock(size); }
void* operator new[](std::size_t size) { return allocateBlock(size); }
void operator delete(void* block) noexcept
{
    searchFreed(block);
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    searchFreed(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    searchFreed(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    searchFreed(block);
    std::free(block);
}
