#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> sharedRows_ko()
{
    static constexpr PhraseRow kRows[] = {
        {"%1 of %2 sitting at a %3 extreme", "ko", "%2개 중 %1개가 %3 극단값"},
        {"%1 series · %2", "ko", "%1개 시계열 · %2"},
        {"%1 — next change in %2h %3m (%4)", "ko", "%1 — 다음 전환까지 %2시간 %3분 (%4)"},
        {"%R = position in that range", "ko", "%R = 해당 범위 내 위치"},
        {"1M/3M/6M vs the print nearest that date, pp = points", "ko", "1M/3M/6M 은 해당 날짜에 가장 가까운 발표치 대비, pp = 포인트"},
        {"AG COMPLEX", "ko", "농산물 복합"},
        {"AS OF", "ko", "기준"},
        {"CORN", "ko", "옥수수"},
        {"LATEST %1", "ko", "최신 %1"},
        {"MMM yy", "ko", "yy년 M월"},
        {"MMM yyyy", "ko", "yyyy년 M월"},
        {"d MMM", "ko", "M월 d일"},
        {"Moderate", "ko", "보통"},
        {"NO VINTAGE", "ko", "빈티지 없음"},
        {"Noisy", "ko", "노이즈 많음"},
        {"OPTIONS STREAM - %1", "ko", "옵션 스트림 - %1"},
        {"ORDER ROUTE - %1", "ko", "주문 경로 - %1"},
        {"Pos %1", "ko", "위치 %1"},
        {"Rising", "ko", "상승 중"},
        {"SOYBEANS", "ko", "대두"},
        {"Session Stats", "ko", "세션 통계"},
        {"Steady", "ko", "안정"},
        {"TRANSPORT   ·   kt   ·   weekly", "ko", "운송   ·   천 톤   ·   주간"},
        {"WHEAT", "ko", "밀"},
        {"awaiting first GEX poll", "ko", "첫 GEX 조회 대기 중"},
        {"fetched %1", "ko", "%1 조회"},
        {"futures clock", "ko", "선물 시계"},
        {"hover a row for its detail", "ko", "행에 마우스를 올리면 상세 표시"},
        {"low/high = %1 range", "ko", "저가/고가 = %1 범위"},
        {"no broker linked", "ko", "연결된 브로커 없음"},
        {"vs %1", "ko", "%1 대비"},
        {"vs AVG", "ko", "평균 대비"},
        {"weekly", "ko", "주간"},
        {"Δ PRIOR", "ko", "Δ 이전"},
        {"Δ vs prior print", "ko", "Δ 이전 발표치 대비"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
