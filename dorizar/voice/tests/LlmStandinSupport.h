#pragma once

// The language-model tests talk to tools/llm-helper-standin, which the build puts beside
// this program as veltrane-llm-helper. Whether the helper may start at all is decided
// once per process (a headless run starts none), so each such case runs in a child
// process on the "minimal" platform; the parent case only starts it.

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::testing_support {

inline constexpr char kLlmChildVar[] = "VELTRANE_TEST_LLM_CHILD";
inline constexpr int kLlmWaitMs = 15000;

inline QApplication* llmTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_voice_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Runs `testName` (a case of a suite on LlmStandinFixture) in a child on `platform`.
inline void runLlmChild(const char* testName, const char* platform = "minimal")
{
    llmTestApp();
    expectPassesInChild(testName, {{QString::fromLatin1(kLlmChildVar), QStringLiteral("1")},
                                   {QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform)},
                                   {QStringLiteral("VELTRANE_SILENT"), std::nullopt},
                                   {QStringLiteral("VELTRANE_LLM_MODEL"), std::nullopt},
                                   {QStringLiteral("VELTRANE_LLM_STANDIN_SCRIPT"), std::nullopt}});
}

// A parent per child case of an LLM suite, the cases found in the program (childTestNames),
// so that a case added to the suite runs without a list to add it to:
//   class XParent : public LlmChildParent {};
//   TEST_P(XParent, PassesInAChild) { runLlmChild(GetParam().c_str()); }
//   INSTANTIATE_TEST_SUITE_P(Cases, XParent, llmChildCases("XChild"), llmChildCaseName);
class LlmChildParent : public ::testing::TestWithParam<std::string> {};

// "Suite.Case" for every case of `suite`.
inline auto llmChildCases(const char* suite)
{
    std::vector<std::string> names;
    for (const std::string& name : childTestNames(suite))
        names.push_back(std::string(suite) + "." + name);
    return ::testing::ValuesIn(names);
}

inline std::string llmChildCaseName(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param.substr(info.param.find('.') + 1);
}

inline bool waitUntilTrue(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, kLlmWaitMs);
}

// One GENERATE's answer: frames written together, then optionally an exit or a hang.
inline QJsonObject standinReply(const QJsonArray& frames, const QJsonObject& extra = {})
{
    QJsonObject reply = extra;
    reply.insert(QStringLiteral("frames"), frames);
    return reply;
}

inline QJsonObject textFrame(int type, const QString& text)
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("text"), text}};
}

class LlmStandinFixture : public IsolatedHomeFixture {
protected:
    LlmStandinFixture() { llmTestApp(); }

    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kLlmChildVar))
            GTEST_SKIP() << "runs in a child process started by its parent case";
        IsolatedHomeFixture::SetUp();
        modelFile_ = temp_.filePath(QStringLiteral("model.gguf"));
        QFile model(modelFile_);
        ASSERT_TRUE(model.open(QIODevice::WriteOnly));
        model.write("GGUF");
        model_ = std::make_unique<ScopedEnv>("VELTRANE_LLM_MODEL", modelFile_.toStdString());
    }

    // Writes the stand-in's script; every helper started afterwards follows it.
    void useScript(QJsonObject script)
    {
        script.insert(QStringLiteral("record"), recordFile());
        const QString path = temp_.filePath(QStringLiteral("standin-script.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(script).toJson());
        file.close();
        script_.reset();  // the old value comes back first, then the new one is set
        script_ = std::make_unique<ScopedEnv>("VELTRANE_LLM_STANDIN_SCRIPT", path.toStdString());
    }

    // Every GENERATE the stand-ins received, in order.
    QList<QJsonObject> recordedRequests() const
    {
        QList<QJsonObject> requests;
        QFile file(recordFile());
        if (!file.open(QIODevice::ReadOnly))
            return requests;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                requests.append(QJsonDocument::fromJson(line).object());
        }
        return requests;
    }

    QString recordFile() const { return temp_.filePath(QStringLiteral("requests.jsonl")); }

    QString modelFile_;
    std::unique_ptr<ScopedEnv> model_;
    std::unique_ptr<ScopedEnv> script_;
};

} // namespace veltrane::testing_support
