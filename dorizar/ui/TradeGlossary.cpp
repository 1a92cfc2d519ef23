#include "ui/TradeGlossary.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace veltrane {

namespace {

// Each term gives its words in the order de es fr it pt ja ko zh ar.
constexpr GlossaryTerm kGlossary[] = {
    {"bid",
     R"(\bbids?\b(?!-to-cover))",
     {{
       {"de", "Bid", R"(bid)"},
       {"es", "bid", R"(bid)"},
       {"fr", "bid", R"(bid)"},
       {"it", "bid", R"(bid)"},
       {"pt", "bid", R"(bid)"},
       {"ja", "買い気配", R"(買い気配|買気配|買い(?=[/／・]売り気配)|買い板)"},
       {"ko", "매수호가", R"(매수\s*호가|매수(?=\s*[/·]\s*매도\s*호가)|매수\s*잔량)"},
       {"zh", "买价", R"(买价|买盘)"},
       {"ar", "الطلب", R"(الطلب|طلب)"}}}},
    {"ask",
     R"(\b(bid[/ ]ask|bid and ask|^ask$|the ask|ask side|ask size|ask price)\b(?! (the|her|you|me|about|for))|· ask %\d)",
     {{
       {"de", "Ask", R"(ask)"},
       {"es", "ask", R"(ask)"},
       {"fr", "ask", R"(ask)"},
       {"it", "ask", R"(ask)"},
       {"pt", "ask", R"(ask)"},
       {"ja", "売り気配", R"(売り気配|売気配|売り板)"},
       {"ko", "매도호가", R"(매도\s*호가|매도\s*잔량)"},
       {"zh", "卖价", R"(卖价|卖盘)"},
       {"ar", "العرض", R"(العرض|عرض)"}}}},
    {"last",
     R"(^last$|\blast( trade)? price\b|\bthe last trade \(|\blast print\b|\blast traded\b)",
     {{
       {"de", "Letzter", R"(letzte[rnsm]?|last)"},
       {"es", "Último", R"(últim[oa]s?)"},
       {"fr", "Dernier", R"(dernier|dernière)"},
       {"it", "Ultimo", R"(ultim[oaie])"},
       {"pt", "Último", R"(últim[oa]s?)"},
       {"ja", "現在値", R"(現在値|直近)"},
       {"ko", "현재가", R"(현재가|최근)"},
       {"zh", "最新价", R"(最新)"},
       {"ar", "الأخير", R"(الأخير|آخر|أخير)"}}}},
    {"open",
     R"(\bopening price\b|^open: %1$|^open \(opening price\)$)",
     {{
       {"de", "Eröffnung", R"(Eröffnung)"},
       {"es", "Apertura", R"(apertura)"},
       {"fr", "Ouverture", R"(ouverture)"},
       {"it", "Apertura", R"(apertura)"},
       {"pt", "Abertura", R"(abertura)"},
       {"ja", "始値", R"(始値)"},
       {"ko", "시가", R"(시가)"},
       {"zh", "开盘价", R"(开盘)"},
       {"ar", "الافتتاح", R"(الافتتاح|افتتاح)"}}}},
    {"high",
     R"((?-i:^High$|^HIGH$)|\b(session|yesterday's|globex|asia-session|half hour's) high\b|\bhigh and low\b|\bnew highs\b|\brange high\b|\bday's high\b|\bhigh of (the )?day\b|\bprior (day )?high\b)",
     {{
       {"de", "Hoch", R"(hoch)"},
       {"es", "Máximo", R"(máxim[oa]s?)"},
       {"fr", "Plus haut", R"(haut)"},
       {"it", "Massimo", R"(massim[oaie])"},
       {"pt", "Máxima", R"(máxim[oa]s?)"},
       {"ja", "高値", R"(高値)"},
       {"ko", "고가", R"(고가|고점)"},
       {"zh", "最高价", R"(最高|高点|新高)"},
       {"ar", "الأعلى", R"(الأعلى|أعلى|قمة|قمم)"}}}},
    {"low",
     R"((?-i:^Low$|^LOW$)|\b(session|london) low\b|\bhigh and low\b|\bnew lows\b|\bday's low\b|\blow of (the )?day\b|\bprior (day )?low\b)",
     {{
       {"de", "Tief", R"(tief)"},
       {"es", "Mínimo", R"(mínim[oa]s?)"},
       {"fr", "Plus bas", R"(bas)"},
       {"it", "Minimo", R"(minim[oaie])"},
       {"pt", "Mínima", R"(mínim[oa]s?)"},
       {"ja", "安値", R"(安値)"},
       {"ko", "저가", R"(저가|저점)"},
       {"zh", "最低价", R"(最低|低点|新低)"},
       {"ar", "الأدنى", R"(الأدنى|أدنى|قاع|قيعان)"}}}},
    {"close",
     R"(\b(prior|prev|previous|yesterday's|session's|last) close\b|\bthe close of the bar\b|\bclose (white|muted|grey)\b|(?-i:^close$|^CLOSE( [+·]| VS))|^close \(closing price\)$)",
     {{
       {"de", "Schluss", R"(schluss|schlusskurs)"},
       {"es", "Cierre", R"(cierre)"},
       {"fr", "Clôture", R"(clôture)"},
       {"it", "Chiusura", R"(chiusur[ae])"},
       {"pt", "Fechamento", R"(fechamento|fech\.)"},
       {"ja", "終値", R"(終値)"},
       {"ko", "종가", R"(종가)"},
       {"zh", "收盘价", R"(收盘|前收)"},
       {"ar", "الإغلاق", R"(الإغلاق|إغلاق)"}}}},
    {"fill",
     R"((?<!area )(?<!buy )(?<!sell )(?<!down )(?<!up )(?<!pre-)(?<!pre)(?<!back-)(?<!sheet )\bfill(s|ed)?\b(?!-ins| some| the| only when| in\b| this)(?! it )|\bfirst-fill\b|^size is on\.$)",
     {{
       {"de", "Fill / Ausführung", R"(fill|ausgeführt|ausführung)"},
       {"es", "ejecución", R"(ejecuci(ón|ones)|ejecutad[oa]s?|ejecutar(se|la|lo)?|ejecuta(n|rá|rán|rse)?|ejecutó|ejecutaron|ejec\.)"},
       {"fr", "exécution", R"(exécutions?|exécutée?s?|exécuter|exécute|exécutent|exéc\.)"},
       {"it", "esecuzione", R"(esecuzion[ei]|eseguit[oaie]|eseguir[ea]?|esegue|eseguono|esec\.)"},
       {"pt", "execução", R"(execuç(ão|ões)|executad[oa]s?|executar|executa|executou|executam|exec\.)"},
       {"ja", "約定", R"(約定)"},
       {"ko", "체결", R"(체결)"},
       {"zh", "成交", R"(成交)"},
       {"ar", "تنفيذ", R"(تنفيذ|[يتن]?نفذ|منفذ)"}}}},
    {"working order",
     R"(\bworking (orders?|stop|broker orders)\b|^working$|\b%2 working\b|\bstill working\b)",
     {{
       {"de", "aktive Order", R"(aktiv)"},
       {"es", "orden activa", R"(activas?|(?<=stop |stops |límite |límites )activos?|pendientes?|en curso)"},
       {"fr", "ordre en cours", R"(en cours|(?<=ordre |ordres |ordre\(s\) |stop |stops )actif)"},
       {"it", "ordine attivo", R"(attiv[oaie])"},
       {"pt", "ordem ativa", R"(ativas?|(?<=stop |stops |pedido |pedidos )ativos?|pendentes?)"},
       {"ja", "有効注文", R"(有効(?=注文|な注文|なストップ|です|中)|待機|未約定|執行待ち)"},
       {"ko", "대기 주문", R"(대기(?=\s*(주문|스톱|중))|미체결|유효)"},
       {"zh", "挂单", R"(挂单|未成交)"},
       {"ar", "أمر قائم", R"(العاملة|عامل|قائم|معلق)"}}}},
    {"stop",
     R"((?<!to )(?<!■ )(?<!heat )(?<!I )(?<!it )\bstop(s)?\b(?! (the|at the start|at %2|asking))(?!-run)|\bstop-out\b|\bstop loss\b)",
     {{
       {"de", "Stop", R"(stopp?|ausstopp)"},
       {"es", "stop", R"(stop)"},
       {"fr", "stop", R"(stop)"},
       {"it", "stop", R"(stop)"},
       {"pt", "stop", R"(stop)"},
       {"ja", "ストップ", R"(ストップ|逆指値|損切り)"},
       {"ko", "스톱", R"(스톱|손절)"},
       {"zh", "止损", R"(止损)"},
       {"ar", "وقف الخسارة", R"((?<!ال)وقف|(ال)?وقف (ال)?(خسار|متحرك)|أوامر (ال)?وقف|إيقاف)"}}}},
    {"target",
     R"((?<!% )\b(profit )?targets?\b(?! daily vol)(?! rail)|\btarget rail)",
     {{
       {"de", "Ziel", R"(ziel|target)"},
       {"es", "objetivo", R"(objetivo)"},
       {"fr", "objectif", R"(objectif|cible)"},
       {"it", "target", R"(obiettiv[oi]|target)"},
       {"pt", "alvo", R"(alvo|meta)"},
       {"ja", "利確目標", R"(利確|目標|ターゲット)"},
       {"ko", "목표가", R"(목표|익절)"},
       {"zh", "止盈", R"(止盈|目标)"},
       {"ar", "الهدف", R"(الهدف|هدف|أهداف|الأهداف|مستهدف)"}}}},
    {"bracket",
     R"(\bbracket(s|ed)?\b)",
     {{
       {"de", "Bracket", R"(bracket)"},
       {"es", "bracket", R"(bracket)"},
       {"fr", "bracket", R"(bracket)"},
       {"it", "bracket", R"(bracket)"},
       {"pt", "bracket", R"(bracket)"},
       {"ja", "ブラケット", R"(ブラケット)"},
       {"ko", "브래킷", R"(브래킷)"},
       {"zh", "括号订单", R"(括号订单)"},
       {"ar", "الأوامر المرفقة", R"(المرفقة|مرفق)"}}}},
    {"ladder",
     R"((?<!per-price )(?<!volume )(?<!missing )\bladders?\b(?!-))",
     {{
       {"de", "Leiter", R"(leiter)"},
       {"es", "escalera", R"(escalera)"},
       {"fr", "échelle", R"(échelle)"},
       {"it", "scala", R"(scal[ae])"},
       {"pt", "escada", R"(escada)"},
       {"ja", "ラダー", R"(ラダー)"},
       {"ko", "래더", R"(래더|호가창)"},
       {"zh", "价格阶梯", R"(价格梯|阶梯)"},
       {"ar", "السلّم", R"(سلم|سلالم)"}}}},
    {"footprint",
     R"(\bfootprints?\b)",
     {{
       {"de", "Footprint", R"(footprint)"},
       {"es", "footprint", R"(footprint)"},
       {"fr", "footprint", R"(footprint)"},
       {"it", "footprint", R"(footprint)"},
       {"pt", "footprint", R"(footprint)"},
       {"ja", "フットプリント", R"(フットプリント)"},
       {"ko", "풋프린트", R"(풋프린트)"},
       {"zh", "足迹图", R"(足迹)"},
       {"ar", "البصمة", R"(البصمة|بصمة)"}}}},
    {"paper trading",
     R"((?<!commercial )(?<!commercial &)\bpaper\b)",
     {{
       {"de", "Demo / simuliert", R"(demo|simuliert|simulation|simulierte[nrsm]?)"},
       {"es", "trading simulado", R"(simulad[oa]s?|simulación|demo)"},
       {"fr", "trading simulé", R"(simulée?s?|simulation|démo)"},
       {"it", "trading simulato", R"(simulat[oaie]|simulazion[ei]|demo)"},
       {"pt", "trading simulado", R"(simulad[oa]s?|simulação|demo)"},
       {"ja", "ペーパートレード", R"(ペーパー|模擬|シミュレーション)"},
       {"ko", "모의투자", R"(모의)"},
       {"zh", "模拟交易", R"(模拟)"},
       {"ar", "التداول التجريبي", R"(تجريبي|محاكاة)"}}}},
    {"call",
     R"(\bcalls?\b(?![- ]out)(?! report)(?! to point)(?!')(?<!she calls)(?<!rin calls))",
     {{
       {"de", "Call", R"(call)"},
       {"es", "call", R"(call)"},
       {"fr", "call", R"(call)"},
       {"it", "call", R"(call)"},
       {"pt", "call", R"(call)"},
       {"ja", "コール", R"(コール)"},
       {"ko", "콜", R"(콜)"},
       {"zh", "认购", R"(认购|看涨)"},
       {"ar", "خيار الشراء", R"(خيار(ات)? (ال)?شراء|(?<=بيع/|بيع /|بيع/ |بيع / )(ال)?شراء|كول)"}}}},
    {"put",
     R"(\bputs?\b(?! (the|her|it|them|a|in|on|to|back|your|this|right))(?=[ /]|$|s))",
     {{
       {"de", "Put", R"(put)"},
       {"es", "put", R"(put)"},
       {"fr", "put", R"(put)"},
       {"it", "put", R"(put)"},
       {"pt", "put", R"(put)"},
       {"ja", "プット", R"(プット)"},
       {"ko", "풋", R"(풋)"},
       {"zh", "认沽", R"(认沽|看跌)"},
       {"ar", "خيار البيع", R"(خيار(ات)? (ال)?بيع|بوت)"}}}},
    {"position",
     R"(\bpositions?\b(?! in that range)(?<!new position)(?<!ladder position)|^pos( %1| 0)?$)",
     {{
       {"de", "Position", R"(position|pos(it)?\.)"},
       {"es", "posición", R"(posici(ón|ones)|pos(ic)?\.)"},
       {"fr", "position", R"(position|pos(it)?\.)"},
       {"it", "posizione", R"(posizion[ei]|pos(iz)?\.)"},
       {"pt", "posição", R"(posiç(ão|ões)|posiç\.|pos\.)"},
       {"ja", "ポジション", R"(ポジション|建玉)"},
       {"ko", "포지션", R"(포지션)"},
       {"zh", "持仓", R"(持仓|仓位|头寸|平仓|未平仓)"},
       {"ar", "المركز", R"(المراكز|مركز|مراكز|المركز)"}}}},
    {"session",
     R"(^(?!.*\b(broker|reconnect|connections?|fix|data session|dropped)\b).*\bsessions?\b(?! signed))",
     {{
       {"de", "Session", R"(session|handelsbeginn|handelstag)"},
       {"es", "sesión", R"(sesi[óo]n|sesiones|rueda)"},
       {"fr", "séance", R"(séance|session)"},
       {"it", "sessione", R"(session[ei])"},
       {"pt", "sessão", R"(sess[ãa]o|sessões|pregão)"},
       {"ja", "セッション", R"(セッション|立会|場中|当日|日中|(取引|立会|アジア|欧州|ロンドン|ニューヨーク|NY|東京)時間|時間外|寄り)"},
       {"ko", "세션", R"(세션|장중|정규장|장전|장 마감|당일|거래일)"},
       {"zh", "交易时段", R"(时段|盘中|盘前|夜盘|当日|交易日|当天|日内|开收盘)"},
       {"ar", "الجلسة", R"(جلس|الجلسات|جلستين|جلستان)"}}}},
    {"drawdown",
     R"(\bdrawdowns?\b)",
     {{
       {"de", "Drawdown", R"(drawdown)"},
       {"es", "drawdown", R"(drawdown|caída máxima)"},
       {"fr", "drawdown", R"(drawdown|repli)"},
       {"it", "drawdown", R"(drawdown)"},
       {"pt", "drawdown", R"(drawdown|rebaixamento)"},
       {"ja", "ドローダウン", R"(ドローダウン)"},
       {"ko", "낙폭", R"(낙폭)"},
       {"zh", "回撤", R"(回撤)"},
       {"ar", "التراجع", R"(تراجع|انخفاض)"}}}},
    {"open P&L",
     R"((?-i:^OPEN %1$)|\bopen P&&?L\b|\bunreali[sz]ed\b)",
     {{
       {"de", "offen / unrealisiert", R"(offen|unrealisiert|nicht realisiert)"},
       {"es", "abierto / latente", R"(abiert[oa]s?|latentes?|no realizad[oa]s?)"},
       {"fr", "latent", R"(latente?s?|non réalisée?s?)"},
       {"it", "aperto / latente", R"(apert[oaie]|latent[ei]|non realizzat[oaie])"},
       {"pt", "em aberto", R"(abert[oa]s?|em aberto|não realizad[oa]s?)"},
       {"ja", "含み損益", R"(含み|評価(?=損益))"},
       {"ko", "평가손익", R"(평가(?=\s*(손익|이익|손실|금액|액))|미실현)"},
       {"zh", "浮动盈亏", R"(浮动|浮盈|未实现|持仓(?=盈亏))"},
       {"ar", "الربح العائم", R"(عائم|غير (ال)?محقق)"}}}},
    {"P&L",
     R"(P&&?L)",
     {{
       {"de", "P&L / G&V", R"(G&&?V|GuV|P&&?L|Gewinn(\s*und\s*|\s*/\s*|-\s*und\s*)Verlust)"},
       {"es", "P&L", R"(P&&?L|ganancias\s*(y|/)\s*pérdidas|resultado|PyG|G/P)"},
       {"fr", "P&L", R"(P&&?L|résultat|gains\s*(et|/)\s*pertes)"},
       {"it", "P&L", R"(P&&?L|util[ei]\s*(e|/)\s*perdit[ae]|risultat[oi])"},
       {"pt", "P&L", R"(P&&?L|resultado|lucros?\s*(e|/)\s*(prejuízos?|perdas?))"},
       {"ja", "損益", R"(損益|P&&?L)"},
       {"ko", "손익", R"(손익|P&&?L)"},
       {"zh", "盈亏", R"(盈亏|P&&?L)"},
       {"ar", "الربح والخسارة", R"(ربح.{0,5}خسار|أرباح.{0,5}خسائر|P&&?L)"}}}},
    {"scratch",
     R"(\bscratch(ed|es)?\b)",
     {{
       {"de", "plus minus null", R"(plus minus null|glattgestellt|auf null)"},
       {"es", "sin ganar ni perder", R"(tablas|sin ganar ni perder|en cero)"},
       {"fr", "à zéro", R"(à zéro|sans gain)"},
       {"it", "in pari", R"(in pari|alla pari|a zero)"},
       {"pt", "zero a zero", R"(no zero|zerad[oa]s?|zero a zero)"},
       {"ja", "建値", R"(建値|トントン|引き分け)"},
       {"ko", "본전", R"(본전|보합)"},
       {"zh", "保本", R"(保本|打平|持平)"},
       {"ar", "التعادل", R"(التعادل|تعادل|دون ربح)"}}}},
    {"size",
     R"((?<!text )(?<!tick )(?<!box )(?<!brick )(?<!cell )(?<!account )(?<!lag )(?<!reaction )(?<!pre-)\bsize\b(?! emphasis))",
     {{
       {"de", "Größe", R"(größe|grösse|menge|stück|size|umfang)"},
       {"es", "tamaño", R"(tamaño|cantidad|size)"},
       {"fr", "taille", R"(taille|quantité|size)"},
       {"it", "size", R"(dimension[ei]|quantità|size)"},
       {"pt", "tamanho", R"(tamanho|lote|quantidade|size)"},
       {"ja", "サイズ", R"(サイズ|数量|枚数)"},
       {"ko", "수량", R"(수량|사이즈|규모|계약|잔량)"},
       {"zh", "数量", R"(数量|手数|手|半仓|规模|挂单量)"},
       {"ar", "الحجم", R"(الحجم|حجم|أحجام|كمية|كميات)"}}}},
};

// Reviewed: each phrase below uses the word in another sense, or quotes it as English.
constexpr GlossaryException kExceptions[] = {
    {"bid", "Language. Panels, menus and the chrome are translated"},  // quotes the English word
    {"fill", "<small style='color:%1'>Terse duza-squawk speech:"},     // quotes the English voice
    {"fill", "Awaiting paired SUBMITTED -> FILLED"},                   // the broker's status words
    {"fill", "first-fill"},                                             // a setting's key
    {"fill", "FILL LEVEL"},                                             // how full gas storage is
    {"ladder", "semantic-depth-ladder"},                                // a panel's key
    {"footprint", "<small style='color:%1'>Theme change applies"},      // panel names as they are
    {"footprint", "Ask me for a read on an instrument"},                // quotes the English requests the chat takes
    {"call", "%1 calls"},                                               // the assistant's call-outs
    {"call", "%1 call"},
    {"call", "Nothing has been sent, and nothing will be"},            // "call it anonymous"
    {"call", "Awaiting bank call-report data"},                        // a bank's regulatory report
    {"call", "I don't call the move"},                                // to call a move is to predict it
    {"scratch", "W-L-SCRATCH"},                                         // the letters of a tally
    {"stop", "Critical / stop-out"},                                    // the account's forced close
    {"stop", "Stop everything playing right now"},                      // the sound lab stops its sounds
    {"target", "Pick the target EVENT"},                                // the cue a sound is assigned to
    {"position", "RANGE POSITION"},                                     // where the price sits in its range
    {"session", "SESSION EXPIRED"},                                     // the sign-in session
    {"session", "Your session refreshed"},                              // the sign-in session
    {"size", "a pane size %1 is not a whole number of pixels"},         // a pane's width on screen
    {"size", "a size or place in it (%1) is past any window"},          // a window's size on screen
    {"session", "Wrote %1 (%2) in %3. The timer is off in this session"}, // this run of the terminal
    {"session", "The swap happens at the next launch — the database is held open for the whole session"}, // this run
    {"session", "session not authenticated"},                          // the broker's sign-in session
    {"session", "session kicked by competing login"},                  // the broker's sign-in session
    {"session", "session create failed (%1): %2"},                     // the broker's sign-in session
};

// Arabic vowel marks and the stretching stroke say nothing of the word.
QString comparable(const QString& translation)
{
    static const QRegularExpression marks(QStringLiteral("[\\x{064B}-\\x{0652}\\x{0670}\\x{0640}]"));
    QString text = translation;
    text.remove(marks);
    return text;
}

QRegularExpression caseless(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

QRegularExpression caseless(const char* pattern)
{
    return caseless(QString::fromUtf8(pattern));
}

// Words that hold a term's form but say something else, so the form inside them is no term
// ("仓库" is a warehouse, "有効期限" an expiry date, "스톱워치" a stopwatch).
constexpr struct {
    const char* code;
    const char* words;
} kOtherSenseWords[] = {
    {"zh", "仓库|舱位|仓储|仓促|最新消息|最高法|最低限度|成交量|成交额"},
    {"ja", "有効期限|有効化|有効にする|目標値|時間帯|時間足|最新情報"},
    {"fr", "remise à zéro|remises à zéro|remis à zéro|remettre à zéro"},
    {"ko", "스톱워치|최근 항목|최근에|대기열|대기 중인 작업|평가판|크기 조정"},
    {"de", "Stoppuhr|Offenlegung|offensichtlich|offenbar|Demontage|Leiterplatte|Tiefgarage|Hochzeit"},
};

// A language's forms and other-sense words, each alternative on its own, with the term it
// belongs to (-1 for a word of another sense).
struct TermAlternative {
    QRegularExpression form;
    int term;
};

} // namespace

QStringList glossaryFormAlternatives(const QString& pattern)
{
    QStringList parts;
    QString part;
    int depth = 0;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\' && i + 1 < pattern.size()) {
            part += c;
            part += pattern.at(++i);
            continue;
        }
        if (inClass)
            inClass = c != u']';
        else if (c == u'[')
            inClass = true;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u'|' && depth == 0) {
            parts << part;
            part.clear();
            continue;
        }
        part += c;
    }
    parts << part;
    return parts;
}

namespace {

// Chinese, Japanese and Korean write a term as one run of characters among others, so there a
// form is found where it stands; in every language it counts only as a whole term, not inside
// a longer word of another term or of another sense ("挂单" inside "挂单量" is no working order).
bool wholeTermScript(const QString& code)
{
    return code == QLatin1String("zh") || code == QLatin1String("ja") || code == QLatin1String("ko");
}

// The nouns a German term of the trade opens a compound with ("Demokonto", "Positionsgröße",
// "Stoppkurs"): a form before any other word is no term ("Demokratie", "Zielgruppe").
constexpr const char* kGermanCompoundTails =
    "konto|kontos|buch|handel|modus|order|trade|wechsel|größe|grösse|basiert|zeile|rechner|"
    "qualität|schiene|quote|status|plan|abfrage|änderung|kurs|preis|linie|level|marke|beginn|pause|frage|ende";

// A form matches as a whole word, never inside another ("null" is not in "annulliert", "bas"
// not in "base"), with a plural ending at most; longer inflections are spelt in the forms.
// German also joins words into one, so there a form may close a compound ("Ordergröße") with an
// inflection of two letters at most, and open one with a hyphen or with one of the trade's
// nouns; a listed word of another sense that holds it ("Stoppuhr") is no term. Arabic fastens
// a conjunction, a preposition and the article to the front of a word and a few endings to
// its back.
QRegularExpression formsAsWords(const QString& code, const char* forms)
{
    const QString any = QStringLiteral("(?:%1)").arg(QString::fromUtf8(forms));
    const QString start = QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}])");
    const QString end = QStringLiteral("(?![\\p{L}\\p{M}\\p{N}])");
    if (wholeTermScript(code))
        return caseless(any);
    if (code == QLatin1String("ar"))
        return caseless(start + QStringLiteral("(?:[وفبلك]|[وفبلك]?ال|لل)?") + any +
                        QStringLiteral("(?:ات|ة|ت|ي|ين|ون|ان|ا)?(?:هما|ها|هم|ه|كم|ك|نا|ي)?") + end);
    if (code == QLatin1String("de"))
        return caseless(start + any + QStringLiteral("(?=-|s?(?:%1)\\p{L}{0,2}%2)|").arg(QString::fromUtf8(kGermanCompoundTails), end) +
                        any + QStringLiteral("\\p{L}{0,2}") + end);
    return caseless(start + any + QStringLiteral("(?:s|es)?") + end);
}

struct TermSpan {
    qsizetype start;
    qsizetype end;
    int term;
};

// Where every form and word of another sense stands in `text`.
std::vector<TermSpan> termSpans(const QString& text, const std::vector<TermAlternative>& alternatives)
{
    std::vector<TermSpan> spans;
    for (const TermAlternative& alternative : alternatives) {
        auto it = alternative.form.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                spans.push_back({m.capturedStart(), m.capturedEnd(), alternative.term});
        }
    }
    return spans;
}

// Whether some span of `term` is covered by no longer span of another term or sense.
bool standsAsWholeTerm(int term, const std::vector<TermSpan>& spans)
{
    return std::any_of(spans.begin(), spans.end(), [&spans, term](const TermSpan& own) {
        return own.term == term && std::none_of(spans.begin(), spans.end(), [&own, term](const TermSpan& other) {
                   return other.term != term && other.start <= own.start && other.end >= own.end &&
                          other.end - other.start > own.end - own.start;
               });
    });
}

std::vector<TermAlternative> wholeTermAlternatives(const QString& code)
{
    std::vector<TermAlternative> alternatives;
    int index = 0;
    for (const GlossaryTerm& term : kGlossary) {
        for (const GlossaryWord& word : term.words) {
            if (code != QLatin1String(word.code))
                continue;
            for (const QString& form : glossaryFormAlternatives(QString::fromUtf8(word.forms)))
                alternatives.push_back({formsAsWords(code, form.toUtf8().constData()), index});
        }
        ++index;
    }
    for (const auto& other : kOtherSenseWords) {
        if (code != QLatin1String(other.code))
            continue;
        for (const QString& form : glossaryFormAlternatives(QString::fromUtf8(other.words)))
            alternatives.push_back({formsAsWords(code, form.toUtf8().constData()), -1});
    }
    return alternatives;
}

bool excepted(const char* term, const QString& english)
{
    for (const GlossaryException& exception : kExceptions) {
        if (qstrcmp(exception.term, term) == 0 &&
            english.startsWith(QString::fromUtf8(exception.english), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

std::span<const GlossaryTerm> tradeGlossary()
{
    return kGlossary;
}

std::span<const GlossaryException> tradeGlossaryExceptions()
{
    return kExceptions;
}

QList<GlossaryMiss> glossaryMisses(const PhraseTable& table, const QString& code)
{
    struct Compiled {
        const char* term;
        int index;
        QRegularExpression english;
    };
    std::vector<Compiled> terms;
    int index = 0;
    for (const GlossaryTerm& term : kGlossary) {
        for (const GlossaryWord& word : term.words) {
            if (code == QLatin1String(word.code))
                terms.push_back({term.term, index, caseless(term.english)});
        }
        ++index;
    }
    const std::vector<TermAlternative> alternatives = wholeTermAlternatives(code);
    QList<GlossaryMiss> misses;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        std::optional<std::vector<TermSpan>> spans;
        for (const Compiled& term : terms) {
            if (!term.english.match(it.key()).hasMatch() || excepted(term.term, it.key()))
                continue;
            if (!spans)
                spans = termSpans(comparable(it.value()), alternatives);
            if (!standsAsWholeTerm(term.index, *spans))
                misses.push_back({QString::fromUtf8(term.term), it.key(), it.value()});
        }
    }
    return misses;
}

} // namespace veltrane
