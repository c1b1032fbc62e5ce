#include "common/JsonFile.h"

#include "common/AtomicFileDevice.h"
#include "common/FileText.h"
#include "common/LogCategories.h"
#include "common/StoreNotices.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {
// Files that were read as unreadable and have not been kept yet, with the bound they were read
// with: whichever store writes one next, the original is kept first. Stores read and write from
// workers too, hence the lock.
QMutex s_unkeptLock;
QHash<QString, qint64> &unkeptFiles()
{
    static QHash<QString, qint64> s_files;
    return s_files;
}

void markUnkept(const QString &path, bool unkept, qint64 maxBytes = 0)
{
    const QMutexLocker locker(&s_unkeptLock);
    if (unkept)
        unkeptFiles().insert(path, maxBytes);
    else
        unkeptFiles().remove(path);
}

std::optional<qint64> unkeptBound(const QString &path)
{
    const QMutexLocker locker(&s_unkeptLock);
    const auto it = unkeptFiles().constFind(path);
    return it == unkeptFiles().cend() ? std::nullopt : std::optional<qint64>(*it);
}

QMutex s_noticesLock;
StoreNotices *s_notices = nullptr;

void tell(const StoreNotice &notice)
{
    qCWarning(lcCommon).noquote() << QStringLiteral("Stored file could not be used: ") + notice.file +
                                         (notice.copy.isEmpty()
                                              ? QStringLiteral(" (left as it is)")
                                              : QStringLiteral(" (kept as ") + notice.copy + QLatin1Char(')'));
    const QMutexLocker locker(&s_noticesLock);
    if (s_notices)
        s_notices->report(notice);
}

// A file kept aside is copied when it is no larger than this and its store's bound, else moved
// aside whole: holding a huge file only to copy it would cost what the bound spares.
constexpr qint64 kCopyBytes = qint64(1) << 30;

// Builds the same document as the library's own parser. The library finds each key of an object
// by comparing it with every key before it, which is quadratic: reading a backup record of 20000
// files took most of a second. Objects beyond a few keys get a hash index here; a repeated key
// still lands on its first place and takes the later value, as in the library.
class DocumentBuilder
{
public:
    using number_integer_t = OrderedJson::number_integer_t;
    using number_unsigned_t = OrderedJson::number_unsigned_t;
    using number_float_t = OrderedJson::number_float_t;
    using string_t = OrderedJson::string_t;
    using binary_t = OrderedJson::binary_t;

    explicit DocumentBuilder(OrderedJson &root) : m_root(root) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(v); }
    bool number_unsigned(number_unsigned_t v) { return value(v); }
    bool number_float(number_float_t v, const string_t &) { return value(v); }
    bool string(string_t &v) { return value(std::move(v)); }
    bool binary(binary_t &v) { return value(OrderedJson::binary(std::move(v))); }

    bool start_object(std::size_t)
    {
        checkDepth();
        m_open.push_back({place(OrderedJson::value_t::object), nullptr});
        return true;
    }
    bool key(string_t &key)
    {
        Open &open = m_open.back();
        auto &members = open.json->get_ref<OrderedJson::object_t &>();
        const std::size_t at = find(open, members, key);
        if (at < members.size()) {
            m_member = &std::next(members.begin(), qsizetype(at))->second;
            return true;
        }
        if (open.index)
            open.index->emplace(std::hash<string_t>{}(key), members.size());
        members.emplace_back(std::move(key), nullptr);
        m_member = &members.back().second;
        if (!open.index && members.size() >= kIndexFrom) {
            open.index = std::make_unique<Index>();
            for (std::size_t i = 0; i < members.size(); ++i)
                open.index->emplace(std::hash<string_t>{}(std::next(members.begin(), qsizetype(i))->first), i);
        }
        return true;
    }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        checkDepth();
        m_open.push_back({place(OrderedJson::value_t::array), nullptr});
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    template <class Exception> bool parse_error(std::size_t, const std::string &, const Exception &e) { throw e; }

private:
    static constexpr std::size_t kIndexFrom = 16;

    // A document nested without bound would exhaust the stack in every recursive walk of it
    // (copy, dump, comparison), so it is refused while it is read.
    void checkDepth() const
    {
        if (m_open.size() >= std::size_t(JsonFile::kMaxDepth))
            throw std::runtime_error("JSON is nested more than " + std::to_string(JsonFile::kMaxDepth) +
                                     " levels deep");
    }

    using Index = std::unordered_multimap<std::size_t, std::size_t>; // key hash -> member position

    struct Open
    {
        OrderedJson *json;
        std::unique_ptr<Index> index; // objects with many keys only
    };

    static std::size_t find(const Open &open, const OrderedJson::object_t &members, const string_t &key)
    {
        if (!open.index) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (std::next(members.begin(), qsizetype(i))->first == key)
                    return i;
            }
            return members.size();
        }
        const auto [first, last] = open.index->equal_range(std::hash<string_t>{}(key));
        for (auto it = first; it != last; ++it) {
            if (std::next(members.begin(), qsizetype(it->second))->first == key)
                return it->second;
        }
        return members.size();
    }

    // Puts a value where the document is at: the root, the next array element or the member
    // whose key came last. Containers stay put while open, so the pointer stays good.
    template <typename Value> OrderedJson *place(Value &&v)
    {
        if (m_open.empty()) {
            m_root = OrderedJson(std::forward<Value>(v));
            return &m_root;
        }
        OrderedJson *parent = m_open.back().json;
        if (parent->is_array()) {
            auto &elements = parent->get_ref<OrderedJson::array_t &>();
            elements.emplace_back(std::forward<Value>(v));
            return &elements.back();
        }
        *m_member = OrderedJson(std::forward<Value>(v));
        return m_member;
    }
    template <typename Value> bool value(Value &&v)
    {
        place(std::forward<Value>(v));
        return true;
    }

    OrderedJson &m_root;
    std::vector<Open> m_open;
    OrderedJson *m_member = nullptr;
};

} // namespace

namespace {
bool readRawBytes(const QString &path, qint64 maxBytes, JsonFile::ReadResult &result)
{
    using Status = JsonFile::Status;
    FileText::Failure failure = FileText::Failure::none;
    // Never a plain open: a pipe put in a store's place would hold the caller in open, and a link
    // to a device that never ends would fill the memory.
    if (FileText::readRegularFileBytes(path, result.bytes, &result.error, &failure, maxBytes)) {
        result.status = result.bytes.trimmed().isEmpty() ? Status::Blank : Status::Parsed;
        return result.status == Status::Parsed;
    }
    result.bytes.clear();
    result.status = Status::Unreadable;
    switch (failure) {
    case FileText::Failure::missing:
        result.status = Status::Missing;
        result.error.clear();
        break;
    case FileText::Failure::notRegular:
        result.refusal = JsonFile::Refusal::notRegular;
        break;
    case FileText::Failure::outOfMemory:
        result.refusal = JsonFile::Refusal::tooLarge;
        break;
    default:
        break;
    }
    return false;
}
} // namespace

bool JsonFile::readBytes(const QString &path, qint64 maxBytes, ReadResult &result)
{
    const bool had = readRawBytes(path, maxBytes, result);
    markUnkept(path, result.status == Status::Unreadable, maxBytes);
    return had;
}

void JsonFile::tellNoticesTo(StoreNotices *notices)
{
    const QMutexLocker locker(&s_noticesLock);
    s_notices = notices;
}

JsonFile::ReadResult JsonFile::read(const QString &path, qint64 maxBytes)
{
    ReadResult result;
    if (readRawBytes(path, maxBytes, result)) {
        bool ok = false;
        result.json = parse(result.bytes, &result.error, &ok);
        result.status = ok ? Status::Parsed : Status::Unreadable;
    }
    markUnkept(path, result.status == Status::Unreadable, maxBytes);
    return result;
}

OrderedJson JsonFile::parse(const QByteArray &bytes, QString *error, bool *ok)
{
    try {
        OrderedJson json;
        DocumentBuilder builder(json);
        if (!OrderedJson::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder))
            throw std::runtime_error("JSON could not be read");
        if (ok)
            *ok = true;
        return json;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        if (ok)
            *ok = false;
        return {};
    }
}

std::optional<QList<QByteArrayView>> JsonFile::arrayElements(QByteArrayView text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto blank = [&](QByteArrayView part) { return std::all_of(part.begin(), part.end(), isSpace); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isSpace(text[i]))
        ++i;
    if (i == n || text[i] != '[')
        return std::nullopt;
    QList<QByteArrayView> elements;
    qsizetype start = ++i;
    int depth = 0;
    bool inString = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (inString) {
            // Strings are most of a history's bytes: jump to the next quote, which ends the string
            // unless an odd run of backslashes escapes it.
            const void *quote = std::memchr(text.data() + i, '"', size_t(n - i));
            if (!quote)
                return std::nullopt;
            i = static_cast<const char *>(quote) - text.data();
            qsizetype backslashes = 0;
            while (text[i - 1 - backslashes] == '\\')
                ++backslashes;
            inString = backslashes % 2 == 1;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ',' && depth == 0) {
            elements.append(text.sliced(start, i - start));
            start = i + 1;
        } else if (c == ']' || c == '}') {
            if (depth > 0) {
                --depth;
                continue;
            }
            if (c != ']')
                return std::nullopt;
            const QByteArrayView last = text.sliced(start, i - start);
            // "[ ]" has no element; "[1, ]" has an empty one, which then fails to parse.
            if (!elements.isEmpty() || !blank(last))
                elements.append(last);
            if (!blank(text.sliced(i + 1)))
                return std::nullopt;
            return elements;
        }
    }
    return std::nullopt;
}

namespace {
bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QByteArray withoutSpace(QByteArrayView text)
{
    QByteArray out;
    for (const char c : text) {
        if (!isJsonSpace(c))
            out += c;
    }
    return out;
}

// Where the object opened at `from` closes (just after its "}"), looking no further than `to`;
// -1 when it does not close there.
qsizetype objectEnd(QByteArrayView text, qsizetype from, qsizetype to)
{
    int depth = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char c = text[i];
        if (c == '"') {
            // To the quote that ends the string: one not escaped by an odd run of backslashes.
            for (;;) {
                const void *quote = std::memchr(text.data() + i + 1, '"', size_t(to - i - 1));
                if (!quote)
                    return -1;
                i = static_cast<const char *>(quote) - text.data();
                qsizetype backslashes = 0;
                while (text[i - 1 - backslashes] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0)
                    break;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return c == '}' ? i + 1 : -1;
            if (depth < 0)
                return -1;
        }
    }
    return -1;
}

// Stray brackets and commas between records (a "[" too many) can hold no record: every record
// is an object, and a record whose start was damaged still leaves its other bytes behind.
bool strayOnly(QByteArrayView part)
{
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return isJsonSpace(c) || c == '[' || c == ']' || c == ','; });
}

// What may stand before the first record: nothing, "[", or an object's one key opening the list,
// with stray brackets or commas.
bool cleanLead(QByteArrayView lead)
{
    const QByteArray bare = withoutSpace(lead);
    if (strayOnly(bare))
        return true;
    if (!bare.startsWith("{\"") || bare.count('"') != 2)
        return false;
    const qsizetype colon = bare.indexOf("\":");
    return colon > 2 && strayOnly(QByteArrayView(bare).sliced(colon + 2)) && bare.indexOf('[', colon) > colon;
}
} // namespace

JsonFile::Salvage JsonFile::salvageRecords(QByteArrayView text, QByteArrayView firstKey)
{
    Salvage salvage;
    const QByteArray needle = '"' + firstKey.toByteArray() + '"';
    QList<qsizetype> starts;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size())) {
        qsizetype open = at - 1;
        while (open >= 0 && isJsonSpace(text[open]))
            --open;
        qsizetype colon = at + needle.size();
        while (colon < text.size() && isJsonSpace(text[colon]))
            ++colon;
        // A quote right after "{" is not escaped, so this is no string's content.
        if (open >= 0 && text[open] == '{' && colon < text.size() && text[colon] == ':')
            starts.append(open);
    }
    // A record whose start was found is one record lost. Damage outside any record, or zeros,
    // may have taken records whose number nothing tells: that is said as not known.
    const auto lose = [&salvage](QByteArrayView part) {
        ++salvage.loss.leftOut;
        if (part.contains('\0'))
            salvage.loss.atLeast = true;
    };
    const auto unknown = [&salvage] { salvage.loss.atLeast = true; };
    if (starts.isEmpty())
        return salvage;
    if (!cleanLead(text.first(starts.first())))
        unknown();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const bool last = i + 1 == starts.size();
        const qsizetype from = starts[i];
        const qsizetype to = last ? text.size() : starts[i + 1];
        const qsizetype end = objectEnd(text, from, to);
        const QByteArray rest = end < 0 ? QByteArray() : withoutSpace(text.sliced(end, to - end));
        // After a record only its comma (stray brackets aside), or the list's end after the last
        // one (what follows the end is no record); anything else may be this record's own remainder.
        const bool stray = strayOnly(rest);
        const bool closes = last && (rest.isEmpty() || rest.startsWith(']') || (stray && rest.contains(']')));
        if (end < 0 || (!closes && !stray && !rest.startsWith(','))) {
            lose(text.sliced(from, to - from));
            continue;
        }
        salvage.records.append(text.sliced(from, end - from));
        // Damage between this record and the next start took any record that stood there; a list
        // cut off after a comma lost whatever followed.
        if (!closes && (!stray || last))
            unknown();
    }
    return salvage;
}

JsonFile::StoredList JsonFile::storedList(const ReadResult &read, const char *listKey, QByteArrayView firstKey)
{
    StoredList out;
    if (read.status == Status::Parsed) {
        const OrderedJson *items = nullptr;
        if (read.json.is_object()) {
            const auto it = read.json.find(listKey);
            if (it != read.json.end() && it->is_array()) {
                items = &*it;
                out.clean = true;
            }
        } else if (read.json.is_array()) {
            items = &read.json;
            out.bare = true;
        }
        if (items) {
            out.records.reserve(qsizetype(items->size()));
            for (const OrderedJson &item : *items)
                out.records.append(item);
            out.loss = Loss{};
        }
        return out;
    }
    if (read.status != Status::Unreadable || read.bytes.isEmpty())
        return out;
    const Salvage salvage = salvageRecords(read.bytes, firstKey);
    if (salvage.records.isEmpty() && salvage.loss.leftOut == 0 && !salvage.loss.atLeast)
        return out;
    out.loss = salvage.loss;
    for (const QByteArrayView record : salvage.records) {
        bool ok = false;
        OrderedJson json = parse(record.toByteArray(), nullptr, &ok);
        if (ok)
            out.records.append(std::move(json));
        else
            ++out.loss->leftOut;
    }
    return out;
}

QByteArray JsonFile::dump(const OrderedJson &json)
{
    // Strict: invalid UTF-8 throws rather than writing a file no reader accepts.
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

FileResult JsonFile::write(const QString &path, const OrderedJson &json)
{
    QByteArray bytes;
    try {
        bytes = dump(json);
    } catch (const std::exception &e) {
        return FileResult::failure(QString::fromUtf8(e.what()));
    }
    return writeBytes(path, bytes);
}

FileResult JsonFile::writeBytes(const QString &path, const QByteArray &bytes)
{
    return writePieces(path, {bytes});
}

FileResult JsonFile::writeStreamed(const QString &path, const Producer &produce)
{
    if (const std::optional<qint64> bound = unkeptBound(path);
        bound && read(path, *bound).status == Status::Unreadable) {
        if (FileResult kept = keepUnreadableCopy(path); !kept)
            return kept;
    }
    return AtomicFileDevice::write(path, produce);
}

FileResult JsonFile::writePieces(const QString &path, const QList<QByteArrayView> &pieces)
{
    return writeProduced(path, [&pieces](const AtomicFileWriter::Sink &sink, QString *) { return sink(pieces); });
}

FileResult JsonFile::writeProduced(const QString &path, const AtomicFileWriter::Producer &produce)
{
    if (const std::optional<qint64> bound = unkeptBound(path);
        bound && read(path, *bound).status == Status::Unreadable) {
        if (FileResult kept = keepUnreadableCopy(path); !kept)
            return kept;
    }
    return AtomicFileWriter::writeProduced(path, produce);
}

namespace {
QString unusedCopyName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = path + QStringLiteral(".unreadable-") + stamp;
    for (int i = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++i)
        copy = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(i);
    return copy;
}

// Moves the entry itself (never what a link points at), and never over another.
int moveAside(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

StoreNotice::Kind noticeKind(JsonFile::Refusal refusal, const std::optional<JsonFile::Loss> &loss)
{
    if (loss)
        return StoreNotice::Kind::partial;
    switch (refusal) {
    case JsonFile::Refusal::notRegular:
        return StoreNotice::Kind::notRegular;
    case JsonFile::Refusal::tooLarge:
        return StoreNotice::Kind::tooLarge;
    case JsonFile::Refusal::none:
        break;
    }
    return StoreNotice::Kind::unreadable;
}
} // namespace

FileResult JsonFile::keepUnreadableCopy(const QString &path, QString *copyPath, std::optional<Loss> loss)
{
    if (copyPath)
        copyPath->clear();
    StoreNotice notice;
    notice.file = path;
    if (loss) {
        notice.leftOut = loss->leftOut;
        notice.atLeast = loss->atLeast;
    }
    ReadResult read;
    const bool had = readRawBytes(path, std::min(unkeptBound(path).value_or(kMaxFileBytes), kCopyBytes), read);
    notice.kind = noticeKind(read.refusal, loss);
    if (read.status == Status::Missing || read.status == Status::Blank) {
        markUnkept(path, false);
        return FileResult::success();
    }
    const QString copy = unusedCopyName(path);
    FileResult kept = FileResult::success();
    if (read.refusal != Refusal::none) {
        // Nothing to copy from a pipe or a device, and no need to hold a huge file to keep it.
        if (const int code = moveAside(path, copy))
            kept = FileResult::failure(QStringLiteral("Cannot move ") + path + QStringLiteral(" aside"), code,
                                       QFileDevice::RenameError);
    } else if (!had) {
        kept = FileResult::failure(read.error); // could not be read, so it cannot be copied
    } else {
        // Atomic, so a copy cut short (a full disk) never stands as the kept file.
        kept = writeBytes(copy, read.bytes);
    }
    if (!kept) {
        tell(notice); // left as it is
        return kept;
    }
    markUnkept(path, false);
    if (copyPath)
        *copyPath = copy;
    notice.copy = copy;
    tell(notice);
    return FileResult::success();
}

void JsonFile::moveAsideIfNotStorable(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes)
        keepUnreadableCopy(path);
}

void JsonFile::tellLeftAsItIs(const QString &path, const ReadResult &read)
{
    StoreNotice notice;
    notice.file = path;
    notice.kind = noticeKind(read.refusal, std::nullopt);
    tell(notice);
}

FileResult JsonFile::replaceWithDefaults(const QString &path, const QByteArray &defaults)
{
    FileResult kept = keepUnreadableCopy(path);
    return kept ? writeBytes(path, defaults) : kept;
}

FileResult JsonFile::replaceWithDefaults(const QString &path, const OrderedJson &defaults)
{
    FileResult kept = keepUnreadableCopy(path);
    return kept ? write(path, defaults) : kept;
}

FileResult JsonFile::writeKeeping(const QString &path, const OrderedJson &json, bool *keepFirst)
{
    if (*keepFirst) {
        if (FileResult kept = keepUnreadableCopy(path); !kept)
            return kept;
        *keepFirst = false;
    }
    return write(path, json);
}
