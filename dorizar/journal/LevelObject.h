// One stored chart level or drawing: a row of the levels store. The chart draws and
// edits these, the store keeps them, the shell ties alerts to them by id.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

namespace veltrane {

struct LevelObject {
    // Drawing kinds; the store keeps `kind` as it comes.
    static constexpr int32_t kPlainLevel = 0;
    static constexpr int32_t kZone = 1;
    static constexpr int32_t kTrend = 2;
    static constexpr int32_t kFib = 3;
    static constexpr int32_t kBox = 4;
    static constexpr int32_t kAvwap = 5;
    static constexpr int32_t kFork = 6;
    static constexpr int32_t kChannel = 7;
    static constexpr int32_t kGann = 8;
    static constexpr int32_t kRiskReward = 9;
    static constexpr int32_t kVpvr = 10;
    static constexpr int32_t kZigZag = 11;
    static constexpr int32_t kNote = 12;
    static constexpr int32_t kVertical = 13;
    static constexpr int32_t kArrow = 14;

    int64_t id = 0;  // 0 (or less) before it is stored
    QString symbol;
    int32_t kind = kPlainLevel;
    double price1 = 0.0;
    double price2 = 0.0;
    double price3 = 0.0;
    int64_t t1_ms = 0;
    int64_t t2_ms = 0;
    int64_t t3_ms = 0;
    QString params_json;  // a JSON object, empty for none
    int32_t color_index = -1;
    int32_t line_width = 0;
    int32_t line_style = 0;
    bool alert_armed = true;
    bool muted = false;
    QString note;
    int64_t created_ms = 0;
    int64_t updated_ms = 0;
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::LevelObject)
