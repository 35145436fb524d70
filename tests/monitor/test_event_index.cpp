// What the monitor keeps in the event index while it watches: a row for
// each episode of change with the files it made and a thumbnail, and the
// highest measures of every second.
#include "events/EventCatalog.h"
#include "events/EventIndex.h"
#include "support/DecodedJpeg.h"
#include "support/IndexedRows.h"
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

namespace varnok::test {
namespace {

constexpr int kQuiet = 100;   // the reference's level
constexpr int kChange = 40;
constexpr int kLargerChange = 0;

struct IndexedRun {
    TempFolder home;
    fs::path database = home.path() / "state/events.sqlite";
    fs::path folder = home.path() / "saves";
    EventIndex index{database};
    std::unique_ptr<Monitoring> run;

    IndexedRun()
    {
        fs::create_directories(folder);
        run = std::make_unique<Monitoring>(FrameSize{64, 48}, 0, nullptr, &index);
        run->form->useSaveFolder(folder.string() + "/");
        run->form->Edit7.setText("500");
        run->tickMonitoring(true);
        EXPECT_GE(run->whenLogged(kSampled, 7000), 0);
    }
    void tick(TCheckBox TForm1::*mode, bool on)
    {
        run->form->runEvent([&] { (run->form.get()->*mode).setChecked(on); });
    }
    // `ms` of the camera at `level`.
    void show(int level, int ms)
    {
        run->level = level;
        run->clock.advance(ms);
    }
    std::vector<IndexedEvent> events() { return storedEvents(index, database); }
    std::vector<SecondMeasure> seconds() { return storedSeconds(index, database); }
    std::set<std::string> filesIn(const char* extension) const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == extension)
                found.insert(entry.path().string());
        return found;
    }
};

std::set<std::string> pathsOf(const IndexedEvent& event, const std::string& kind)
{
    std::set<std::string> paths;
    for (const IndexedFile& file : event.files)
        if (file.kind == kind)
            paths.insert(file.path);
    return paths;
}

TEST(EventIndexInMonitor, AScriptedRunLeavesAnEventForEachChangeWithItsFilesAndSecondByMeasures)
{
    IndexedRun r;
    Monitoring& run = *r.run;
    r.show(kQuiet, 3000);
    r.show(kChange, 1000);
    r.show(kQuiet, 3000);

    r.tick(&TForm1::CheckBox3, true);
    r.show(kChange, 2000);
    r.show(kQuiet, 3000);
    r.tick(&TForm1::CheckBox3, false);

    run.form->Edit3.setText("1");
    r.tick(&TForm1::CheckBox4, true);
    r.show(kChange, 1000);
    run.level = kQuiet;
    ASSERT_TRUE(run.untilClipClosed());
    r.show(kQuiet, 3000);
    r.tick(&TForm1::CheckBox4, false);

    run.form->state.CompressorChosen = 1;
    r.tick(&TForm1::CheckBox5, true);
    run.form->Edit3.setText("0");
    r.show(kChange, 1000);
    ASSERT_TRUE(run.form->Timer5.enabled());
    ASSERT_TRUE(run.recorderTook(9));
    r.show(kQuiet, 3000);
    run.tickMonitoring(false);

    const std::vector<IndexedEvent> events = r.events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].mode, "none");
    EXPECT_EQ(events[1].mode, "snapshots");
    EXPECT_EQ(events[2].mode, "clip");
    EXPECT_EQ(events[3].mode, "compressed");
    EXPECT_TRUE(events[0].files.empty());
    const std::set<std::string> snapshots = r.filesIn(".jpg");
    EXPECT_GE(snapshots.size(), 2u);
    EXPECT_EQ(pathsOf(events[1], "snapshot"), snapshots);
    std::set<std::string> recordings = pathsOf(events[2], "clip");
    recordings.merge(pathsOf(events[3], "recording"));
    EXPECT_EQ(pathsOf(events[2], "clip").size(), 1u);
    EXPECT_EQ(recordings, r.filesIn(".avi"));

    // How long each change was shown: measurements pause while a clip is
    // written, so no more is known than that the event lies within it. The
    // compressed recording's event lasts to its end, 2 s after its start.
    const std::vector<double> shown{1, 2, 1, 2};
    for (std::size_t i = 0; i < events.size(); ++i) {
        const IndexedEvent& e = events[i];
        EXPECT_EQ(e.scoreThreshold, run.form->state.ScoreThreshold) << i;
        EXPECT_EQ(e.productThreshold, run.form->state.ProductThreshold) << i;
        EXPECT_GT(e.peakScore, e.scoreThreshold) << i;
        // From the first measurement seen as change to the last.
        EXPECT_LE(e.end - e.start, shown[i]) << i;
        EXPECT_GE(e.end - e.start, 0) << i;
        if (i > 0) {
            EXPECT_GT(e.start, events[i - 1].end + 2) << i;
        }
        ASSERT_TRUE(e.hasThumbnail) << i;
    }
}

TEST(EventIndexInMonitor, EverySecondOfMonitoringKeepsItsHighestMeasuresAndTheThumbnailIsThePeak)
{
    IndexedRun r;
    Monitoring& run = *r.run;
    r.show(kQuiet, 2000);
    r.show(kChange, 1500);
    r.show(kQuiet, 2000);
    run.tickMonitoring(false);

    const std::vector<SecondMeasure> seconds = r.seconds();
    ASSERT_GE(seconds.size(), 5u);
    for (std::size_t i = 1; i < seconds.size(); ++i)
        EXPECT_EQ(seconds[i].second, seconds[i - 1].second + 1) << "no second of monitoring left out";
    const std::vector<IndexedEvent> events = r.events();
    ASSERT_EQ(events.size(), 1u);
    const IndexedEvent& event = events[0];
    int highest = 0;
    for (const SecondMeasure& s : seconds) {
        const bool inEvent = s.second >= std::floor(event.start) && s.second <= std::floor(event.end);
        EXPECT_EQ(s.score > s.scoreThreshold, inEvent) << s.second;
        EXPECT_EQ(s.scoreThreshold, run.form->state.ScoreThreshold);
        if (inEvent)
            highest = std::max(highest, s.score);
    }
    EXPECT_EQ(event.peakScore, highest);

    const std::vector<std::uint8_t> thumbnail = EventCatalog(r.database).thumbnail(event.id);
    const Decoded picture = decodeJpeg({thumbnail.begin(), thumbnail.end()});
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    for (unsigned char level : picture.rgb)
        EXPECT_NEAR(level, kChange, 3) << "the frame measured at the peak";
}

// A compressed recording stops the measuring. With monitoring mode on, a
// new reference is sampled about six seconds into it and the measuring goes
// on while it runs; its end starts the warm-up again, and another reference
// is sampled about six seconds later: two samplings, each logged once.
TEST(EventIndexInMonitor, ACompressedRecordingsEventLastsToItsEndWithTheHighestMeasuredMeanwhile)
{
    IndexedRun r;
    Monitoring& run = *r.run;
    TForm1& form = *run.form;
    form.state.CompressorChosen = 1;
    r.tick(&TForm1::CheckBox5, true);
    form.Edit3.setText("10");
    r.show(kQuiet, 1000);
    const auto sampled = [&] { return countOf(form.Memo1.text(), kSampled); };
    const std::size_t before = sampled();

    run.level = kChange;
    for (int step = 0; step < 100 && !form.Timer5.enabled(); ++step)
        run.clock.advance(10);
    ASSERT_TRUE(form.Timer5.enabled());
    r.show(kQuiet, 9000);  // gone again when the new reference is sampled
    EXPECT_EQ(sampled(), before + 1) << form.Memo1.text();
    // Back while it records: seen, and started once more, which holds the
    // measuring again; the recording still ends when first planned.
    r.show(kLargerChange, 1000);
    r.show(kQuiet, 2500);
    ASSERT_FALSE(form.Timer5.enabled()) << "ended twelve seconds after it started";
    EXPECT_EQ(sampled(), before + 1) << "not again until the warm-up after the end is over";
    r.show(kQuiet, 7000);
    EXPECT_EQ(sampled(), before + 2) << form.Memo1.text();
    run.tickMonitoring(false);

    const std::vector<IndexedEvent> events = r.events();
    ASSERT_EQ(events.size(), 1u) << "the change while it recorded is the same event";
    const IndexedEvent& event = events[0];
    EXPECT_EQ(pathsOf(event, "recording"), r.filesIn(".avi"));
    EXPECT_NEAR(event.end - event.start, 12, 0.05) << "to the end of its recording";
    const std::vector<SecondMeasure> seconds = r.seconds();
    const auto first = static_cast<std::int64_t>(std::floor(event.start));
    const auto last = static_cast<std::int64_t>(std::floor(event.end));
    int highest = 0;
    int atStart = 0;
    int measuredWhileRecording = 0;
    for (const SecondMeasure& s : seconds) {
        if (s.second < first || s.second > last)
            continue;
        highest = std::max(highest, s.score);
        atStart = s.second == first ? s.score : atStart;
        measuredWhileRecording += s.second > first + 6 ? 1 : 0;
    }
    EXPECT_GE(measuredWhileRecording, 3) << "the measures go on once the new reference is sampled";
    EXPECT_EQ(event.peakScore, highest);
    EXPECT_GT(event.peakScore, atStart) << "the larger change came while it recorded";
}

// The damaged index found at start is told in the monitor's log, once.
TEST(EventIndexInMonitor, ADamagedIndexIsToldInTheLogOnce)
{
    TempFolder home;
    const fs::path database = home.path() / "events.sqlite";
    std::ofstream(database) << "not an index";
    EventIndex index(database);
    Monitoring run(FrameSize{64, 48}, 0, nullptr, &index);
    const std::string line = "事件索引已損壞，移至 " + database.string() + ".damaged，重新建立";
    ASSERT_TRUE(run.waitFor([&] { return countOf(run.form->Memo1.text(), line) == 1; }, std::chrono::seconds(30)))
        << run.form->Memo1.text();
    run.clock.advance(5000);
    EXPECT_EQ(countOf(run.form->Memo1.text(), line), 1u);
}

// A sweep's removals reach the index: the event of a file that went goes
// with it.
TEST(EventIndexInMonitor, FilesRetentionRemovesTakeTheirEventsRows)
{
    IndexedRun r;
    Monitoring& run = *r.run;
    r.show(kQuiet, 1000);
    r.tick(&TForm1::CheckBox3, true);
    r.show(kChange, 2000);
    r.show(kQuiet, 3000);
    ASSERT_EQ(r.events().size(), 1u);
    ASSERT_FALSE(r.filesIn(".jpg").empty());

    run.form->keepRecordings({0, 1e-9});
    r.show(kChange, 2000);
    run.level = kQuiet;  // no more snapshots: the sweep after the last one leaves none
    ASSERT_TRUE(run.waitFor([&] { return r.filesIn(".jpg").empty(); }, std::chrono::seconds(30)));
    run.tickMonitoring(false);
    ASSERT_TRUE(run.waitFor([&] { return r.events().empty(); }, std::chrono::seconds(30)))
        << "both events' snapshots went, and so did their rows";
}

}  // namespace
}  // namespace varnok::test
