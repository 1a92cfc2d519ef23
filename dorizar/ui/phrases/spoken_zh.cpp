/*
 * Gives the Chinese wording for market phrases as a constant table and returns a view of it. Rows
 * hold the English text, the code "zh" and the translation, with numbered markers left in place.
 * The table outlives every call, so the view needs no owner and must not be freed.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_zh()
{
    // In the "Heads up" row the markers change places: with 5 for %2 and X for %1, "%2 后 %1" reads
    // "5 后 X", which still says X comes in 5. Full-width commas and stops belong to the
    // translation only; the English column keeps the ASCII ones, and changing them there makes it
    // a different phrase text.
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "zh", "成交干净。"},
        {"Fifteen minutes to the cash open.", "zh", "距现货开盘还有十五分钟。"},
        {"down", "zh", "下跌"},
        {"up", "zh", "上涨"},
        {"Europe is open. London and Frankfurt are trading.", "zh", "欧洲已开盘。伦敦和法兰克福正在交易。"},
        {"Fetching yesterday's receipt…", "zh", "正在获取昨天的记录…"},
        {"Fifth", "zh", "第五"},
        {"First hour is done.", "zh", "第一个小时结束了。"},
        {"Flat — %1, %2.", "zh", "空仓 — %1，%2。"},
        {"Fourth", "zh", "第四"},
        {"Globex is closed for the weekend. Back Sunday at six.", "zh", "Globex 周末休市。周日六点恢复。"},
        {"Globex is open. The overnight session has started.", "zh", "Globex 已开盘。夜盘时段已开始。"},
        {"Globex pauses for the hour. Back at six.", "zh", "Globex 暂停一小时。六点恢复。"},
        {"Headline. %1.", "zh", "头条。%1。"},
        {"Heads up. %1 in %2.", "zh", "注意。%2 后 %1。"},
        {"Hong Kong is open.", "zh", "香港已开盘。"},
        {"It is a holiday session. Volume is going to be thin today.", "zh", "今天是假日时段。成交量将会清淡。"},
        {"It is moving on its own.", "zh", "它在自行走动。"},
        {"Last hour.", "zh", "最后一小时。"},
        {"Micro Crude", "zh", "微型原油"},
        {"Micro Gold", "zh", "微型黄金"},
        {"New session high.", "zh", "时段新高。"},
        {"New session low.", "zh", "时段新低。"},
        {"No receipt for yesterday.", "zh", "没有昨天的记录。"},
        {"Play her line", "zh", "播放她的台词"},
        {"Playing", "zh", "播放中"},
        {"Rejected — %1.", "zh", "已拒绝 — %1。"},
        {"Second", "zh", "第二"},
        {"Sellers are taking over.", "zh", "卖方正在占据上风。"},
        {"Sixth", "zh", "第六"},
        {"Size is on.", "zh", "数量已开启。"},
        {"Stop — %1, %2 at %3.", "zh", "止损 — %1，%2 于 %3。"},
        {"Target — %1, %2 at %3.", "zh", "目标 — %1，%2 于 %3。"},
        {"Target — flat %1, %2.", "zh", "目标 — 平仓 %1，%2。"},
        {"The cash session closes in five minutes.", "zh", "现货时段将在五分钟后收盘。"},
        {"The cash session is open.", "zh", "现货时段已开盘。"},
        {"Third", "zh", "第三"},
        {"Tokyo is open.", "zh", "东京已开盘。"},
        {"Took out %1 %2.", "zh", "扫掉了 %1 %2。"},
        {"Two hours to the cash open.", "zh", "距现货开盘还有两小时。"},
        {"US pre-market is open.", "zh", "美股盘前已开始。"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
