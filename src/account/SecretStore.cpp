#include "account/SecretStore.h"

#include "common/ContextGuard.h"
#include "common/LogCategories.h"

#include <qt6keychain/keychain.h>

namespace {
std::function<void(const QString &, SecretStore::Answer)> s_writeForTesting;

template <typename Job, typename Handler> void run(Job *job, const QString &key, QObject *context, Handler handler)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     whileAlive(context, [job, handler](QKeychain::Job *) { handler(job); }));
    job->start();
}
} // namespace

QString SecretStore::serviceName()
{
    return QStringLiteral("tavrelune");
}

void SecretStore::read(const QString &key, QObject *context, std::function<void(std::optional<QString>)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName());
    run(job, key, context, [done](QKeychain::ReadPasswordJob *j) {
        if (j->error() == QKeychain::NoError) {
            done(j->textData());
            return;
        }
        if (j->error() != QKeychain::EntryNotFound)
            qCWarning(lcAccount).noquote() << QStringLiteral("Secret storage unavailable: ") + j->errorString();
        done(std::nullopt);
    });
}

void SecretStore::replaceWritesForTesting(std::function<void(const QString &, Answer)> write)
{
    s_writeForTesting = std::move(write);
}

void SecretStore::write(const QString &key, const QString &value, QObject *context, std::function<void(bool)> done)
{
    if (s_writeForTesting)
        return s_writeForTesting(key, whileAlive(context, done));
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setTextData(value);
    run(job, key, context, [done](QKeychain::WritePasswordJob *j) {
        if (j->error() != QKeychain::NoError)
            qCWarning(lcAccount).noquote() << QStringLiteral("Secret storage unavailable: ") + j->errorString();
        done(j->error() == QKeychain::NoError);
    });
}

void SecretStore::remove(const QString &key, QObject *context, std::function<void(bool)> done)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName());
    run(job, key, context, [done](QKeychain::DeletePasswordJob *j) {
        done(j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound);
    });
}
