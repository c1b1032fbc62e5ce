#include "GenerateData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cctype>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {
constexpr std::array kWords{
    "value",  "count",  "index",  "buffer", "result", "items",  "node",    "parent", "child",   "config",
    "path",   "name",   "size",   "offset", "length", "total",  "state",   "event",  "handler", "request",
    "reply",  "client", "server", "token",  "cache",  "entry",  "record",  "table",  "column",  "row",
    "widget", "layout", "model",  "view",   "filter", "sort",   "key",     "data",   "text",    "line",
    "file",   "folder", "stream", "reader", "writer", "parser", "builder", "queue",  "worker",  "thread",
    "timer",  "signal", "slot",   "update", "remove", "insert", "append",  "clear",  "reset",   "load",
    "save",   "open",   "close",  "start",  "stop",   "check",  "verify",  "apply",  "commit",  "merge",
};
constexpr std::array kTypes{"int", "auto", "bool", "double", "QString", "std::string", "size_t", "const auto &"};
constexpr std::array kNonAscii{"größe", "naïve café", "名前の一覧", "значение", "données", "😀 ok", "Ελληνικά"};
constexpr std::array kExtensions{".cpp", ".h", ".py", ".js", ".ts", ".go", ".rs", ".java", ".md", ".json"};
constexpr std::array kFolders{"core", "net", "ui", "util", "io",  "model", "view", "store", "app", "test",
                              "lib",  "api", "db", "auth", "cli", "docs",  "gen",  "sync",  "log", "math"};

bool writeBytes(const QString &path, const std::string &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}
} // namespace

const char *TextGen::word()
{
    return kWords[below(kWords.size())];
}

std::string TextGen::line()
{
    std::string out(4 * below(4), ' ');
    switch (below(12)) {
    case 0:
        return out + "}";
    case 1:
        return {};
    case 2:
        out += "// ";
        out += word();
        out += ' ';
        out += below(8) == 0 ? kNonAscii[below(kNonAscii.size())] : word();
        out += ' ';
        out += word();
        return out;
    case 3:
        out += "if (";
        out += word();
        out += " > " + std::to_string(below(1000)) + ") {";
        return out;
    case 4:
        out += "return ";
        out += word();
        out += ';';
        return out;
    case 5:
        out += "for (";
        out += kTypes[below(kTypes.size())];
        out += ' ';
        out += word();
        out += " : ";
        out += word();
        out += "s) {";
        return out;
    case 6:
        out += word();
        out += "->";
        out += word();
        out += "(\"";
        out += below(16) == 0 ? kNonAscii[below(kNonAscii.size())] : word();
        out += "\");";
        return out;
    default:
        out += kTypes[below(kTypes.size())];
        out += ' ';
        out += word();
        out += '_' + std::to_string(below(100)) + " = ";
        out += word();
        out += '(';
        out += word();
        out += ", ";
        out += word();
        out += ", " + std::to_string(below(10000)) + ");";
        return out;
    }
}

std::string TextGen::lines(std::size_t bytes)
{
    std::string out;
    out.reserve(bytes + 128);
    do {
        out += line();
        out += '\n';
    } while (out.size() < bytes);
    return out;
}

std::string TextGen::edited(const std::string &line)
{
    std::string out = line;
    const std::string replacement = std::string(word()) + std::to_string(below(100));
    // Changes one word-like run when there is one, otherwise adds to the end.
    const std::size_t start = out.find_first_of("abcdefghijklmnopqrstuvwxyz", below(out.size() + 1));
    if (start == std::string::npos)
        return out + " // " + replacement;
    std::size_t end = start;
    while (end < out.size() && std::isalnum(static_cast<unsigned char>(out[end])))
        ++end;
    return out.replace(start, end - start, replacement);
}

Generated generateTree(const QString &folder, const TreeSpec &spec)
{
    Generated done;
    if (spec.files <= 0 || spec.bytes <= 0) {
        done.error = QStringLiteral("--files and --size-mb must be positive");
        return done;
    }
    TextGen gen(spec.seed);
    // File sizes spread like a real project's (many small, a few large), scaled to the total.
    std::lognormal_distribution<double> spread(0.0, 1.0);
    std::mt19937_64 sizeRng(spec.seed * 7919 + 1);
    std::vector<double> weights(size_t(spec.files));
    double sum = 0;
    for (double &w : weights) {
        w = spread(sizeRng);
        sum += w;
    }
    const qint64 perFolder = 25;
    for (qint64 i = 0; i < spec.files; ++i) {
        const qint64 f = i / perFolder;
        // Folders three levels deep at most: "core_3/net_7/util_1".
        QString relative = QLatin1String(kFolders[f % 20]) + QLatin1Char('_') + QString::number(f % 7);
        if (f >= 20)
            relative += QLatin1Char('/') + QLatin1String(kFolders[(f / 20) % 20]) + QLatin1Char('_') +
                        QString::number((f / 20) % 5);
        if (f >= 400)
            relative += QLatin1Char('/') + QLatin1String(kFolders[(f / 400) % 20]) + QLatin1Char('_') +
                        QString::number(f / 400);
        const QString dir = folder + QLatin1Char('/') + relative;
        if (i % perFolder == 0 && !QDir().mkpath(dir)) {
            done.error = QStringLiteral("cannot create ") + dir;
            return done;
        }
        const QString name = QLatin1String(kWords[i % kWords.size()]) + QLatin1Char('_') + QString::number(i) +
                             QLatin1String(kExtensions[i % kExtensions.size()]);
        const auto target = std::size_t(std::llround(double(spec.bytes) * weights[size_t(i)] / sum));
        const std::string content = gen.lines(std::max<std::size_t>(target, 1));
        if (!writeBytes(dir + QLatin1Char('/') + name, content, &done.error))
            return done;
        ++done.files;
        done.bytes += qint64(content.size());
    }
    return done;
}

Generated generateDiffPair(const QString &oldPath, const QString &newPath, const DiffPairSpec &spec)
{
    Generated done;
    if (spec.lines <= 0 || spec.changedShare < 0 || spec.changedShare > 1 || spec.distinct < 0) {
        done.error = QStringLiteral("--lines must be positive, --change between 0% and 100%");
        return done;
    }
    TextGen gen(spec.seed);
    std::vector<std::string> pool;
    if (spec.distinct > 0) {
        std::unordered_set<std::string> seen;
        while (qint64(pool.size()) < spec.distinct) {
            std::string l = gen.line();
            if (seen.insert(l).second)
                pool.push_back(std::move(l));
        }
    }
    std::vector<std::string> oldLines(size_t(spec.lines));
    for (qint64 i = 0; i < spec.lines; ++i) {
        oldLines[size_t(i)] =
            spec.distinct > 0 ? pool[gen.below(pool.size())] : gen.line() + " // " + std::to_string(i);
    }
    // The changed lines: most edited in place, some inserted, some removed.
    std::vector<char> change(size_t(spec.lines), 0);
    const auto wanted = qint64(std::llround(double(spec.lines) * spec.changedShare));
    for (qint64 picked = 0; picked < wanted;) {
        char &c = change[gen.below(change.size())];
        if (c != 0)
            continue;
        const auto kind = gen.below(20);
        c = kind < 14 ? 'e' : kind < 17 ? 'i' : 'd';
        ++picked;
    }
    std::string oldText;
    std::string newText;
    for (qint64 i = 0; i < spec.lines; ++i) {
        const std::string &l = oldLines[size_t(i)];
        oldText += l;
        oldText += '\n';
        switch (change[size_t(i)]) {
        case 'e':
            newText += gen.edited(l) + '\n';
            break;
        case 'i':
            newText += gen.line() + " // added\n" + l + '\n';
            break;
        case 'd':
            break;
        default:
            newText += l + '\n';
        }
    }
    if (!writeBytes(oldPath, oldText, &done.error) || !writeBytes(newPath, newText, &done.error))
        return done;
    done.files = 2;
    done.bytes = qint64(oldText.size() + newText.size());
    done.changedLines = wanted;
    return done;
}

QList<ActionBlock> generateHistory(const HistorySpec &spec)
{
    TextGen gen(spec.seed);
    QList<ActionBlock> history;
    history.reserve(spec.entries);
    const LocalTime start = LocalTime::now();
    // A file's text as a send from the tree puts it in the chat, after the request's own line.
    const QString sent =
        spec.promptKb > 0 ? QStringLiteral("\n") + QString::fromStdString(gen.lines(std::size_t(spec.promptKb) * 1024))
                          : QString();
    for (qint64 i = 0; i < spec.entries; ++i) {
        ActionBlock entry;
        entry.prompt = QStringLiteral("Please change the handler of request ") + QString::number(i) + sent;
        entry.url = QStringLiteral("https://chat.example/c/") + QString::number(i);
        entry.time = start;
        for (int c = 0; c < spec.changesPerEntry; ++c) {
            const std::string old = gen.lines(std::size_t(spec.fileKb) * 1024);
            // A few lines edited, as an answer's update of the file would.
            std::string updated;
            std::size_t from = 0;
            while (from < old.size()) {
                const std::size_t end = old.find('\n', from);
                const std::string line = old.substr(from, end - from);
                updated += (gen.below(40) == 0 ? gen.edited(line) : line) + '\n';
                from = end + 1;
            }
            auto change = std::make_shared<CodeBlockInfo>();
            change->filePath = QStringLiteral("/home/user/project/src/module_") + QString::number(i) +
                               QStringLiteral("/file_") + QString::number(c) + QStringLiteral(".cpp");
            change->oldContent = QString::fromStdString(old);
            change->targetString = QString::fromStdString(updated);
            change->entityPathExist = true;
            change->url = entry.url;
            change->timeGenerated = start;
            change->buttonOption = ButtonOption::updated;
            change->diffInfo = computeDiffInfo(change->oldContent, change->targetString);
            entry.codeBlockInfos.append(change);
        }
        history.append(entry);
    }
    return history;
}
