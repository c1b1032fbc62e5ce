#include "apply/CommandStores.h"

#include "apply/JsonFields.h"
#include "common/DataFolder.h"
#include "common/LogCategories.h"

namespace {

std::optional<QList<FastCommandSet>> &fastSets()
{
    static std::optional<QList<FastCommandSet>> s_sets;
    return s_sets;
}

std::optional<QList<ReloadCommandInfo>> &reloadInfos()
{
    static std::optional<QList<ReloadCommandInfo>> s_infos;
    return s_infos;
}

// The load both stores share; `name` is the word their log lines use ("fastCMDs", "reloadCMDs").
template <typename Record>
QFuture<void> loadList(const QString &fileName, const QString &name, std::optional<QList<Record>> &target)
{
    QString error;
    const QString file = appDataFile(fileName, &error);
    if (file.isEmpty()) {
        qCWarning(lcApply).noquote() << QStringLiteral("Error reading ") + name + QStringLiteral(": ") + error;
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(error.toStdString())));
    }
    auto useDefault = [&] {
        QString writeError;
        if (!JsonFile::replaceWithDefaults(file, QByteArrayLiteral("[]")).succeeded(&writeError))
            qCWarning(lcApply).noquote() << QStringLiteral("Error creating default ") + name + QStringLiteral(": ") +
                                                writeError;
        target = QList<Record>();
        return QtFuture::makeReadyFuture();
    };
    const JsonFile::ReadResult read = JsonFile::read(file, JsonFile::kListBytes);
    if (read.status == JsonFile::Status::Missing || read.status == JsonFile::Status::Blank)
        return useDefault();
    try {
        if (read.status != JsonFile::Status::Parsed)
            throw JsonFieldError(read.error.toStdString());
        QList<Record> records;
        if (read.json.is_array()) {
            for (const OrderedJson &element : read.json)
                records.append(Record::fromJson(element));
        } else {
            records.append(Record::fromJson(read.json)); // one object reads as a list of one
        }
        target = std::move(records);
        return QtFuture::makeReadyFuture();
    } catch (const std::exception &e) {
        qCWarning(lcApply).noquote() << QStringLiteral("Error reading ") + name + QStringLiteral(": ") +
                                            QString::fromUtf8(e.what());
        return useDefault();
    }
}

} // namespace

const std::optional<QList<FastCommandSet>> &CommandStores::fastCommandSets()
{
    return fastSets();
}

const std::optional<QList<ReloadCommandInfo>> &CommandStores::reloadCommandInfos()
{
    return reloadInfos();
}

QFuture<void> CommandStores::loadFastCommandSets()
{
    return loadList(QStringLiteral("fast_cmds.json"), QStringLiteral("fastCMDs"), fastSets());
}

QFuture<void> CommandStores::loadReloadCommandInfos()
{
    return loadList(QStringLiteral("reload_cmds.json"), QStringLiteral("reloadCMDs"), reloadInfos());
}

void CommandStores::saveReloadCommandInfos()
{
    if (!reloadInfos())
        return;
    OrderedJson list = OrderedJson::array();
    for (const ReloadCommandInfo &info : std::as_const(*reloadInfos()))
        list.push_back(info.toJson());
    QString error;
    const QString file = appDataFile(QStringLiteral("reload_cmds.json"), &error);
    if (file.isEmpty() || !JsonFile::write(file, list).succeeded(&error))
        qCWarning(lcApply).noquote() << QStringLiteral("Error saving reloadCMDs: ") + error;
}

void CommandStores::removeBrowserFromReloadCommands(qint64 tabId)
{
    if (!reloadInfos())
        return;
    for (ReloadCommandInfo &info : *reloadInfos())
        info.browserIdsUsingThisCmdInfo.removeAll(tabId);
}

void CommandStores::resetForTesting()
{
    fastSets().reset();
    reloadInfos().reset();
}
