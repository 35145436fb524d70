#include "host/MqttPasswordKeeper.h"

#include "host/QtText.h"

#include <qt6keychain/keychain.h>

namespace varnok {
namespace {

const QString kService = QStringLiteral("varnok");

// A job that deletes itself once it has answered, and not before: the
// keyring's library still holds it until then, even when the keeper is gone.
// It never falls back to a plain file when there is no keyring: that file
// would hold the password in the clear.
template <typename Job>
Job* jobFor(const std::string& key)
{
    auto* job = new Job(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(toQString(key));
    return job;
}

std::string problemOf(const QKeychain::Job& job)
{
    return job.error() == QKeychain::NoError ? std::string() : toUtf8(job.errorString());
}

void whenDone(QKeychain::Job* job, QObject* keeper, MqttPasswordKeeper::Done done)
{
    QObject::connect(job, &QKeychain::Job::finished, keeper,
                     [done = std::move(done)](QKeychain::Job* finished) { done(problemOf(*finished)); });
    job->start();
}

}  // namespace

// The address as shown always has its port, so that mqtt://u@h and
// mqtt://u@h:1883 find the same password.
std::string MqttPasswordKeeper::keyOf(const MqttAddress& address)
{
    return address.shown();
}

void MqttPasswordKeeper::read(const std::string& key, std::function<void(Found)> answer)
{
    auto* job = jobFor<QKeychain::ReadPasswordJob>(key);
    connect(job, &QKeychain::Job::finished, this, [job, answer = std::move(answer)](QKeychain::Job*) {
        if (job->error() == QKeychain::NoError)
            answer({toUtf8(job->textData()), {}});
        else
            answer({std::nullopt, job->error() == QKeychain::EntryNotFound ? std::string() : problemOf(*job)});
    });
    job->start();
}

void MqttPasswordKeeper::store(const std::string& key, const std::string& password, Done done)
{
    auto* job = jobFor<QKeychain::WritePasswordJob>(key);
    job->setTextData(toQString(password));
    whenDone(job, this, std::move(done));
}

void MqttPasswordKeeper::forget(const std::string& key, Done done)
{
    whenDone(jobFor<QKeychain::DeletePasswordJob>(key), this, std::move(done));
}

}  // namespace varnok
