#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> sharedRows_zh()
{
    static constexpr PhraseRow kRows[] = {
        {"%1 of %2 sitting at a %3 extreme", "zh", "%2 个中有 %1 个处于 %3 极值"},
        {"%1 series · %2", "zh", "%1 个序列 · %2"},
        {"%1 — next change in %2h %3m (%4)", "zh", "%1 — %2小时%3分钟后下次切换（%4）"},
        {"%R = position in that range", "zh", "%R = 在该区间中的位置"},
        {"1M/3M/6M vs the print nearest that date, pp = points", "zh", "1M/3M/6M 对比最接近该日期的数据，pp = 百分点"},
        {"AG COMPLEX", "zh", "农产品板块"},
        {"AS OF", "zh", "截至"},
        {"CORN", "zh", "玉米"},
        {"FX Duza", "zh", "外汇 Duza"},
        {"LATEST %1", "zh", "最新 %1"},
        {"MMM yy", "zh", "yy年M月"},
        {"MMM yyyy", "zh", "yyyy年M月"},
        {"d MMM", "zh", "M月d日"},
        {"Moderate", "zh", "中等"},
        {"NO VINTAGE", "zh", "无历史版本"},
        {"Noisy", "zh", "噪音较大"},
        {"OPTIONS STREAM - %1", "zh", "期权流 - %1"},
        {"ORDER ROUTE - %1", "zh", "订单路由 - %1"},
        {"Pos %1", "zh", "位置 %1"},
        {"Rising", "zh", "上升"},
        {"SOYBEANS", "zh", "大豆"},
        {"Session Stats", "zh", "时段统计"},
        {"Steady", "zh", "平稳"},
        {"TRANSPORT   ·   kt   ·   weekly", "zh", "运输   ·   千吨   ·   每周"},
        {"WHEAT", "zh", "小麦"},
        {"awaiting first GEX poll", "zh", "等待首次 GEX 轮询"},
        {"fetched %1", "zh", "获取于 %1"},
        {"futures clock", "zh", "期货时钟"},
        {"hover a row for its detail", "zh", "悬停在行上查看详情"},
        {"low/high = %1 range", "zh", "低/高 = %1 区间"},
        {"no broker linked", "zh", "未关联经纪商"},
        {"vs %1", "zh", "对比 %1"},
        {"vs AVG", "zh", "对比均值"},
        {"weekly", "zh", "每周"},
        {"Δ PRIOR", "zh", "Δ 前值"},
        {"Δ vs prior print", "zh", "Δ 对比前值"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
