#include "app/EventCatalogWorker.h"

#include <QMetaObject>

#include <exception>

namespace varnok {
namespace {

// Nothing has been indexed yet: not a fault, an empty index.
struct NoIndexYet {};

}  // namespace

EventCatalogWorker::EventCatalogWorker(std::filesystem::path database, QObject& receiver,
                                       std::function<void(const std::optional<QString>&)> trouble)
    : database_(std::move(database)), receiver_(receiver), trouble_(std::move(trouble))
{
    // One thread, so that the questions are answered in the order asked and
    // the catalog is never used by two at once.
    pool_.setMaxThreadCount(1);
}

EventCatalogWorker::~EventCatalogWorker()
{
    pool_.clear();
    pool_.waitForDone();
}

void EventCatalogWorker::run(std::function<std::function<void()>(EventCatalog&)> job)
{
    pool_.start([this, job = std::move(job)] {
        std::function<void()> answer;
        try {
            answer = job(catalog());
        } catch (const NoIndexYet&) {
            answer = [trouble = trouble_] { trouble(std::nullopt); };
        } catch (const std::exception& error) {
            answer = [trouble = trouble_, reason = QString::fromUtf8(error.what())] { trouble(reason); };
        }
        QMetaObject::invokeMethod(&receiver_, std::move(answer), Qt::QueuedConnection);
    });
}

EventCatalog& EventCatalogWorker::catalog()
{
    if (!catalog_) {
        std::error_code error;
        if (!std::filesystem::exists(database_, error) && !error)
            throw NoIndexYet{};
        catalog_.emplace(database_);
    }
    return *catalog_;
}

}  // namespace varnok
