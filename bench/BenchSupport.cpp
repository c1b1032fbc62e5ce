#include "BenchSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
QString s_realHome;
}

qint64 BenchSupport::utf8Size(QStringView text)
{
    qint64 size = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair is four bytes, two for each half (a lone half is written as three).
        size += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
    }
    return size;
}

BenchSupport::TreeSize BenchSupport::treeSize(const QString &folder)
{
    TreeSize size;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++size.files;
        size.bytes += it.fileInfo().size();
    }
    return size;
}

QString BenchSupport::absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool BenchSupport::sameTrees(const QString &a, const QString &b, QString *why)
{
    QStringList namesA;
    QStringList namesB;
    for (const auto &[root, names] : {std::pair{a, &namesA}, std::pair{b, &namesB}}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names->append(QDir(root).relativeFilePath(it.next()));
        names->sort();
    }
    if (namesA != namesB) {
        *why = QStringLiteral("the trees list different files (") + QString::number(namesA.size()) +
               QStringLiteral(" and ") + QString::number(namesB.size()) + QLatin1Char(')');
        return false;
    }
    for (const QString &name : std::as_const(namesA)) {
        QFile fa(a + QLatin1Char('/') + name);
        QFile fb(b + QLatin1Char('/') + name);
        if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.readAll() != fb.readAll()) {
            *why = QStringLiteral("differs: ") + name;
            return false;
        }
    }
    return true;
}

QString BenchSupport::realHome()
{
    return s_realHome;
}

void BenchSupport::setRealHome(const QString &home)
{
    s_realHome = home;
}

std::optional<QStringList> BenchSupport::positionals(Args &args, qsizetype count, Report &report)
{
    const QStringList rest = args.positional();
    QString why = args.error();
    if (why.isEmpty() && rest.size() != count)
        why = QStringLiteral("expected ") + QString::number(count) + QStringLiteral(" arguments, got ") +
              QString::number(rest.size());
    if (why.isEmpty())
        return rest;
    report.fail(why);
    return std::nullopt;
}
