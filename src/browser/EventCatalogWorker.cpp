#include "browser/EventCatalogWorker.h"

#include <QMetaObject>

#include <sys/stat.h>

#include <cerrno>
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

// A damaged index is moved aside and a new one made in its place: the
// catalog follows the file by its name, not the one it first opened.
EventCatalog& EventCatalogWorker::catalog()
{
    struct stat file {};
    if (::stat(database_.c_str(), &file) != 0) {
        catalog_.reset();
        if (errno == ENOENT)
            throw NoIndexYet{};
    } else if (file.st_ino != openedFile_) {
        catalog_.reset();
    }
    if (!catalog_) {
        catalog_.emplace(database_);
        openedFile_ = file.st_ino;
    }
    return *catalog_;
}

}  // namespace varnok
