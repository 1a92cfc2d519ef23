#include "services/KeychainWriter.h"

#include "AuthTestSupport.h"
#include "services/CredentialStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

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

    // The delete cleans the fallback file on its own thread.
    EXPECT_TRUE(waitUntil([&] { return writer.isIdle(); }));
    EXPECT_EQ(atOnce.answers.entries.at("entry"), "2");
    setKeychainBackend(&keychain_);
}

// A failed keychain sends the value to the fallback file, which is written and synced: the
// answer hands that to the file thread and the writer reports when it has landed.
TEST_F(KeychainWriterTest, TheFallbackFileIsWrittenAfterTheAnswerAndDrainedReportsIt)
{
    HeldKeychain held;
    held.answers.mode = FakeKeychain::Mode::Fails;
    setKeychainBackend(&held);
    KeychainWriter writer;
    QSignalSpy drained(&writer, &KeychainWriter::drained);

    writer.write("entry", "1");
    held.answerOldest();
    EXPECT_EQ(drained.size(), 0) << "the answer does not wait for the file";
    ASSERT_TRUE(drained.wait(5000));
    EXPECT_EQ(drained.size(), 1);
    EXPECT_TRUE(writer.isIdle());
    EXPECT_EQ(credential_detail::fallbackRead("entry"), QString("1"));
    EXPECT_TRUE(logged("INFO  keychain: 'entry' persisted via keychain-failure fallback"));
    setKeychainBackend(&keychain_);
}

// The file takes the settlements in the order the answers came, and what is still on its way
// at quit lands before finish returns: the last operation of each name is what stays.
TEST_F(KeychainWriterTest, TheFallbackFileEndsWithTheLastOperationOfEachNameAtQuit)
{
    struct Step {
        const char* name;
        std::optional<const char*> value;  // none: a delete
    };
    struct Case {
        const char* title;
        std::vector<Step> steps;
        std::map<QString, std::optional<QString>> expected;
    };
    const std::vector<Case> cases = {
        {"writes of one name", {{"a", "1"}, {"a", "2"}, {"a", "3"}}, {{"a", QString("3")}}},
        {"a delete after a write", {{"a", "1"}, {"a", std::nullopt}}, {{"a", std::nullopt}}},
        {"a write after a delete", {{"a", "1"}, {"a", std::nullopt}, {"a", "4"}}, {{"a", QString("4")}}},
        {"names interleaved",
         {{"a", "1"}, {"b", "x"}, {"a", "2"}, {"b", std::nullopt}, {"c", "z"}, {"a", std::nullopt}, {"b", "y"}},
         {{"a", std::nullopt}, {"b", QString("y")}, {"c", QString("z")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        HeldKeychain held;
        held.answers.mode = FakeKeychain::Mode::Fails;
        setKeychainBackend(&held);
        {
            KeychainWriter writer;
            for (const Step& step : c.steps) {
                if (step.value)
                    writer.write(step.name, *step.value);
                else
                    writer.remove(step.name);
                while (!held.held.empty())
                    held.answerOldest();
            }
            writer.finish(5000);
            EXPECT_TRUE(writer.isIdle());
            for (const auto& [name, value] : c.expected)
                EXPECT_EQ(credential_detail::fallbackRead(name), value) << name.toStdString();
        }
        for (const auto& [name, value] : c.expected)
            credential_detail::fallbackRemove(name);
    }
    setKeychainBackend(&keychain_);
}

} // namespace
} // namespace veltrane
