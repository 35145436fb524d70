// Snapshot series in virtual time, written as real JPEG files and read back
// with libjpeg.
#include "record/EventFile.h"
#include "record/JpegWriter.h"
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

namespace varnok::test {
namespace {

// The order of a directory iterator is unspecified; sorting makes names[0] the same file on every
// run.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A monitoring run with snapshot mode on, saving into a folder of its own;
// the reference is taken at level 100 and the scene is quiet until told.
struct SnapshotRun : Monitoring {
    TempFolder folder;
    SnapshotRun()
    {
        // The answer has to be in place before the click that asks for a folder.
        dialogs.folderAnswer = folder.path().string();
        form->runEvent([&] { form->BitBtn1.click(); });
        tickMonitoring(true);
        form->runEvent([&] { form->CheckBox3.setChecked(true); });
        whenLogged(kSampled, 7000);
        clock.advance(700);  // quiet measurements arm the response
    }
};

TEST(Snapshots, OneFileAPeriodWhileTheChangeLasts)
{
    SnapshotRun run;
    run.level = 40;
    // Time here is the fixture's virtual clock, so the differences below are exact and do not
    // depend on the machine's speed.
    const std::int64_t changed = run.clock.nowMs();
    const std::int64_t firstShot = run.whenLogged(") ", 2000);
    EXPECT_GT(firstShot - changed, 1000) << "the first snapshot comes one interval after the response";
    run.clock.advance(2500);
    // One snapshot at firstShot, then one at 1000 and one at 2000 ms after it; the next would be
    // due at 3000, beyond the 2500 advanced.
    EXPECT_EQ(filesIn(run.folder.path()).size(), 3u);
    EXPECT_EQ(run.form->state.RecordArmed, 0);
    EXPECT_TRUE(run.form->Memo1.text().ends_with(run.form->Label9.caption() + " \r\n\n"));

    // Back to the reference level. With a measurement every 333 ms, 700 ms is enough for two quiet
    // ones.
    run.level = 100;
    run.clock.advance(700);
    EXPECT_FALSE(run.form->Timer6.enabled()) << "the first quiet measurement stops the series";
    const auto taken = filesIn(run.folder.path()).size();
    // Five periods of 1000 ms: a series still running would add files to the number just taken.
    run.clock.advance(5000);
    EXPECT_EQ(filesIn(run.folder.path()).size(), taken);
    // The prefix stops before the seconds, which differ from one snapshot to the next.
    for (const std::string& name : filesIn(run.folder.path()))
        EXPECT_TRUE(name.starts_with("2008-03-05(09-07-") && name.ends_with(".jpg")) << name;
}

TEST(Snapshots, FurtherChangesBeforeTheFirstSnapshotKeepThePeriod)
{
    SnapshotRun run;
    run.level = 40;
    // Measurements every 333 ms, each a change: the response enters the
    // snapshot start three times before the first snapshot.
    std::int64_t started = -1;
    // Small steps, 2000 ms at most, find when the timer is first enabled; started stays -1 if that
    // never happens, and the assertion below stops the test.
    for (int step = 0; step < 200 && started < 0; ++step) {
        run.clock.advance(10);
        if (run.form->Timer6.enabled())
            started = run.clock.nowMs();
    }
    ASSERT_GE(started, 0);
    const std::int64_t shot = run.whenLogged(") ", 2000);
    // Exactly one period. If each further change restarted the timer, the measurements 333 ms
    // apart would keep pushing the first snapshot back.
    EXPECT_EQ(shot - started, 1000);
}

TEST(Snapshots, TwoInOneSecondGiveTwoFiles)
{
    SnapshotRun run;
    // A period of 400 ms is shorter than the one-second resolution of the stamp, so names must
    // collide.
    run.form->Edit7.setText("400");
    run.level = 40;
    run.clock.advance(3000);
    const auto names = filesIn(run.folder.path());
    ASSERT_GE(names.size(), 4u);
    // A stamp such as 2008-03-05(09-07-03) is 20 characters long. Cutting there also works when
    // names[0] is itself a numbered file, since "-" sorts before ".".
    const std::string base = names[0].substr(0, 20);  // the stamp
    EXPECT_NE(std::find(names.begin(), names.end(), base + "-1.jpg"), names.end());
}

TEST(Snapshots, NoFolderChosenMeansTheDefaultFolder)
{
    TempFolder home;
    // An empty folder falls back to the default one, which already ends in a slash; a chosen
    // folder, as in the next case, gets its slash added.
    EXPECT_EQ(eventFilePath("", home.path().string() + "/", "2008-03-05(09-07-03)", ".jpg"),
              home.path().string() + "/2008-03-05(09-07-03).jpg");
    EXPECT_EQ(eventFilePath("/srv/cam", "/home/x/", "S", ".avi"), "/srv/cam/S.avi");
    // Each temporary stream closes at the end of its statement, so both files exist before the
    // call. S and S-1 are taken, which leaves S-2.
    std::ofstream(home.path() / "S.jpg") << "taken";
    std::ofstream(home.path() / "S-1.jpg") << "taken";
    EXPECT_EQ(eventFilePath(home.path().string(), "/", "S", ".jpg"), (home.path() / "S-2.jpg").string());
}

TEST(Snapshots, AFolderThatCannotBeWrittenIsShownOnceAndLoggedEachTime)
{
    SnapshotRun run;
    const std::string missing = (run.folder.path() / "gone").string();
    // Set after the run has begun, so the folder is found missing only when a snapshot is written.
    run.form->state.SavePath = missing;
    run.level = 40;
    // Long enough for several periods of 1000 ms, so there are at least two failures to log but
    // still a single box for them.
    run.clock.advance(4000);
    EXPECT_TRUE(run.form->Timer6.enabled()) << "the series goes on and tries again";
    ASSERT_EQ(run.dialogs.boxes.size(), 2u) << "the notice and one box";
    EXPECT_NE(run.dialogs.boxes[1].text.find(missing), std::string::npos);
    EXPECT_GE(countOf(run.form->Memo1.text(), "無法寫入檔案 " + missing), 2u);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(JpegFile, FailedWriteLeavesNoFileAndNeverReplacesOne)
{
    TempFolder folder;
    const fs::path taken = folder.path() / "taken.jpg";
    std::ofstream(taken) << "earlier picture";
    // The path is already taken, so the write must throw and leave the earlier content as it was.
    EXPECT_THROW(writeNewFile(taken.string(), {1, 2, 3}), FileWriteError);
    std::ifstream in(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier picture");
}

// The defaults are values the test does not expect, such as progressive being true, so a field
// left unset fails a check.
struct Decoded {
    int width = 0, height = 0, components = 0;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    bool progressive = true;
    std::vector<int> lumaTable;
    std::vector<unsigned char> rgb;
};

// Reads the stored properties from the header first, then decodes all rows to RGB. The bytes must
// outlive the decompressor, because jpeg_mem_src reads from them in place.
Decoded decodeJpeg(const std::vector<unsigned char>& bytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    Decoded d;
    d.width = static_cast<int>(info.image_width);
    d.height = static_cast<int>(info.image_height);
    d.components = info.num_components;
    d.colourSpace = info.jpeg_color_space;
    d.progressive = info.progressive_mode;
    // libjpeg keeps quantval in natural order, not the zigzag order of the file, so the first
    // eight entries are the table's top row.
    for (int i = 0; i < 8; ++i)
        d.lumaTable.push_back(info.quant_tbl_ptrs[0]->quantval[i]);
    // Must stand between jpeg_read_header, which sets the default output space, and
    // jpeg_start_decompress, which acts on it. RGB gives the 3 bytes a pixel that the buffer is
    // sized for.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out anew for
        // each row.
        JSAMPROW row = d.rgb.data() + static_cast<std::size_t>(info.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return d;
}

TEST(JpegFile, BaselineYCbCrQuality90WithTheRightColours)
{
    // A red top half over a blue bottom half, blue-green-red in the bitmap.
    Frame24 frame(321, 40);
    // The width of 321 is no multiple of the 8 pixel block, so the right edge needs a partly
    // filled block.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 321; ++x) {
            std::uint8_t* p = frame.scanLine(y) + 3 * x;
            p[0] = y < 20 ? 0 : 255;
            p[1] = 0;
            p[2] = y < 20 ? 255 : 0;
        }
    // Quality 90 scales the standard table by 200 - 2 * 90 = 20 percent, rounded: 16 gives (16 *
    // 20 + 50) / 100 = 3, and 61 gives 12.
    const std::vector<unsigned char> bytes = encodeJpeg(frame, 90);
    const Decoded d = decodeJpeg(bytes);
    EXPECT_EQ(d.width, 321);
    EXPECT_EQ(d.height, 40);
    EXPECT_EQ(d.components, 3);
    EXPECT_EQ(d.colourSpace, JCS_YCbCr);
    EXPECT_FALSE(d.progressive);
    const unsigned char baselineHeader[] = {0xFF, 0xC0};  // SOF0
    // Within the compressed data a 0xFF byte is followed by 0x00 or a restart marker, so this pair
    // does not arise there by chance.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(baselineHeader), std::end(baselineHeader)), bytes.end());
    // The standard luminance table (16 11 10 16 24 40 51 61) scaled for quality 90.
    EXPECT_EQ(d.lumaTable, (std::vector<int>{3, 2, 2, 3, 5, 8, 10, 12}));
    // Rows 5 and 35 lie well away from the colour border at row 20, where compression blends red
    // and blue. The limits of 230 and 25 leave room for ordinary loss.
    const unsigned char* top = &d.rgb[(5 * 321 + 100) * 3];
    EXPECT_GT(top[0], 230);
    EXPECT_LT(top[1], 25);
    EXPECT_LT(top[2], 25);
    const unsigned char* bottom = &d.rgb[(35 * 321 + 100) * 3];
    EXPECT_LT(bottom[0], 25);
    EXPECT_GT(bottom[2], 230);
}

}  // namespace
}  // namespace varnok::test
