/*
 * Gives the Japanese wording for market phrases as a constant table of English text, language code
 * and translation, returned as a view. The English column matches that of the Arabic, Korean and
 * Chinese spoken tables row for row. Where Japanese word order differs, the numbered markers move
 * within the sentence instead of following the English order.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ja()
{
    // Markers are told apart by number, not by position, so a translation may swap them. "Heads
    // up. %1 in %2." becomes "ご注意。%2 後に %1。": with X for %1 and 5 for %2 the English says X in 5,
    // and the Japanese puts the 5 first. Renumbering the markers to read %1 then %2 would exchange
    // the two values.
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "ja", "きれいに約定。"},
        {"Fifteen minutes to the cash open.", "ja", "現物の寄り付きまで15分。"},
        {"down", "ja", "下落"},
        {"up", "ja", "上昇"},
        {"Europe is open. London and Frankfurt are trading.", "ja", "欧州市場が開きました。ロンドンとフランクフルトが取引中です。"},
        {"Fetching yesterday's receipt…", "ja", "昨日の記録を取得中…"},
        {"Fifth", "ja", "5番目"},
        {"First hour is done.", "ja", "最初の1時間が終わりました。"},
        {"Flat — %1, %2.", "ja", "ノーポジション — %1、%2。"},
        {"Fourth", "ja", "4番目"},
        {"Globex is closed for the weekend. Back Sunday at six.", "ja", "Globex は週末で休場です。日曜の6時に再開します。"},
        {"Globex is open. The overnight session has started.", "ja", "Globex が開きました。夜間セッションが始まりました。"},
        {"Globex pauses for the hour. Back at six.", "ja", "Globex は1時間の休止です。6時に再開します。"},
        {"Headline. %1.", "ja", "ヘッドライン。%1。"},
        {"Heads up. %1 in %2.", "ja", "ご注意。%2 後に %1。"},
        {"Hong Kong is open.", "ja", "香港市場が開きました。"},
        {"It is a holiday session. Volume is going to be thin today.", "ja", "本日は祝日セッションです。出来高は薄くなるでしょう。"},
        {"It is moving on its own.", "ja", "単独で動いています。"},
        {"Last hour.", "ja", "最後の1時間です。"},
        {"Micro Crude", "ja", "マイクロ原油"},
        {"Micro Gold", "ja", "マイクロ金"},
        {"New session high.", "ja", "セッション高値更新。"},
        {"New session low.", "ja", "セッション安値更新。"},
        {"No receipt for yesterday.", "ja", "昨日の記録はありません。"},
        {"Play her line", "ja", "彼女のセリフを再生"},
        {"Playing", "ja", "再生中"},
        {"Rejected — %1.", "ja", "拒否 — %1。"},
        {"Second", "ja", "第2"},
        {"Sellers are taking over.", "ja", "売り手が主導権を握りつつあります。"},
        {"Sixth", "ja", "第6"},
        {"Size is on.", "ja", "数量オン。"},
        {"Stop — %1, %2 at %3.", "ja", "ストップ — %1、%2 @ %3。"},
        {"Target — %1, %2 at %3.", "ja", "ターゲット — %1、%2 @ %3。"},
        {"Target — flat %1, %2.", "ja", "ターゲット — 手仕舞い %1、%2。"},
        {"The cash session closes in five minutes.", "ja", "現物セッションはあと 5 分で引けます。"},
        {"The cash session is open.", "ja", "現物セッションが始まりました。"},
        {"Third", "ja", "第3"},
        {"Tokyo is open.", "ja", "東京市場が開きました。"},
        {"Took out %1 %2.", "ja", "%1 %2 を抜きました。"},
        {"Two hours to the cash open.", "ja", "現物の寄り付きまであと 2 時間。"},
        {"US pre-market is open.", "ja", "米国プレマーケットが始まりました。"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
