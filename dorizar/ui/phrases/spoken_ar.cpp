/*
 * Holds the Arabic wording of a set of market phrases as a fixed table and hands it out as a
 * read-only view. A row pairs an English phrase with the language code and the translation.
 * Nothing is looked up or filled in here: the numbered markers go out as they stand in the text.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

// The view points into a table with static storage, so it stays valid for the life of the program
// and a caller can keep it without copying the rows.
std::span<const PhraseRow> spokenRows_ar()
{
    // Each translation carries the same markers as its English text: "Stop — %1, %2 at %3." needs
    // %1, %2 and %3 again, or one value would have no place to go. The English column also holds
    // real em dashes and a one-character ellipsis, which do not equal a hyphen or three dots when
    // texts are compared.
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "ar", "تنفيذ نظيف."},
        {"Fifteen minutes to the cash open.", "ar", "خمس عشرة دقيقة على افتتاح السوق النقدية."},
        {"down", "ar", "هبوطاً"},
        {"up", "ar", "صعوداً"},
        {"Europe is open. London and Frankfurt are trading.", "ar", "أوروبا مفتوحة. لندن وفرانكفورت تتداولان الآن."},
        {"Fetching yesterday's receipt…", "ar", "جارٍ جلب إيصال الأمس…"},
        {"Fifth", "ar", "الخامس"},
        {"First hour is done.", "ar", "انتهت الساعة الأولى."},
        {"Flat — %1, %2.", "ar", "لا مراكز — %1، %2."},
        {"Fourth", "ar", "الرابع"},
        {"Globex is closed for the weekend. Back Sunday at six.", "ar", "Globex مغلق لعطلة نهاية الأسبوع. يعود الأحد في السادسة."},
        {"Globex is open. The overnight session has started.", "ar", "Globex مفتوح. بدأت الجلسة الليلية."},
        {"Globex pauses for the hour. Back at six.", "ar", "Globex متوقف لمدة ساعة. يعود في السادسة."},
        {"Headline. %1.", "ar", "عنوان. %1."},
        {"Heads up. %1 in %2.", "ar", "تنبيه. %1 خلال %2."},
        {"Hong Kong is open.", "ar", "هونغ كونغ مفتوحة."},
        {"It is a holiday session. Volume is going to be thin today.", "ar", "إنها جلسة عطلة. سيكون الحجم ضعيفًا اليوم."},
        {"It is moving on its own.", "ar", "إنه يتحرك من تلقاء نفسه."},
        {"Last hour.", "ar", "الساعة الأخيرة."},
        {"Micro Crude", "ar", "النفط الخام المصغّر"},
        {"Micro Gold", "ar", "الذهب المصغّر"},
        {"New session high.", "ar", "قمة جديدة للجلسة."},
        {"New session low.", "ar", "قاع جديد للجلسة."},
        {"No receipt for yesterday.", "ar", "لا إيصال للأمس."},
        {"Play her line", "ar", "شغّل عبارتها"},
        {"Playing", "ar", "قيد التشغيل"},
        {"Rejected — %1.", "ar", "مرفوض — %1."},
        {"Second", "ar", "الثاني"},
        {"Sellers are taking over.", "ar", "البائعون يسيطرون."},
        {"Sixth", "ar", "السادس"},
        {"Size is on.", "ar", "الحجم مفعّل."},
        {"Stop — %1, %2 at %3.", "ar", "الوقف — %1، %2 عند %3."},
        {"Target — %1, %2 at %3.", "ar", "الهدف — %1، %2 عند %3."},
        {"Target — flat %1, %2.", "ar", "الهدف — تصفية %1، %2."},
        {"The cash session closes in five minutes.", "ar", "تُغلق الجلسة النقدية بعد خمس دقائق."},
        {"The cash session is open.", "ar", "الجلسة النقدية مفتوحة."},
        {"Third", "ar", "الثالث"},
        {"Tokyo is open.", "ar", "طوكيو مفتوحة."},
        {"Took out %1 %2.", "ar", "اخترق %1 %2."},
        {"Two hours to the cash open.", "ar", "ساعتان على افتتاح الجلسة النقدية."},
        {"US pre-market is open.", "ar", "جلسة ما قبل الافتتاح الأمريكية مفتوحة."},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
