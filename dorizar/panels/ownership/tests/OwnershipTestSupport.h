// The stand-in fixture of the panel tests, signed in with a token the stand-in issued, so
// its own generated answers come back as well as the queued ones.
#pragma once

#include "../../sectors/tests/SectorsTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane::testing_support {

inline QByteArray jsonBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class SignedInStandinFixture : public StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        if (!HasFatalFailure())
            signInWithStandinToken();
    }
};

} // namespace veltrane::testing_support
