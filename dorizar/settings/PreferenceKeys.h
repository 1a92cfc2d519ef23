// Keys the Preferences dialog edits whose readers live in areas built above the settings
// (the local feed, the shell's opening layout, order routing and voice). Spelled here once.
#pragma once

namespace veltrane {

inline constexpr char kNewsRefreshSecsKey[] = "prefs/news_refresh_secs";
inline constexpr int kDefaultNewsRefreshSecs = 60;

inline constexpr char kOpeningPresetKey[] = "shell/opening_preset";
inline constexpr char kDefaultOpeningPreset[] = "opening";

inline constexpr char kLocalFeedEnabledKey[] = "localfeed/enabled";
inline constexpr char kLocalFeedPortKey[] = "localfeed/port";
inline constexpr int kLocalFeedDefaultPort = 45777;
inline constexpr char kWebhookEnabledKey[] = "localfeed/webhook_enabled";
inline constexpr char kWebhookUrlKey[] = "localfeed/webhook_url";

inline constexpr char kRiskDailyLossLimitKey[] = "risk/daily_loss_limit";
inline constexpr double kRiskDefaultDailyLossLimit = 500.0;
inline constexpr char kRiskLockoutEnabledKey[] = "risk/lockout_enabled";
inline constexpr char kRiskLockoutAutoflattenKey[] = "risk/lockout_autoflatten";
inline constexpr char kRiskVitalsEnabledKey[] = "risk/vitals_enabled";
inline constexpr char kRiskMaxOrderQtyKey[] = "risk/max_order_qty";
inline constexpr char kRiskMaxPositionQtyKey[] = "risk/max_position_qty";
inline constexpr char kRiskCommissionScheduleKey[] = "risk/commission_schedule";

// The Voice tab's push-to-talk group, read by the shell's voice wiring.
inline constexpr char kVoiceEnabledKey[] = "voice/enabled";
inline constexpr char kVoiceConfirmSpokenKey[] = "voice/confirm_spoken";
inline constexpr char kVoiceEngineKey[] = "voice/engine";
inline constexpr char kVoicePushToTalkKey[] = "voice/push_to_talk_key";
inline constexpr char kVoiceTradeVerbsKey[] = "voice/trade_verbs_enabled";
inline constexpr char kVoiceConfidenceKey[] = "voice/confidence_threshold";

} // namespace veltrane
