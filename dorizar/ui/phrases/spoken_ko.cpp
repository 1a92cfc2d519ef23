/*
 * Gives the Korean wording for market phrases, one row each with the English text, the code "ko"
 * and the translation. The rows are compile-time constants, so the function does no work beyond
 * wrapping them in a span, and calling it again returns the same rows.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ko()
{
    // In the "Took out" row, 을(를) after %2 spells both forms of the object particle, because the
    // right one depends on the final sound of whatever replaces the marker. The "Heads up" row
    // swaps its markers: "%2 후 %1" puts the time ahead of the event, so each number has to stay
    // with its meaning, not with its place in the sentence.
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "ko", "깔끔한 체결."},
        {"Fifteen minutes to the cash open.", "ko", "현물 개장 15분 전."},
        {"down", "ko", "하락"},
        {"up", "ko", "상승"},
        {"Europe is open. London and Frankfurt are trading.", "ko", "유럽 장이 열렸습니다. 런던과 프랑크푸르트가 거래 중입니다."},
        {"Fetching yesterday's receipt…", "ko", "어제 기록 가져오는 중…"},
        {"Fifth", "ko", "다섯째"},
        {"First hour is done.", "ko", "첫 한 시간이 끝났습니다."},
        {"Flat — %1, %2.", "ko", "무포지션 — %1, %2."},
        {"Fourth", "ko", "넷째"},
        {"Globex is closed for the weekend. Back Sunday at six.", "ko", "Globex는 주말 휴장입니다. 일요일 6시에 재개합니다."},
        {"Globex is open. The overnight session has started.", "ko", "Globex가 열렸습니다. 야간 세션이 시작되었습니다."},
        {"Globex pauses for the hour. Back at six.", "ko", "Globex가 한 시간 쉽니다. 6시에 재개합니다."},
        {"Headline. %1.", "ko", "헤드라인. %1."},
        {"Heads up. %1 in %2.", "ko", "주의. %2 후 %1."},
        {"Hong Kong is open.", "ko", "홍콩 장이 열렸습니다."},
        {"It is a holiday session. Volume is going to be thin today.", "ko", "오늘은 휴일 세션입니다. 거래량이 적을 것입니다."},
        {"It is moving on its own.", "ko", "자체적으로 움직이고 있습니다."},
        {"Last hour.", "ko", "마지막 한 시간입니다."},
        {"Micro Crude", "ko", "마이크로 원유"},
        {"Micro Gold", "ko", "마이크로 금"},
        {"New session high.", "ko", "세션 신고가."},
        {"New session low.", "ko", "세션 신저가."},
        {"No receipt for yesterday.", "ko", "어제 기록이 없습니다."},
        {"Play her line", "ko", "그녀의 대사 재생"},
        {"Playing", "ko", "재생 중"},
        {"Rejected — %1.", "ko", "거부됨 — %1."},
        {"Second", "ko", "두 번째"},
        {"Sellers are taking over.", "ko", "매도세가 주도권을 잡고 있습니다."},
        {"Sixth", "ko", "여섯 번째"},
        {"Size is on.", "ko", "수량 켜짐."},
        {"Stop — %1, %2 at %3.", "ko", "스톱 — %1, %2 @ %3."},
        {"Target — %1, %2 at %3.", "ko", "목표 — %1, %2 @ %3."},
        {"Target — flat %1, %2.", "ko", "목표 — 청산 %1, %2."},
        {"The cash session closes in five minutes.", "ko", "정규장이 5분 후 마감합니다."},
        {"The cash session is open.", "ko", "정규장이 열렸습니다."},
        {"Third", "ko", "세 번째"},
        {"Tokyo is open.", "ko", "도쿄 장이 열렸습니다."},
        {"Took out %1 %2.", "ko", "%1 %2을(를) 뚫었습니다."},
        {"Two hours to the cash open.", "ko", "정규장 개장까지 2시간."},
        {"US pre-market is open.", "ko", "미국 프리마켓이 열렸습니다."},
    };
    // The count comes from the array type, so rows can be added or removed without touching this
    // line.
    return kRows;
}

} // namespace veltrane::phrase_files
