#pragma once

#include "events/EventCatalog.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace varnok {

// The event index read and changed away from the window: one catalog, on one
// worker thread, asked in turn. Each answer comes back as a queued call on
// `receiver`'s thread, the window's.
//
// Threads: made, asked and destroyed on the receiver's thread; the catalog
// lives on the worker. Destroying drops the questions not yet begun and waits
// for the one under way, whose answer then never arrives: the receiver must
// outlive the worker.
class EventCatalogWorker {
public:
    // `trouble` hears why a question went unanswered: no reason when there is
    // no index yet (nothing indexed), the reason when it cannot be read.
    EventCatalogWorker(std::filesystem::path database, QObject& receiver,
                       std::function<void(const std::optional<QString>& reason)> trouble);
    ~EventCatalogWorker();
    EventCatalogWorker(const EventCatalogWorker&) = delete;
    EventCatalogWorker& operator=(const EventCatalogWorker&) = delete;

    // Runs `read(catalog)` on the worker, then `take(result)` on the receiver's
    // thread.
    template <typename Read, typename Take>
    void ask(Read read, Take take)
    {
        run([read = std::move(read), take = std::move(take)](EventCatalog& catalog) -> std::function<void()> {
            return [take, result = read(catalog)]() mutable { take(std::move(result)); };
        });
    }

private:
    void run(std::function<std::function<void()>(EventCatalog&)> job);
    // Opened at the first question that finds the file, and again when the
    // file was replaced; worker thread only.
    EventCatalog& catalog();

    const std::filesystem::path database_;
    QObject& receiver_;
    const std::function<void(const std::optional<QString>&)> trouble_;
    std::optional<EventCatalog> catalog_;
    ino_t openedFile_ = 0;  // the file the catalog reads
    QThreadPool pool_;
};

}  // namespace varnok
