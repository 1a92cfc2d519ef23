/*
 * Keeps drills as one JSON file each in a scenarios folder under the application's data location,
 * and reads, lists, renames, deletes, imports and exports them. The folder is the only store:
 * nothing is cached, so each call sees the files as they are. A drill's id is its file's base name
 * and is not written into the JSON. Rename and import end in the same save, which tidies the
 * fields, picks an id when there is none and replaces the file through QSaveFile. Errors are
 * worded in English and can be matched back to their template for display in another language.
 */
#include "replay/DrillScenario.h"
#include "settings/DisplayZone.h"

#include "marketdata/DepthBook.h"
#include "services/Logger.h"
#include "services/SaveFileCommit.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

const QString kDrillSchema = QStringLiteral("veltrane.drill-scenario");
constexpr int kDrillSchemaVersion = 1;
constexpr int kDrillNameMax = 80;
constexpr int kDrillSlugMax = 40;
// Below 2^53 (about 9.007e15), so a double holds each whole millisecond up to here exactly and a
// time survives the trip through JSON numbers.
constexpr double kDrillEpochMax = 9e15;

// These templates are both the text handed to callers and the key given to translateUtf8. A new
// one has to join kDrillErrors as well, or shownDrillError returns it untranslated. Keep %1 ahead
// of %2 in the English, because captured values are taken by position.
constexpr char kErrNotFound[] = "scenario not found: %1";
constexpr char kErrNotJson[] = "not a JSON document (%1)";
constexpr char kErrNoSchema[] = "not a Veltrane drill scenario (missing schema marker)";
constexpr char kErrNoVersion[] = "missing schema version";
constexpr char kErrNewer[] = "written by a newer build (schema v%1; this build reads v%2)";
constexpr char kErrMissingFields[] = "missing fields: needs symbol and a window with 0 < fromMs < toMs";
constexpr char kErrNoScenario[] = "no scenario";
constexpr char kErrBadWindow[] = "scenario needs a symbol and a valid window (from < to)";
constexpr char kErrNoFolder[] = "could not create the scenarios folder";
constexpr char kErrCannotWrite[] = "could not write %1";
constexpr char kErrWriteFailed[] = "write failed for %1 — the previous file is untouched";
constexpr char kErrCannotCommit[] = "could not commit %1 — the previous file is untouched";
constexpr char kErrNoName[] = "a drill needs a name";
constexpr char kErrCannotDelete[] = "could not delete %1";
constexpr char kErrCannotOpen[] = "could not open the file";
constexpr char kErrTooBig[] = "not a drill scenario file (%1 KB — a drill is under %2 KB)";
constexpr char kErrCannotWriteFile[] = "could not write the file";
constexpr char kErrExportFailed[] = "write failed — the export was not saved";
constexpr char kErrCannotCommitExport[] = "could not commit the export";
// Every error this file words, for reading one back in the language shown.
constexpr const char* kDrillErrors[] = {
    kErrNotFound,
    kErrNotJson,
    kErrNoSchema,
    kErrNoVersion,
    kErrNewer,
    kErrMissingFields,
    kErrNoScenario,
    kErrBadWindow,
    kErrNoFolder,
    kErrCannotWrite,
    kErrWriteFailed,
    kErrCannotCommit,
    kErrNoName,
    kErrCannotDelete,
    kErrCannotOpen,
    kErrTooBig,
    kErrCannotWriteFile,
    kErrExportFailed,
    kErrCannotCommitExport,
};

QString notFound(const QString& id) { return QString::fromUtf8(kErrNotFound).arg(id); }

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Ids name files inside the library folder only: anything that could climb out of it,
// or name a hidden file, is treated as unknown.
bool isSafeDrillId(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\'))
        && !id.contains(QStringLiteral("..")) && !id.startsWith(QLatin1Char('.'));
}

// Gives 0 for whatever is not a whole number in int range, such as "1" in quotes or 1.5. As 0 is
// below the first schema version, the reader then reports the version as missing. The range is
// checked before the cast, since converting a double that does not fit an int is undefined.
int readSchemaVersion(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return static_cast<int>(d);
}

// Runs before the validity check in a save, so a symbol made of spaces counts as empty there. The
// name is trimmed first and cut second, so leading spaces do not use up its length.
void normaliseDrill(DrillScenario& s)
{
    s.symbol = s.symbol.trimmed().toUpper();
    s.name = s.name.trimmed().left(kDrillNameMax);
}

// Counts up from 2 until no such file exists: with "gap-go-10" and "gap-go-10-2" taken, the answer
// is "gap-go-10-3". The name is not reserved, it is merely free at the time of the check.
QString freeDrillId(const QString& dir, const QString& slug)
{
    QString id = slug;
    for (int n = 2; QFileInfo::exists(dir + QLatin1Char('/') + id + QStringLiteral(".json")); ++n)
        id = QStringLiteral("%1-%2").arg(slug, QString::number(n));
    return id;
}

} // namespace

// Works backwards from a finished message: each template becomes a pattern with its slots open,
// and the first one that fits supplies the translation, refilled with the captured values. Text
// that fits none comes back unchanged.
QString shownDrillError(const QString& error)
{
    static const QRegularExpression slot(QStringLiteral("%[12]"));
    for (const char* text : kDrillErrors) {
        const QString english = QString::fromUtf8(text);
        QString pattern;
        qsizetype from = 0;
        // Literal stretches are escaped and slots become groups, so "scenario not found: %1"
        // matches "scenario not found: abc" and captures "abc". Without the escaping, the brackets
        // in some templates would be read as groups of their own.
        for (QRegularExpressionMatchIterator it = slot.globalMatch(english); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pattern += QRegularExpression::escape(english.mid(from, m.capturedStart() - from)) + QStringLiteral("(.*)");
            from = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(english.mid(from));
        // The pattern must cover the whole message, and a captured value may contain line breaks.
        const QRegularExpression filled(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = filled.match(error);
        if (!match.hasMatch())
            continue;
        const QString shown = translateUtf8(text);
        switch (match.lastCapturedIndex()) {
        case 0:
            return shown;
        case 1:
            return shown.arg(match.captured(1));
        default:
            // Both values go in with one call: chained arg calls would also replace a "%2" that
            // happened to stand inside the first value.
            return shown.arg(match.captured(1), match.captured(2));
        }
    }
    return error;
}

// Turns NaN, infinities, negatives and values past the limit into 0, the same result as for a
// missing field. Fractions are dropped: 1500.9 gives 1500.
int64_t readEpochMs(double value)
{
    if (!std::isfinite(value) || value < 0.0 || value > kDrillEpochMax)
        return 0;
    return static_cast<int64_t>(value);
}

QString drillScenariosDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/scenarios");
}

// Joins the id in as it stands. Callers that take an id from outside check it with isSafeDrillId
// before they touch the file.
QString drillScenarioPath(const QString& id)
{
    return drillScenariosDir() + QLatin1Char('/') + id + QStringLiteral(".json");
}

// Keeps ASCII letters and digits and turns each run of other characters between them into one
// hyphen, then appends the creation time in base 36. "Gap & Go!" created at 36 gives "gap-go-10":
// the run " & " adds one hyphen, and the closing "!" adds none because no letter follows. A name
// with no ASCII letter or digit falls back to "drill".
QString drillScenarioSlug(const QString& name, int64_t createdMs)
{
    QString slug;
    bool inRun = false;
    for (const QChar c : name.toLower()) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            if (inRun && !slug.isEmpty())
                slug += QLatin1Char('-');
            inRun = false;
            slug += c;
        } else {
            inRun = true;
        }
    }
    slug = slug.left(kDrillSlugMax);
    if (slug.isEmpty())
        slug = QStringLiteral("drill");
    return slug + QLatin1Char('-') + QString::number(std::max<int64_t>(createdMs, 0), 36);
}

// Leaves the id out, so a file can be copied or imported under another name without contradicting
// itself.
QByteArray drillScenarioToJson(const DrillScenario& s)
{
    QJsonObject o;
    o.insert(QStringLiteral("schema"), kDrillSchema);
    o.insert(QStringLiteral("version"), kDrillSchemaVersion);
    o.insert(QStringLiteral("name"), s.name);
    o.insert(QStringLiteral("symbol"), s.symbol);
    o.insert(QStringLiteral("fromMs"), static_cast<double>(s.fromMs));
    o.insert(QStringLiteral("toMs"), static_cast<double>(s.toMs));
    o.insert(QStringLiteral("note"), s.note);
    o.insert(QStringLiteral("createdMs"), static_cast<double>(s.createdMs));
    o.insert(QStringLiteral("tags"), QJsonArray::fromStringList(s.tags));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Checks syntax, then marker, then version, then fields, so the error names the first thing wrong.
// `out` is written at the very end and keeps its old content on failure.
bool drillScenarioFromJson(const QByteArray& bytes, DrillScenario* out, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, QString::fromUtf8(kErrNotJson).arg(parseError.errorString()));
        return false;
    }
    if (!doc.isObject()) {
        setError(error, QString::fromUtf8(kErrNotJson).arg(QStringLiteral("not an object")));
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("schema")).toString() != kDrillSchema) {
        setError(error, QString::fromUtf8(kErrNoSchema));
        return false;
    }
    const int version = readSchemaVersion(o.value(QStringLiteral("version")));
    if (version < kDrillSchemaVersion) {
        setError(error, QString::fromUtf8(kErrNoVersion));
        return false;
    }
    if (version > kDrillSchemaVersion) {
        setError(error, QString::fromUtf8(kErrNewer)
                            .arg(QString::number(version), QString::number(kDrillSchemaVersion)));
        return false;
    }
    DrillScenario s;
    s.name = o.value(QStringLiteral("name")).toString().trimmed();
    s.symbol = o.value(QStringLiteral("symbol")).toString().trimmed().toUpper();
    s.fromMs = readEpochMs(o.value(QStringLiteral("fromMs")).toDouble(0.0));
    s.toMs = readEpochMs(o.value(QStringLiteral("toMs")).toDouble(0.0));
    s.note = o.value(QStringLiteral("note")).toString();
    s.createdMs = readEpochMs(o.value(QStringLiteral("createdMs")).toDouble(0.0));
    // Tags that are empty or not strings are dropped without failing the drill, and a missing list
    // reads as no tags.
    for (const QJsonValue& tag : o.value(QStringLiteral("tags")).toArray()) {
        if (tag.isString() && !tag.toString().isEmpty())
            s.tags.append(tag.toString());
    }
    if (!s.isValid()) {
        setError(error, QString::fromUtf8(kErrMissingFields));
        return false;
    }
    if (out)
        *out = s;
    return true;
}

QVector<DrillScenario> listDrillScenarios()
{
    QVector<DrillScenario> list;
    const QDir dir(drillScenariosDir());
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable);
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        DrillScenario s;
        QString error;
        // One unreadable drill is logged and passed over, so it cannot hide the others.
        if (!drillScenarioFromJson(file.read(kDrillImportMaxBytes + 1), &s, &error)) {
            logFormat(LogLevel::Warn, "drill scenario skipped: {} {}", info.fileName().toStdString(),
                      error.toStdString());
            continue;
        }
        s.id = info.completeBaseName();
        list.append(s);
    }
    // Newest first, then by name ignoring case. The id, unique within the folder, settles what is
    // left, so the order does not depend on how the files were listed.
    std::sort(list.begin(), list.end(), [](const DrillScenario& a, const DrillScenario& b) {
        if (a.createdMs != b.createdMs)
            return a.createdMs > b.createdMs;
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        return a.id < b.id;
    });
    return list;
}

// An empty id creates a new file, while a given id overwrites the file of that name.
bool saveDrillScenario(DrillScenario* scenario, QString* error)
{
    if (!scenario) {
        setError(error, QString::fromUtf8(kErrNoScenario));
        return false;
    }
    // Works on a copy that goes back to the caller after the commit, so a failed save leaves the
    // caller's drill without a half-filled id, name or time.
    DrillScenario s = *scenario;
    normaliseDrill(s);
    if (!s.isValid()) {
        setError(error, QString::fromUtf8(kErrBadWindow));
        return false;
    }
    // The creation time and the name must be settled before an id is picked, because the slug is
    // built from both.
    if (s.createdMs < 1)
        s.createdMs = depthClockMs();
    if (s.name.isEmpty())
        s.name = QStringLiteral("%1 %2").arg(
            s.symbol,
            toDisplayTime(QDateTime::fromMSecsSinceEpoch(s.fromMs, QTimeZone::utc()))
                .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    const QString dir = drillScenariosDir();
    if (!QDir().mkpath(dir)) {
        setError(error, QString::fromUtf8(kErrNoFolder));
        return false;
    }
    if (s.id.isEmpty())
        s.id = freeDrillId(dir, drillScenarioSlug(s.name, s.createdMs));
    else if (!isSafeDrillId(s.id)) {
        setError(error, notFound(s.id));
        return false;
    }
    const QString path = drillScenarioPath(s.id);
    const QByteArray bytes = drillScenarioToJson(s);
    // QSaveFile collects the bytes in a temporary file and puts it in place on commit, so a
    // failure before that leaves an existing drill as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QString::fromUtf8(kErrCannotWrite).arg(path));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        setError(error, QString::fromUtf8(kErrWriteFailed).arg(path));
        return false;
    }
    if (!commitSaveFile(file, "saveDrillScenario")) {
        setError(error, QString::fromUtf8(kErrCannotCommit).arg(path));
        return false;
    }
    *scenario = s;
    return true;
}

bool loadDrillScenario(const QString& id, DrillScenario* out, QString* error)
{
    if (!isSafeDrillId(id)) {
        setError(error, notFound(id));
        return false;
    }
    QFile file(drillScenarioPath(id));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        setError(error, notFound(id));
        return false;
    }
    DrillScenario s;
    if (!drillScenarioFromJson(file.read(kDrillImportMaxBytes + 1), &s, error))
        return false;
    // The id comes from the argument, as the JSON has none. A later save needs it to reach the
    // same file.
    s.id = id;
    if (out)
        *out = s;
    return true;
}

// Changes the name inside the file but not the id, so the file keeps the slug of its first name
// and ids held elsewhere still work. A blank name is refused here because the save would otherwise
// make one up from the symbol and start time.
bool renameDrillScenario(const QString& id, const QString& newName, QString* error)
{
    const QString name = newName.trimmed();
    if (name.isEmpty()) {
        setError(error, QString::fromUtf8(kErrNoName));
        return false;
    }
    DrillScenario s;
    if (!loadDrillScenario(id, &s, error))
        return false;
    s.name = name;
    return saveDrillScenario(&s, error);
}

bool deleteDrillScenario(const QString& id, QString* error)
{
    // A malformed id gets the same answer as an unknown one, and its path is not looked up.
    if (!isSafeDrillId(id) || !QFileInfo(drillScenarioPath(id)).isFile()) {
        setError(error, notFound(id));
        return false;
    }
    if (!QFile::remove(drillScenarioPath(id))) {
        setError(error, QString::fromUtf8(kErrCannotDelete).arg(id));
        return false;
    }
    return true;
}

bool importDrillScenario(const QString& path, DrillScenario* out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QString::fromUtf8(kErrCannotOpen));
        return false;
    }
    // Read one byte past the bound so a file that grows or lies about its size is caught too.
    const QByteArray bytes = file.read(kDrillImportMaxBytes + 1);
    // The read stops just past the bound, so the file's own size gives the better figure for the
    // message. The count of bytes read covers a source that reports less than it delivers.
    const qint64 size = std::max<qint64>(file.size(), bytes.size());
    if (bytes.size() > kDrillImportMaxBytes) {
        setError(error, QString::fromUtf8(kErrTooBig)
                            .arg(QString::number(size / 1024), QString::number(kDrillImportMaxBytes / 1024)));
        return false;
    }
    DrillScenario s;
    if (!drillScenarioFromJson(bytes, &s, error))
        return false;
    if (s.name.isEmpty())
        s.name = QFileInfo(path).completeBaseName().trimmed();
    // With no id the save picks a free one, so an import adds a drill and does not replace one.
    // Bringing back an export of "gap-go-10" while the original is still there gives
    // "gap-go-10-2".
    s.id.clear();
    if (!saveDrillScenario(&s, error))
        return false;
    if (out)
        *out = s;
    return true;
}

// Copies the stored bytes without parsing them, so the export matches the file exactly, including
// fields that a load and save would drop.
bool exportDrillScenario(const QString& id, const QString& destination, QString* error)
{
    QFile source(drillScenarioPath(id));
    // The id check stands first in the chain, so a bad id stops it before the path is looked up or
    // opened.
    if (!isSafeDrillId(id) || !QFileInfo(source).isFile() || !source.open(QIODevice::ReadOnly)) {
        setError(error, notFound(id));
        return false;
    }
    const QByteArray bytes = source.readAll();
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QString::fromUtf8(kErrCannotWriteFile));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        setError(error, QString::fromUtf8(kErrExportFailed));
        return false;
    }
    if (!commitSaveFile(file, "exportDrillScenario")) {
        setError(error, QString::fromUtf8(kErrCannotCommitExport));
        return false;
    }
    return true;
}

} // namespace veltrane
