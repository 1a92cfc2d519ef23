// The "audio/" settings keys the sound engine and its tones read and write.
#pragma once

#include <QString>

namespace veltrane {

inline constexpr char kAudioEnabledKey[] = "audio/enabled";
inline constexpr char kAudioOutputDeviceKey[] = "audio/output_device";
inline constexpr char kAudioMasterVolumeKey[] = "audio/master_volume";
inline constexpr char kAudioFolderKey[] = "audio/folder";
// The ambient bed's subgroup and, beside it, the engine-room bed's own switch "audio/ambient".
inline constexpr char kAudioAmbientEnabledKey[] = "audio/ambient/enabled";
inline constexpr char kAudioAmbientFileKey[] = "audio/ambient/file";
inline constexpr char kAudioAmbientGainKey[] = "audio/ambient/gain";
inline constexpr char kAudioEngineRoomKey[] = "audio/ambient";
inline constexpr char kAudioEngineRoomPersistKey[] = "audio/ambient_persist";
// Absent means continuous: the engine and the Preferences check box read the same default.
inline constexpr bool kDefaultEngineRoomPersist = true;
inline constexpr char kAudioMarketTickerKey[] = "audio/market_ticker";
inline constexpr char kAudioMarketTickerVolumeKey[] = "audio/market_ticker_volume";
inline constexpr char kAudioBootTheaterKey[] = "audio/boot_theater";
inline constexpr char kAudioBootTheaterFullKey[] = "audio/boot_theater_full";

// "audio/event/<event key>/<field>": enabled, file, gain.
inline QString soundEventSettingKey(const char* eventKey, const char* field)
{
    return QStringLiteral("audio/event/%1/%2").arg(QLatin1String(eventKey), QLatin1String(field));
}

// "audio/category/<category key>/<field>": enabled, volume.
inline QString soundCategorySettingKey(const char* categoryKey, const char* field)
{
    return QStringLiteral("audio/category/%1/%2").arg(QLatin1String(categoryKey), QLatin1String(field));
}

} // namespace veltrane
