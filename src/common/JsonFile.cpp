#include "common/JsonFile.h"

#include "common/AtomicFileDevice.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Files that were read as unreadable and have not been kept yet: whichever store writes one next,
// the original is kept first. Stores read and write from workers too, hence the lock.
QMutex s_unkeptLock;
QSet<QString> &unkeptFiles()
{
    static QSet<QString> s_files;
    return s_files;
}

void markUnkept(const QString &path, bool unkept)
{
    const QMutexLocker locker(&s_unkeptLock);
    if (unkept)
        unkeptFiles().insert(path);
    else
        unkeptFiles().remove(path);
}

bool isUnkept(const QString &path)
{
    const QMutexLocker locker(&s_unkeptLock);
    return unkeptFiles().contains(path);
}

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

// The device's own words, as a failure has always been told, with the system's error behind them.
FileResult fileFailure(const QFileDevice &file, int code)
{
    const OsError os = OsError::fromFile(file, code);
    return FileResult::failure(os.text, os);
}

} // namespace

JsonFile::ReadResult JsonFile::read(const QString &path)
{
    ReadResult result;
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        result.status = Status::Missing;
    } else if (!file.open(QIODevice::ReadOnly)) {
        result.status = Status::Unreadable;
        result.error = file.errorString();
    } else {
        result.bytes = file.readAll();
        if (result.bytes.trimmed().isEmpty()) {
            result.status = Status::Blank;
        } else {
            bool ok = false;
            result.json = parse(result.bytes, &result.error, &ok);
            result.status = ok ? Status::Parsed : Status::Unreadable;
        }
    }
    markUnkept(path, result.status == Status::Unreadable);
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

namespace {
// Splits a JSON array text into its elements by structure alone. Strict: none unless the text is
// exactly "[...]" with white space around it. Lenient (for a damaged file): a text cut short ends
// with its unfinished last element, and anything after the closing bracket is ignored; `*whole`
// tells whether the text was a clean array.
std::optional<QList<QByteArrayView>> splitArray(QByteArrayView text, bool lenient, bool *whole)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto blank = [&](QByteArrayView part) { return std::all_of(part.begin(), part.end(), isSpace); };
    if (whole)
        *whole = true;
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
    const auto cutShort = [&]() -> std::optional<QList<QByteArrayView>> {
        if (!lenient)
            return std::nullopt;
        if (whole)
            *whole = false;
        if (!blank(text.sliced(start)))
            elements.append(text.sliced(start));
        return elements;
    };
    for (; i < n; ++i) {
        const char c = text[i];
        if (inString) {
            // Strings are most of a history's bytes: jump to the next quote, which ends the string
            // unless an odd run of backslashes escapes it.
            const void *quote = std::memchr(text.data() + i, '"', size_t(n - i));
            if (!quote)
                return cutShort();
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
            if (c != ']') {
                if (!lenient)
                    return std::nullopt;
                if (whole)
                    *whole = false; // a stray brace: its element fails to parse on its own
                continue;
            }
            const QByteArrayView last = text.sliced(start, i - start);
            // "[ ]" has no element; "[1, ]" has an empty one, which then fails to parse.
            if (!elements.isEmpty() || !blank(last))
                elements.append(last);
            if (!blank(text.sliced(i + 1))) {
                if (!lenient)
                    return std::nullopt;
                if (whole)
                    *whole = false;
            }
            return elements;
        }
    }
    return cutShort();
}
} // namespace

std::optional<QList<QByteArrayView>> JsonFile::arrayElements(QByteArrayView text)
{
    return splitArray(text, false, nullptr);
}

std::optional<QList<QByteArrayView>> JsonFile::damagedArrayElements(QByteArrayView text, bool *whole)
{
    return splitArray(text, true, whole);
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
    if (isUnkept(path) && read(path).status == Status::Unreadable) {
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
    if (isUnkept(path) && read(path).status == Status::Unreadable) {
        if (FileResult kept = keepUnreadableCopy(path); !kept)
            return kept;
    }
    return AtomicFileWriter::writeProduced(path, produce);
}

FileResult JsonFile::keepUnreadableCopy(const QString &path, QString *copyPath)
{
    if (copyPath)
        copyPath->clear();
    if (!QFileInfo::exists(path)) {
        markUnkept(path, false);
        return FileResult::success();
    }
    QFile source(path);
    QByteArray bytes;
    if (source.open(QIODevice::ReadOnly))
        bytes = source.readAll();
    if (!source.isOpen() || source.error() != QFileDevice::NoError)
        return fileFailure(source, errno);
    if (bytes.trimmed().isEmpty()) {
        markUnkept(path, false);
        return FileResult::success();
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = path + QStringLiteral(".unreadable-") + stamp;
    for (int i = 2; QFileInfo::exists(copy); ++i)
        copy = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(i);
    // Atomic, so a copy cut short (a full disk) never stands as the kept file.
    if (FileResult written = writeBytes(copy, bytes); !written)
        return written;
    markUnkept(path, false);
    if (copyPath)
        *copyPath = copy;
    return FileResult::success();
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
