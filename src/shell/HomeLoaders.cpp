/*
 * Holds one optional start function per load slot; a new set fills only the layout slot.
 * loadAllSettings calls each installed loader in enum order and turns a thrown exception into a
 * failed future. It then joins all the futures, and its continuation rethrows the first failure in
 * slot order or reports a cancelled load by name. errorText turns a caught failure back into text.
 */
#include "shell/HomeLoaders.h"

#include "shell/LayoutRepository.h"

#include <QList>

HomeLoaders::HomeLoaders()
{
    // Reads the layout file at once and returns a finished future; set(layout, ...) replaces this
    // loader.
    m_loaders[layout] = [] {
        LayoutRepository::loadLayout();
        return done();
    };
}

void HomeLoaders::set(Load which, Loader loader)
{
    m_loaders[which] = std::move(loader);
}

bool HomeLoaders::isSet(Load which) const
{
    return bool(m_loaders[which]);
}

QString HomeLoaders::name(Load which)
{
    // Indexed by the Load value, so entries must stay in the enum's order.
    static const char *const names[LoadCount] = {
        "loadReloadCommandInfos", "loadFastCommandSets",    "loadInsertSettings", "loadActionHistory",
        "loadDefaultUrl",         "loadBackupPathSettings", "loadAiPlatforms",    "loadLayout",
        "loadShortcutSettings",   "sendShortcutsToWindows",
    };
    return QLatin1String(names[which]);
}

QFuture<void> HomeLoaders::loadAllSettings() const
{
    QList<QFuture<void>> started;
    QList<Load> which;
    for (int i = 0; i < LoadCount; ++i) {
        const Loader &loader = m_loaders[i];
        if (!loader)
            continue;
        which << Load(i);
        try {
            // A loader that throws counts as a failed load and does not stop later loaders from
            // starting.
            started << loader();
        } catch (...) {
            started << QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
    }
    // `which` holds the slot of each started future at the same index, so finished[i] maps back to
    // its name.
    return QtFuture::whenAll(started.begin(), started.end()).then([which](const QList<QFuture<void>> &finished) {
        for (qsizetype i = 0; i < finished.size(); ++i) {
            QFuture<void> load = finished[i];
            load.waitForFinished(); // already finished; rethrows the load's failure
            if (load.isCanceled())
                throw Error(name(which[i]) + QStringLiteral(" was cancelled"));
        }
    });
}

QFuture<void> HomeLoaders::done()
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> HomeLoaders::failed(const QString &message)
{
    return QtFuture::makeExceptionalFuture<void>(Error(message));
}

QString HomeLoaders::errorText(const std::exception_ptr &error)
{
    try {
        // Rethrowing lets each catch below match the failure's own type.
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const QUnhandledException &e) {
        // QtConcurrent wraps exceptions that are not QExceptions.
        if (e.exception())
            return errorText(e.exception());
        return QStringLiteral("unknown error");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
