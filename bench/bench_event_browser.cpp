// The event browser over a full index, off screen: (a) the time from opening
// to the newest day's events listed, over 10,000 events on 100 days, each day
// with a full day of measures on the newest; (b) the resident memory the
// thumbnails of 1,000 events on one day take once each was shown, one after
// another as scrolling through them shows them.
#include "browser/EventBrowser.h"
#include "events/EventStore.h"
#include "support/ResidentMemory.h"
#include "support/VideoFixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace varnok;

constexpr std::int64_t kDay = 24 * 60 * 60;
const std::int64_t kNewestDay = QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

// A 160 x 120 thumbnail of its own for each event.
std::vector<std::uint8_t> thumbnail(int n)
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(n * 37 % 360, 200, 220));
    QPainter(&picture).drawText(10, 60, QString::number(n));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    return {bytes.begin(), bytes.end()};
}

// `days` days up to the newest, `perDay` events on each, and every second
// of the newest day measured.
void fill(const std::filesystem::path& database, int days, int perDay)
{
    EventStore store(database);
    SqliteTransaction all(store.database());
    for (int day = 0; day < days; ++day)
        for (int n = 0; n < perDay; ++n) {
            const double start = double(kNewestDay - day * kDay + n * (kDay / perDay));
            const IndexedEvent event{0, start, start + 5, 30, 900, 40, 1800, "compressed",
                                     {{"/nowhere/" + std::to_string(start) + ".avi", "recording"}}, false};
            store.setThumbnail(store.addEvent(event), thumbnail(n));
        }
    for (std::int64_t second = kNewestDay; second < kNewestDay + kDay; ++second)
        store.putMeasure({second, int(second % 50), int(second % 900), 30, 900});
    all.commit();
}

QAbstractItemModel& events(EventBrowser& browser)
{
    return *browser.findChild<QListView*>(QStringLiteral("events"))->model();
}

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void OpenTenThousandEventsOverAHundredDays(benchmark::State& state)
{
    test::TempFolder folder;
    const auto database = folder.path() / "events.sqlite";
    fill(database, 100, 100);
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        EventBrowser browser(database);
        browser.showCurrent();
        waitFor([&] { return events(browser).rowCount() == 100; });
        state.SetIterationTime(double(opening.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(OpenTenThousandEventsOverAHundredDays)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void ThousandThumbnailsShown(benchmark::State& state)
{
    test::TempFolder folder;
    const auto database = folder.path() / "events.sqlite";
    fill(database, 1, 1000);
    for (auto _ : state) {
        EventBrowser browser(database);
        browser.showCurrent();
        waitFor([&] { return events(browser).rowCount() == 1000; });
        const double before = test::residentMiB();
        QAbstractItemModel& model = events(browser);
        const auto placeholder = placeholderThumbnail().cacheKey();
        const auto loaded = [&](int row) {
            return model.data(model.index(row, 0), Qt::DecorationRole).value<QPixmap>().cacheKey() != placeholder;
        };
        // Each tile drawn until its thumbnail shows, as scrolling through
        // them all would; only the newest few screens' stay decoded.
        for (int row = 0; row < 1000; ++row)
            waitFor([&] { return loaded(row); });
        state.counters["thumbnails_MiB"] = test::residentMiB() - before;
    }
}
BENCHMARK(ThousandThumbnailsShown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
