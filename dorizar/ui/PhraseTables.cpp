/*
 * Turns constant phrase rows into lookup tables from English to one of nine languages, and into
 * sets of phrases that a language keeps in English. phraseTable builds a language's table once: it
 * starts with the first-run chooser rows, then mergePhraseTables fills gaps from the spoken,
 * shared, menu and three-language dictionaries, in that order. Within a dictionary a later row
 * replaces an earlier one, while between dictionaries the first to hold a phrase wins. The kept
 * sets must be computable without the finished dictionaries, because building those dictionaries
 * asks for them. Tables and sets are cached per language behind separate once-flags and do not
 * change afterwards.
 */
#include "ui/PhraseTables.h"

#include "ui/PhraseRows.h"

#include <QChar>

#include <array>
#include <cstring>
#include <mutex>
#include <span>

namespace veltrane {

namespace {

// One English phrase with its Spanish, Chinese and Korean translations.
struct ThreeLanguageRow {
    // The lookup key, matched exactly, including placeholders, punctuation and "&" marks.
    const char* english;
    // A null or empty cell in this or the next two columns means no translation for that language;
    // the row still serves the others.
    const char* es;
    const char* zh;
    const char* ko;
};

// Row tables are plain constant arrays, which stay in read-only storage; GCC 12 put some of
// them in writable data when they were constexpr std::arrays.

// Phrases the voices say. Names stay as they are, so they are found and never count as missing.
constexpr PhraseRow kSpokenRows[] = {
    PhraseRow{"Buy", "es", "Compra"},        PhraseRow{"Buy", "zh", "买入"},
    PhraseRow{"Buy", "ko", "매수"},           PhraseRow{"Buy", "de", "Kauf"},
    PhraseRow{"Buy", "fr", "Achat"},         PhraseRow{"Buy", "ja", "買い"},
    PhraseRow{"Buy", "pt", "Compra"},        PhraseRow{"Buy", "it", "Acquisto"},
    PhraseRow{"Buy", "ar", "شراء"},
    PhraseRow{"NVIDIA", "es", "NVIDIA"},     PhraseRow{"NVIDIA", "zh", "NVIDIA"},
    PhraseRow{"NVIDIA", "ko", "NVIDIA"},     PhraseRow{"NVIDIA", "de", "NVIDIA"},
    PhraseRow{"NVIDIA", "fr", "NVIDIA"},     PhraseRow{"NVIDIA", "ja", "NVIDIA"},
    PhraseRow{"NVIDIA", "pt", "NVIDIA"},     PhraseRow{"NVIDIA", "it", "NVIDIA"},
    PhraseRow{"NVIDIA", "ar", "NVIDIA"},
};

// Interface labels, buttons, status texts, templates and date formats.
constexpr PhraseRow kSharedRows[] = {
    PhraseRow{"Buy", "es", "Comprar"},
    PhraseRow{"Buy", "de", "Kaufen"},
    PhraseRow{"Buy", "fr", "Acheter"},
    PhraseRow{"OK", "es", "Aceptar"},
    PhraseRow{"OK", "de", "OK"},
    PhraseRow{"%1 bars", "es", "%1 barras"},
    PhraseRow{"%1 bars", "zh", "%1 根K线"},
    PhraseRow{"%1 bars", "ko", "봉 %1개"},
    PhraseRow{"%1 bars", "de", "%1 Bars"},
    PhraseRow{"%1 bars", "fr", "%1 barres"},
    PhraseRow{"%1 bars", "ja", "%1 本"},
    PhraseRow{"%1 bars", "pt", "%1 barras"},
    PhraseRow{"%1 bars", "it", "%1 barre"},
    PhraseRow{"%1 bars", "ar", "%1 شمعة"},
    PhraseRow{"Alpaca error", "es", "Error de Alpaca"},
    PhraseRow{"Alpaca error", "zh", "Alpaca 错误"},
    PhraseRow{"Alpaca error", "ko", "Alpaca 오류"},
    PhraseRow{"Alpaca error", "de", "Alpaca-Fehler"},
    PhraseRow{"Alpaca error", "fr", "Erreur Alpaca"},
    PhraseRow{"Alpaca error", "ja", "Alpaca エラー"},
    PhraseRow{"Alpaca error", "pt", "Erro da Alpaca"},
    PhraseRow{"Alpaca error", "it", "Errore Alpaca"},
    PhraseRow{"Alpaca error", "ar", "خطأ Alpaca"},
    PhraseRow{"Alpaca error — %1", "es", "Error de Alpaca — %1"},
    PhraseRow{"Alpaca error — %1", "zh", "Alpaca 报错 — %1"},
    PhraseRow{"Alpaca error — %1", "ko", "Alpaca 오류 — %1"},
    PhraseRow{"Alpaca error — %1", "de", "Alpaca-Fehler — %1"},
    PhraseRow{"Alpaca error — %1", "fr", "Erreur Alpaca — %1"},
    PhraseRow{"Alpaca error — %1", "ja", "Alpaca エラー — %1"},
    PhraseRow{"Alpaca error — %1", "pt", "Erro da Alpaca — %1"},
    PhraseRow{"Alpaca error — %1", "it", "Errore Alpaca — %1"},
    PhraseRow{"Alpaca error — %1", "ar", "خطأ Alpaca — %1"},
    PhraseRow{"MMM d", "es", "d MMM"},
    PhraseRow{"MMM d", "zh", "M月d日"},
    PhraseRow{"MMM d", "ko", "M월 d일"},
    PhraseRow{"MMM d", "de", "d. MMM"},
    PhraseRow{"MMM d", "fr", "d MMM"},
    PhraseRow{"MMM d", "ja", "M月d日"},
    PhraseRow{"MMM d", "pt", "d MMM"},
    PhraseRow{"MMM d", "it", "d MMM"},
    PhraseRow{"MMM d", "ar", "d MMM"},
    PhraseRow{"MMM d, yyyy", "es", "d MMM yyyy"},
    PhraseRow{"MMM d, yyyy", "zh", "yyyy年M月d日"},
    PhraseRow{"MMM d, yyyy", "ko", "yyyy년 M월 d일"},
    PhraseRow{"MMM d, yyyy", "de", "d. MMM yyyy"},
    PhraseRow{"MMM d, yyyy", "fr", "d MMM yyyy"},
    PhraseRow{"MMM d, yyyy", "ja", "yyyy年M月d日"},
    PhraseRow{"MMM d, yyyy", "pt", "d MMM yyyy"},
    PhraseRow{"MMM d, yyyy", "it", "d MMM yyyy"},
    PhraseRow{"MMM d, yyyy", "ar", "d MMM yyyy"},
    PhraseRow{"Expectancy at levels", "es", "Expectativa en niveles"},
    PhraseRow{"Expectancy at levels", "zh", "关键位期望值"},
    PhraseRow{"Expectancy at levels", "ko", "레벨별 기대값"},
    PhraseRow{"Expectancy at levels", "de", "Erwartungswert an Levels"},
    PhraseRow{"Expectancy at levels", "fr", "Espérance aux niveaux"},
    PhraseRow{"Expectancy at levels", "ja", "レベル別期待値"},
    PhraseRow{"Expectancy at levels", "pt", "Expectativa nos níveis"},
    PhraseRow{"Expectancy at levels", "it", "Aspettativa ai livelli"},
    PhraseRow{"Expectancy at levels", "ar", "التوقع عند المستويات"},
    PhraseRow{"Group rows", "es", "Agrupar filas"},
    PhraseRow{"Group rows", "zh", "分组行"},
    PhraseRow{"Group rows", "ko", "행 그룹화"},
    PhraseRow{"Group rows", "de", "Zeilen gruppieren"},
    PhraseRow{"Group rows", "fr", "Grouper les lignes"},
    PhraseRow{"Group rows", "ja", "行をグループ化"},
    PhraseRow{"Group rows", "pt", "Agrupar linhas"},
    PhraseRow{"Group rows", "it", "Raggruppa righe"},
    PhraseRow{"Group rows", "ar", "تجميع الصفوف"},
    PhraseRow{"Columns…", "es", "Columnas…"},
    PhraseRow{"Columns…", "zh", "列…"},
    PhraseRow{"Columns…", "ko", "열…"},
    PhraseRow{"Columns…", "de", "Spalten…"},
    PhraseRow{"Columns…", "fr", "Colonnes…"},
    PhraseRow{"Columns…", "ja", "列…"},
    PhraseRow{"Columns…", "pt", "Colunas…"},
    PhraseRow{"Columns…", "it", "Colonne…"},
    PhraseRow{"Columns…", "ar", "الأعمدة…"},
    PhraseRow{"Flatten", "es", "Cerrar posición"},
    PhraseRow{"Flatten", "zh", "平仓"},
    PhraseRow{"Flatten", "ko", "청산"},
    PhraseRow{"Flatten", "de", "Glattstellen"},
    PhraseRow{"Flatten", "fr", "Clôturer"},
    PhraseRow{"Flatten", "ja", "手仕舞い"},
    PhraseRow{"Flatten", "pt", "Zerar"},
    PhraseRow{"Flatten", "it", "Chiudi posizione"},
    PhraseRow{"Flatten", "ar", "تصفية"},
    PhraseRow{"High", "es", "Máximo"},
    PhraseRow{"High", "de", "Hoch"},
    PhraseRow{"High importance", "es", "Alta"},
    PhraseRow{"High importance", "de", "Hohe Relevanz"},
    PhraseRow{"Save", "es", "Guardar"},
    PhraseRow{"Save", "de", "Speichern"},
    PhraseRow{"Backup & Export", "es", "Copia & exportación"},
    PhraseRow{"Backup & Export", "de", "Sichern & Exportieren"},
    PhraseRow{"Chart", "es", "Gráfico"},
    PhraseRow{"Chart", "fr", "Graphique"},
    PhraseRow{"Yield Curve", "de", "Zinsstrukturkurve"},
    PhraseRow{"Yield Curve", "es", "Curva de rendimientos"},
    PhraseRow{"Yield Curve", "fr", "Courbe des taux"},
    // The cockpit vitals: their lines, tooltip, button and setting.
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "es", "%1 entradas en %2 min · tu intervalo mediano %3 min"},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "zh", "%2 分钟内 %1 次入场 · 您的中位间隔 %3 分钟"},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "ko", "%2분 동안 %1회 진입 · 중간 간격 %3분"},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "de", "%1 Einstiege in %2 Min. · dein Median-Abstand %3 Min."},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "fr", "%1 entrées en %2 min · votre écart médian %3 min"},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "ja", "%2 分間に %1 回エントリー · あなたの中央値間隔 %3 分"},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "pt", "%1 entradas em %2 min · seu intervalo mediano %3 min"},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "it", "%1 ingressi in %2 min · il tuo intervallo mediano %3 min"},
    PhraseRow{"%1 entries in %2 min · your median gap %3 min", "ar", "%1 دخولات في %2 دقيقة · متوسط الفاصل لديك %3 دقيقة"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "es", "%1 tamaño %2 justo tras una pérdida · tu mediana tras una pérdida %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "zh", "%1 亏损后立即下单，数量 %2 手 · 您亏损后的中位数 %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "ko", "%1 손실 직후 %2 계약 · 손실 후 중간값 %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "de", "%1 Größe %2 direkt nach einem Verlust · dein Median nach Verlusten %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "fr", "%1 taille %2 juste après une perte · votre médiane après une perte %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "ja", "%1 損失直後にサイズ %2 · 損失後の中央値 %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "pt", "%1 tamanho %2 logo após uma perda · sua mediana após perdas %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "it", "%1 dimensione %2 subito dopo una perdita · la tua mediana dopo una perdita %3"},
    PhraseRow{"%1 size %2 right after a loss · your median after a loss %3", "ar", "%1 حجم %2 بعد خسارة مباشرة · وسيطك بعد الخسارة %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "es", "%1 tamaño %2 justo tras una pérdida · tu mediana %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "zh", "%1 亏损后立即下单，数量 %2 手 · 您的中位数 %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "ko", "%1 손실 직후 %2 계약 · 중간값 %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "de", "%1 Größe %2 direkt nach einem Verlust · dein Median %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "fr", "%1 taille %2 juste après une perte · votre médiane %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "ja", "%1 損失直後にサイズ %2 · 中央値 %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "pt", "%1 tamanho %2 logo após uma perda · sua mediana %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "it", "%1 dimensione %2 subito dopo una perdita · la tua mediana %3"},
    PhraseRow{"%1 size %2 right after a loss · your median %3", "ar", "%1 حجم %2 بعد خسارة مباشرة · وسيطك %3"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "es", "%1 movimientos de orden en esta operación de %2 · 9 de cada 10 de tus operaciones tienen %3 o menos"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "zh", "此 %2 交易已改单 %1 次 · 您十笔交易中有九笔不超过 %3 次"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "ko", "이 %2 거래에서 주문 이동 %1회 · 거래 10건 중 9건은 %3회 이하"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "de", "%1 Orderverschiebungen in diesem %2-Trade · 9 von 10 deiner Trades haben %3 oder weniger"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "fr", "%1 modifications d'ordre sur ce trade %2 · 9 trades sur 10 en ont %3 ou moins"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "ja", "この %2 取引で注文変更 %1 回 · 取引の10件中9件は %3 回以下"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "pt", "%1 alterações de ordem nesta operação de %2 · 9 de 10 das suas operações têm %3 ou menos"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "it", "%1 modifiche d'ordine su questo trade %2 · 9 trade su 10 ne hanno %3 o meno"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer", "ar", "%1 تعديلات أوامر في صفقة %2 هذه · 9 من كل 10 من صفقاتك فيها %3 أو أقل"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "es", "%1 movimientos de orden en esta operación de %2 · 9 de cada 10 de tus operaciones no tienen ninguno"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "zh", "此 %2 交易已改单 %1 次 · 您十笔交易中有九笔从不改单"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "ko", "이 %2 거래에서 주문 이동 %1회 · 거래 10건 중 9건은 이동 없음"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "de", "%1 Orderverschiebungen in diesem %2-Trade · 9 von 10 deiner Trades haben keine"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "fr", "%1 modifications d'ordre sur ce trade %2 · 9 trades sur 10 n'en ont aucune"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "ja", "この %2 取引で注文変更 %1 回 · 取引の10件中9件は変更なし"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "pt", "%1 alterações de ordem nesta operação de %2 · 9 de 10 das suas operações não têm nenhuma"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "it", "%1 modifiche d'ordine su questo trade %2 · 9 trade su 10 non ne hanno"},
    PhraseRow{"%1 order moves on this %2 trade · 9 in 10 of your trades have none", "ar", "%1 تعديلات أوامر في صفقة %2 هذه · 9 من كل 10 من صفقاتك بلا تعديلات"},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "es", "Medido frente a tus propias %1 operaciones en %2 sesiones antes de hoy. Haz clic para descartar."},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "zh", "以您今天之前 %2 个交易时段的 %1 笔交易为基准。点击关闭。"},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "ko", "오늘 이전 %2 세션의 본인 거래 %1건과 비교했습니다. 클릭하면 닫힙니다."},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "de", "Gemessen an deinen eigenen %1 Trades aus %2 Sessions vor heute. Zum Schließen klicken."},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "fr", "Mesuré par rapport à vos propres %1 trades sur %2 séances avant aujourd'hui. Cliquer pour fermer."},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "ja", "今日より前の %2 セッション、%1 件のご自身の取引と比較しています。クリックで閉じます。"},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "pt", "Medido contra suas próprias %1 operações em %2 sessões antes de hoje. Clique para fechar."},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "it", "Misurato sui tuoi %1 trade in %2 sessioni prima di oggi. Clicca per chiudere."},
    PhraseRow{"Measured against your own %1 trades over %2 sessions before today. Click to dismiss.", "ar", "مقاسة مقابل %1 صفقة خاصة بك على مدى %2 جلسة قبل اليوم. انقر للإغلاق."},
    PhraseRow{"VITALS", "es", "SIGNOS VITALES"},
    PhraseRow{"VITALS", "zh", "体征"},
    PhraseRow{"VITALS", "ko", "바이탈"},
    PhraseRow{"VITALS", "de", "VITALWERTE"},
    PhraseRow{"VITALS", "fr", "SIGNES VITAUX"},
    PhraseRow{"VITALS", "ja", "バイタル"},
    PhraseRow{"VITALS", "pt", "SINAIS VITAIS"},
    PhraseRow{"VITALS", "it", "PARAMETRI VITALI"},
    PhraseRow{"VITALS", "ar", "المؤشرات الحيوية"},
    PhraseRow{"At entry", "es", "Al entrar"},
    PhraseRow{"At entry", "zh", "入场时"},
    PhraseRow{"At entry", "ko", "진입 시"},
    PhraseRow{"At entry", "de", "Beim Einstieg"},
    PhraseRow{"At entry", "fr", "À l'entrée"},
    PhraseRow{"At entry", "ja", "エントリー時"},
    PhraseRow{"At entry", "pt", "Na entrada"},
    PhraseRow{"At entry", "it", "All'ingresso"},
    PhraseRow{"At entry", "ar", "عند الدخول"},
    PhraseRow{"State my pace and size when they leave my own baseline", "es", "Indicar mi ritmo y tamaño cuando se salgan de mi propia referencia"},
    PhraseRow{"State my pace and size when they leave my own baseline", "zh", "当我的节奏和手数偏离自身基准时提示"},
    PhraseRow{"State my pace and size when they leave my own baseline", "ko", "속도와 규모가 내 기준을 벗어나면 알려 주기"},
    PhraseRow{"State my pace and size when they leave my own baseline", "de", "Tempo und Größe melden, wenn sie meine eigene Basis verlassen"},
    PhraseRow{"State my pace and size when they leave my own baseline", "fr", "Signaler mon rythme et ma taille quand ils sortent de ma propre référence"},
    PhraseRow{"State my pace and size when they leave my own baseline", "ja", "ペースとサイズが自分の基準を外れたら知らせる"},
    PhraseRow{"State my pace and size when they leave my own baseline", "pt", "Informar meu ritmo e tamanho quando saírem da minha própria referência"},
    PhraseRow{"State my pace and size when they leave my own baseline", "it", "Segnala ritmo e dimensione quando escono dalla mia base"},
    PhraseRow{"State my pace and size when they leave my own baseline", "ar", "أخبرني بوتيرتي وحجمي عندما يخرجان عن خط الأساس الخاص بي"},
};

// Menu entries with their accelerator marks; "&&" is one literal ampersand.
constexpr PhraseRow kMenuRows[] = {
    PhraseRow{"&Zorevav", "es", "&Operativa"},
    PhraseRow{"&Zorevav", "zh", "交易(&T)"},
    PhraseRow{"&Zorevav", "ko", "매매(&T)"},
    PhraseRow{"&Zorevav", "de", "&Handel"},
    PhraseRow{"&Zorevav", "fr", "&Trading"},
    PhraseRow{"&Zorevav", "ja", "取引(&T)"},
    PhraseRow{"&Zorevav", "pt", "&Operações"},
    PhraseRow{"&Zorevav", "it", "&Operatività"},
    PhraseRow{"&Zorevav", "ar", "التداول(&T)"},
    PhraseRow{"NET P&&L", "es", "P&&L neto"},
    PhraseRow{"NET P&&L", "de", "NETTO-G&&V"},
    PhraseRow{"NET P&&L", "fr", "P&&L NET"},
    PhraseRow{"&File", "de", "&Datei"},
    PhraseRow{"&File", "es", "&Archivo"},
    PhraseRow{"&File", "fr", "&Fichier"},
    PhraseRow{"&Edit", "de", "&Bearbeiten"},
    PhraseRow{"&Edit", "es", "&Editar"},
    PhraseRow{"&Edit", "fr", "É&dition"},
    PhraseRow{"&Window", "de", "&Fenster"},
    PhraseRow{"&Window", "es", "&Ventana"},
    PhraseRow{"&Window", "fr", "Fe&nêtre"},
    PhraseRow{"&Help", "de", "&Hilfe"},
    PhraseRow{"&Help", "es", "A&yuda"},
    PhraseRow{"&Help", "fr", "&Aide"},
    PhraseRow{"&Preferences...", "de", "&Einstellungen..."},
    PhraseRow{"&Preferences...", "es", "&Preferencias..."},
    PhraseRow{"&Preferences...", "fr", "&Préférences..."},
    PhraseRow{"&Quit", "de", "&Beenden"},
    PhraseRow{"&Quit", "es", "&Salir"},
    PhraseRow{"&Quit", "fr", "&Quitter"},
};

// The four groups of the three-language dictionary, read in this order.
constexpr ThreeLanguageRow kCatalogTitleRows[] = {
    ThreeLanguageRow{"Account", "Cuenta", "账户", "계좌"},
    ThreeLanguageRow{"Time Price Opportunity (TPO)", "Oportunidad precio-tiempo (TPO)",
                     "时间价格机会（TPO）", "시간·가격 기회 (TPO)"},
};
// A built-in array cannot have zero elements, so an empty group is a zero-length std::array. It
// holds no bytes and is not listed in phraseRowStorage; once it has rows, make it a plain array
// like its neighbours and list it there.
constexpr std::array<ThreeLanguageRow, 0> kAssistantLineRows{};
constexpr std::array<ThreeLanguageRow, 0> kReportLabelRows{};
// Numbered placeholders let each language reorder the arguments. With A B C D E as arguments, the
// first row yields A B D C E in Spanish, A D B C E in Chinese and A D C B E in Korean.
constexpr ThreeLanguageRow kMenuHelpRows[] = {
    ThreeLanguageRow{"%1 %2 %3 %4 %5", "%1 %2 %4 %3 %5", "%1 %4 %2 %3 %5", "%1 %4 %3 %2 %5"},
    ThreeLanguageRow{"&Zorevav", "&Operativa", "交易(&T)", "매매(&T)"},
};

// The first-run language and market chooser, for es, zh and ko only.
constexpr PhraseRow kChooserRows[] = {
    PhraseRow{"STEP %1 OF %2", "es", "PASO %1 DE %2"},
    PhraseRow{"STEP %1 OF %2", "zh", "第 %1 步，共 %2 步"},
    PhraseRow{"STEP %1 OF %2", "ko", "%2단계 중 %1단계"},
};

// Table order; "en" is the source language and has no table.
constexpr std::array<const char*, 9> kTableCodes{"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};

// Stands in for "&&" while stripMnemonic deletes single ampersands. It is a control character, not
// something a label would contain; a text that did hold it would come out with "&" in its place.
constexpr char16_t kAmpersandPlaceholder = u'\u0001';

// Tells a filled cell from a null or empty one. Callers test it before they convert or compare a
// cell, so that a blank translation never replaces the English text with nothing.
bool hasText(const char* cell)
{
    return cell != nullptr && *cell != '\0';
}

// What to do with a row whose translation equals its English. Enter stores it, so a lookup finds
// the phrase and does not take it for untranslated. Skip stores nothing and leaves a gap in the
// table.
enum class Identical { Enter, Skip };

// Rows of `code` entered into `table`, a later row replacing an earlier one of the same
// English phrase.
void enterRows(PhraseTable& table, std::span<const PhraseRow> rows, const QByteArray& wanted, Identical identical)
{
    for (const PhraseRow& row : rows) {
        // The code must match exactly, case included: "ES" or "es-MX" selects none of the "es"
        // rows.
        if (wanted != row.code || !hasText(row.translation))
            continue;
        const QString english = QString::fromUtf8(row.english);
        const QString translation = QString::fromUtf8(row.translation);
        // Skipping adds nothing but also removes nothing, so an entry made by an earlier row of
        // the same phrase stays.
        if (identical == Identical::Skip && translation == english)
            continue;
        // Insertion overwrites, which is what lets a later row win. Compare addNew, where the
        // existing entry wins.
        table.insert(english, translation);
    }
}

// For rows that have no counterpart in a language file; here that is the chooser. Dictionaries
// with such files go through dictionaryRowsOf instead.
PhraseTable rowsOf(std::span<const PhraseRow> rows, const QString& code, Identical identical)
{
    PhraseTable table;
    enterRows(table, rows, code.toUtf8(), identical);
    return table;
}

// A dictionary's rows kept here, then those of the language's own file.
PhraseTable dictionaryRowsOf(std::span<const PhraseRow> rows, PhraseDictionary dictionary, const QString& code,
                             Identical identical)
{
    // Kept in a local because the string_view passed below points into its bytes; a temporary
    // would be gone before the rows are read.
    const QByteArray wanted = code.toUtf8();
    PhraseTable table;
    enterRows(table, rows, wanted, identical);
    // Second on purpose: entered into the same table, a language file's row replaces the row kept
    // here for the same phrase.
    enterRows(table, phraseFileRows(dictionary, std::string_view(wanted.constData(), size_t(wanted.size()))), wanted,
              identical);
    return table;
}

// Upper-case headings translate even when only their mixed-case phrase has a row. A heading the
// translator kept as its English ("MKT" beside "Mkt" -> "Mch") is a choice and stays.
void addUpperCaseForms(PhraseTable& table, const QSet<QString>& kept)
{
    // Iterates over a copy, since inserting into the table being walked could invalidate the
    // iterator and would feed new entries back into the loop.
    const PhraseTable snapshot = table;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        // The Spanish pair "Group rows" and "Agrupar filas" also yields "GROUP ROWS" and "AGRUPAR
        // FILAS". A key that is already upper-case, such as "VITALS", equals its own upper form
        // and adds nothing.
        const QString upper = it.key().toUpper();
        // A heading with a row of its own keeps that row's translation, because the generated form
        // is added only when the table lacks the key.
        if (upper != it.key() && !table.contains(upper) && !kept.contains(upper))
            table.insert(upper, it.value().toUpper());
    }
}

// First come, first served: an existing entry is left alone, so derived forms and lower-ranking
// dictionaries can only fill gaps. An empty key is dropped; stripping could produce one from a
// text made up of nothing but a mark.
void addNew(PhraseTable& table, const QString& key, const QString& translation)
{
    if (!key.isEmpty() && !table.contains(key))
        table.insert(key, translation);
}

// "Title (ABBR)" -> "Title"; also the full-width parentheses of CJK texts.
QString stripTrailingParenthesis(const QString& text)
{
    // Searches from the end, so only the last group goes: "A (B) (C)" becomes "A (B)". Text after
    // the closing parenthesis leaves the whole string as it is.
    const qsizetype blankOpen = text.lastIndexOf(QStringLiteral(" ("));
    // Greater than 0, not 0 or more, so that a text consisting only of a parenthesis is not
    // reduced to nothing.
    if (blankOpen > 0 && text.endsWith(u')'))
        return text.left(blankOpen);
    // Full-width parentheses usually follow the text without a blank, so none is required here,
    // and trimmed() removes one if present. "时间价格机会（TPO）" becomes "时间价格机会".
    const qsizetype wideOpen = text.lastIndexOf(QChar(u'\uFF08'));
    if (wideOpen > 0 && text.endsWith(QChar(u'\uFF09')))
        return text.left(wideOpen).trimmed();
    return text;
}

// Menu entries are also found without their accelerator and without a trailing abbreviation.
void addDerivedForms(PhraseTable& table)
{
    // A copy again, for the same reason as in addUpperCaseForms. It already contains the
    // upper-case titles, so those get their short forms too.
    const PhraseTable snapshot = table;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        const QString plainKey = stripMnemonic(it.key());
        const QString plainTranslation = stripMnemonic(it.value());
        // Key and translation are stripped alike, so "&Zorevav" with "매매(&T)" also gives "Zorevav"
        // with "매매". When the key has no mark, it is already in the table and this call changes
        // nothing.
        addNew(table, plainKey, plainTranslation);
        const QString shortKey = stripTrailingParenthesis(plainKey);
        // Goes by the key alone. "Time Price Opportunity (TPO)" adds "Time Price Opportunity" with
        // "Oportunidad precio-tiempo"; a translation without a trailing group is then used whole.
        if (shortKey != plainKey)
            addNew(table, shortKey, stripTrailingParenthesis(plainTranslation));
    }
}

// Columns are 0 for es, 1 for zh and 2 for ko. Other values would fall into the Korean branch, so
// callers must rule them out first, as threeLanguageDictionary does.
const char* threeLanguageCell(const ThreeLanguageRow& row, int column)
{
    switch (column) {
    case 0: return row.es;
    case 1: return row.zh;
    default: return row.ko;
    }
}

// Overwrites like enterRows, so when groups are entered one after another the later group wins.
void enterThreeLanguageRows(PhraseTable& table, std::span<const ThreeLanguageRow> rows, int column)
{
    for (const ThreeLanguageRow& row : rows) {
        const char* cell = threeLanguageCell(row, column);
        if (!hasText(cell))
            continue;
        const QString english = QString::fromUtf8(row.english);
        const QString translation = QString::fromUtf8(cell);
        // A cell equal to its English leaves a gap, as with Identical::Skip. Such a row does not
        // enter the kept set, which is collected from shared and menu rows only.
        if (translation != english)
            table.insert(english, translation);
    }
}

// Adds what the table still lacks, except for the phrases in the kept set; with an empty set it is
// a plain fill of gaps.
void mergeMissing(PhraseTable& table, const PhraseTable& source, const QSet<QString>& kept)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        if (!kept.contains(it.key()))
            addNew(table, it.key(), it.value());
    }
}

// The position doubles as the slot in the static arrays of phraseTable and phrasesKeptAsIs, both
// sized from kTableCodes, so a new code gets its slots without further change. "en", an empty code
// and unknown codes give -1.
int tableIndex(const QString& code)
{
    for (std::size_t i = 0; i < kTableCodes.size(); ++i) {
        if (code == QLatin1String(kTableCodes[i]))
            return static_cast<int>(i);
    }
    return -1;
}

PhraseTable buildTable(const QString& code)
{
    // es, zh and ko start from the first-run chooser; the others start empty.
    return mergePhraseTables(rowsOf(kChooserRows, code, Identical::Enter), code);
}

}  // namespace

// Returns null for a code without a table, "en" included, so the caller must check before using
// it. Otherwise the pointer stays good for the life of the process, and repeated calls return the
// same one.
const PhraseTable* phraseTable(const QString& code)
{
    const int index = tableIndex(code);
    if (index < 0)
        return nullptr;
    // One flag per language, so asking for German builds only German, and a thread that wants
    // another language need not wait for it.
    static std::array<std::once_flag, kTableCodes.size()> built;
    static std::array<PhraseTable, kTableCodes.size()> tables;
    const auto slot = static_cast<std::size_t>(index);
    // Threads that ask for the same language wait here until the table is complete. If building
    // throws, the flag stays unset and the next call tries again. The build enters
    // phrasesKeptAsIs, which has flags of its own, so the two do not block each other;
    // phrasesKeptAsIs must not call back into this function.
    std::call_once(built[slot], [&] { tables[slot] = buildTable(code); });
    return &tables[slot];
}

namespace {

void collectKeptAsIs(QSet<QString>& kept, std::span<const PhraseRow> rows, const QByteArray& wanted)
{
    for (const PhraseRow& row : rows) {
        // hasText comes before strcmp, which must not be given a null pointer. The comparison is
        // byte for byte: the German row "OK" with "OK" is kept, while a difference in case or
        // spacing counts as a translation.
        if (wanted == row.code && hasText(row.translation) && std::strcmp(row.english, row.translation) == 0)
            kept.insert(QString::fromUtf8(row.english));
    }
}

// Works from the raw rows. sharedPhraseDictionary and threeLanguageDictionary call
// phrasesKeptAsIs, so using either here would re-enter the call_once that is still running for
// this language, which can hang.
QSet<QString> buildKeptAsIs(const QString& code)
{
    const QByteArray wanted = code.toUtf8();
    // Views the bytes of the array above, which therefore has to outlive both phraseFileRows
    // calls.
    const std::string_view name(wanted.constData(), size_t(wanted.size()));
    QSet<QString> kept;
    collectKeptAsIs(kept, kSharedRows, wanted);
    collectKeptAsIs(kept, phraseFileRows(PhraseDictionary::Shared, name), wanted);
    // A shared phrase's upper-case heading reads as the phrase does, here as it is, unless the
    // heading has a row of its own.
    const PhraseTable shared = dictionaryRowsOf(kSharedRows, PhraseDictionary::Shared, code, Identical::Skip);
    // Loops over a copy because the body inserts into the set itself.
    for (const QString& phrase : QSet<QString>(kept)) {
        // The shared table was built with Skip, so it holds real translations only. If "Mkt" is
        // kept, "MKT" is kept too, unless a row translates "MKT" by itself.
        if (!shared.contains(phrase.toUpper()))
            kept.insert(phrase.toUpper());
    }
    // Menu phrases come after the upper-case step, so they are kept in their exact spelling and
    // gain no heading form.
    collectKeptAsIs(kept, kMenuRows, wanted);
    collectKeptAsIs(kept, phraseFileRows(PhraseDictionary::Menu, name), wanted);
    return kept;
}

}  // namespace

// The reference stays valid and unchanged once returned, so callers may hold on to it.
const QSet<QString>& phrasesKeptAsIs(const QString& code)
{
    // Gives codes without a table an empty set to refer to, which lets callers pass a code
    // unchecked.
    static const QSet<QString> none;
    const int index = tableIndex(code);
    if (index < 0)
        return none;
    static std::array<std::once_flag, kTableCodes.size()> built;
    static std::array<QSet<QString>, kTableCodes.size()> sets;
    const auto slot = static_cast<std::size_t>(index);
    // Runs inside the build of phraseTable or on its own when a dictionary is asked for directly;
    // whichever comes first fills the slot.
    std::call_once(built[slot], [&] { sets[slot] = buildKeptAsIs(code); });
    return sets[slot];
}

// Entries already in the base win over all four dictionaries; buildTable uses this to give the
// chooser rows priority. The base is taken by value, so the caller's own table is not altered.
PhraseTable mergePhraseTables(PhraseTable base, const QString& code)
{
    // A row the translator kept as its English has no entry, and no other dictionary's row or
    // derived form fills that gap: the phrase shows as it stands.
    const QSet<QString>& kept = phrasesKeptAsIs(code);
    // Spoken rows go first and so take precedence. Going by the rows kept here, Spanish "Buy"
    // becomes "Compra" in the merged table, though the shared dictionary says "Comprar". The
    // heading "BUY" has no spoken row and gets "COMPRAR" from the shared one.
    mergeMissing(base, spokenPhraseDictionary(code), {});
    mergeMissing(base, sharedPhraseDictionary(code), {});
    mergeMissing(base, menuPhraseDictionary(code), {});
    // Only this merge is given the kept set: what the shared or menu rows leave in English is not
    // translated by the three-language rows. For languages other than es, zh and ko that
    // dictionary is empty and nothing is added.
    mergeMissing(base, threeLanguageDictionary(code), kept);
    return base;
}

PhraseTable spokenPhraseDictionary(const QString& code)
{
    // English is the source language, so it gets an empty table without reading any rows.
    if (code.isEmpty() || code == QLatin1String("en"))
        return {};
    // Enter, unlike the shared and menu dictionaries: names are spoken unchanged, and their
    // identical rows must be found as entries.
    return dictionaryRowsOf(kSpokenRows, PhraseDictionary::Spoken, code, Identical::Enter);
}

PhraseTable sharedPhraseDictionary(const QString& code)
{
    PhraseTable table = dictionaryRowsOf(kSharedRows, PhraseDictionary::Shared, code, Identical::Skip);
    // Runs after both sets of rows are in, so a heading with a row in the language file is not
    // preempted by a generated form. The kept set blocks headings meant to stay English.
    addUpperCaseForms(table, phrasesKeptAsIs(code));
    return table;
}

// Keys keep their marks, so "&File" is found but "File" is not, and neither upper-case nor
// stripped forms are added. An entry with a literal ampersand is looked up as "NET P&&L".
PhraseTable menuPhraseDictionary(const QString& code)
{
    return dictionaryRowsOf(kMenuRows, PhraseDictionary::Menu, code, Identical::Skip);
}

PhraseTable threeLanguageDictionary(const QString& code)
{
    // The result is a column of ThreeLanguageRow; -1 marks a language that the rows do not cover
    // and must not reach threeLanguageCell.
    const int column = code == QLatin1String("es")   ? 0
                       : code == QLatin1String("zh") ? 1
                       : code == QLatin1String("ko") ? 2
                                                     : -1;
    if (column < 0)
        return {};
    PhraseTable table;
    enterThreeLanguageRows(table, kCatalogTitleRows, column);
    // Placed here so that only the catalog titles get upper-case forms: "Account" adds "ACCOUNT"
    // with "CUENTA". The groups entered below get none, and a row of theirs with the same key
    // replaces a generated form.
    addUpperCaseForms(table, phrasesKeptAsIs(code));
    enterThreeLanguageRows(table, kAssistantLineRows, column);
    enterThreeLanguageRows(table, kReportLabelRows, column);
    enterThreeLanguageRows(table, kMenuHelpRows, column);
    // Last, so that it sees the rows of all four groups as well as the upper-case titles. Moved
    // up, it would miss the marks in the menu and help rows.
    addDerivedForms(table);
    return table;
}

namespace detail {

// Lists the memory of the row tables as raw bytes. The spans cover the arrays of pointers, not the
// texts they point to, and own nothing. A table added to this file has to be added here by hand.
std::vector<std::span<const std::byte>> phraseRowStorage()
{
    std::vector<std::span<const std::byte>> storage{
        std::as_bytes(std::span(kSpokenRows)),   std::as_bytes(std::span(kSharedRows)),
        std::as_bytes(std::span(kMenuRows)),     std::as_bytes(std::span(kCatalogTitleRows)),
        std::as_bytes(std::span(kMenuHelpRows)), std::as_bytes(std::span(kChooserRows)),
        std::as_bytes(std::span(kTableCodes))};
    for (const char* code : kTableCodes) {
        for (const PhraseDictionary dictionary :
             {PhraseDictionary::Spoken, PhraseDictionary::Shared, PhraseDictionary::Menu}) {
            const std::span<const PhraseRow> rows = phraseFileRows(dictionary, code);
            // Languages without a file yield an empty span and are left out. Beside the seven
            // tables above there can be at most 27 more entries, three dictionaries for nine
            // languages.
            if (!rows.empty())
                storage.push_back(std::as_bytes(rows));
        }
    }
    return storage;
}

}  // namespace detail

// Yields the label as a reader sees it: "Fe&nêtre" gives "Fenêtre", "NET P&&L" gives "NET P&L" and
// "交易(&T)" gives "交易".
QString stripMnemonic(const QString& text)
{
    QString result = text;
    // Must come first. Otherwise both ampersands of a literal pair would be deleted below, and
    // "(&&" could be mistaken for the start of an accelerator group.
    result.replace(QStringLiteral("&&"), QString(QChar(kAmpersandPlaceholder)));
    const qsizetype group = result.indexOf(QStringLiteral("(&"));
    // The group counts only with exactly one character between "&" and ")". In "交易(&T)" it starts
    // at 2 and closes at 5, so four characters go. "Save (&As)" does not fit and only loses its
    // ampersand, giving "Save (As)".
    if (group >= 0 && result.indexOf(u')', group) == group + 3)
        result = result.remove(group, 4).trimmed();
    result.remove(u'&');
    // Has to follow the removal above, or the restored ampersands would be deleted as well.
    result.replace(QChar(kAmpersandPlaceholder), u'&');
    return result;
}

}  // namespace veltrane
