#include "services/KeychainWriter.h"

#include "AuthTestSupport.h"
#include "services/CredentialStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using namespace auth_test;

class KeychainWriterTest : public IsolatedServicesTest {
protected:
    void TearDown() override
    {
        setKeychainTimeoutMs(kDefaultKeychainTimeoutMs);
        IsolatedServicesTest::TearDown();
    }
};

// Per name one job at a time; of the operations waiting behind it only the newest is sent.
TEST_F(KeychainWriterTest, OperationsWaitingBehindARunningJobCollapseToTheNewest)
{
    HeldKeychain held;
    setKeychainBackend(&held);
    KeychainWriter writer;

    writer.write("entry", "1");
    writer.write("entry", "2");
    writer.remove("entry");
    writer.write("entry", "3");
    writer.write("other", "x");
    ASSERT_EQ(held.held.size(), 2u) << "one job per name at a time";

    held.answerOldest();
    ASSERT_EQ(held.held.size(), 2u);
    EXPECT_EQ(held.held.back().key, "entry");
    EXPECT_EQ(held.held.back().value, "3") << "the newest operation follows the answered one";
    while (!held.held.empty())
        held.answerOldest();

    EXPECT_TRUE(writer.isIdle());
    EXPECT_EQ(held.jobs, 3);
    EXPECT_EQ(held.answers.entries.at("entry"), "3");
    EXPECT_EQ(held.answers.entries.at("other"), "x");
    setKeychainBackend(&keychain_);
}

// A job given up at its timeout has been settled through the fallback file; its late answer
// must not settle the job that runs for the name now.
TEST_F(KeychainWriterTest, ALateAnswerOfATimedOutJobLeavesTheNextJobRunning)
{
    HeldKeychain held;
    setKeychainBackend(&held);
    setKeychainTimeoutMs(100);
    KeychainWriter writer;

    writer.write("entry", "1");
    ASSERT_TRUE(waitUntil([&] { return writer.isIdle(); }));
    EXPECT_EQ(credential_detail::fallbackRead("entry"), QString("1"));
    EXPECT_TRUE(logged("WARN  keychain: job for 'entry' timed out after 0s"));

    setKeychainTimeoutMs(kDefaultKeychainTimeoutMs);
    writer.write("entry", "2");
    ASSERT_EQ(held.held.size(), 2u);
    held.answerOldest();
    EXPECT_FALSE(writer.isIdle()) << "the late answer was taken for the running job";
    held.answerOldest();
    EXPECT_TRUE(writer.isIdle());
    EXPECT_EQ(held.answers.entries.at("entry"), "2");
    setKeychainBackend(&keychain_);
}

// Answers from inside start, as a backend without a keychain to ask may give them.
class AnswerAtOnceKeychain final : public KeychainBackend {
public:
    void start(KeychainOperation operation, const QString&, const QString& key, const QString& value,
               Done done) override
    {
        done(answers.run(operation, key, value));
    }
    FakeKeychain answers;
};

TEST_F(KeychainWriterTest, AKeychainThatAnswersAtOnceSettlesEachOperationInOrder)
{
    AnswerAtOnceKeychain atOnce;
    setKeychainBackend(&atOnce);
    KeychainWriter writer;

    writer.write("entry", "1");
    EXPECT_EQ(atOnce.answers.entries.at("entry"), "1");
    writer.remove("entry");
    EXPECT_EQ(atOnce.answers.entries.count("entry"), 0u);
    writer.write("entry", "2");

    EXPECT_TRUE(writer.isIdle());
    EXPECT_EQ(atOnce.answers.entries.at("entry"), "2");
    setKeychainBackend(&keychain_);
}

} // namespace
} // namespace veltrane
