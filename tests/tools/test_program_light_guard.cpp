// The monitor program over a camera whose room light goes on and off every
// ten seconds: with the light guard it takes no snapshot, and it says each
// time that it takes the reference again.
#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/ProgramHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnok::test {
namespace {

const std::string kLightChanged = "光線變化，重新取樣參考畫面";

// Twenty seconds, looped by the camera: ten in the room's light, ten with a
// lamp on, with the sensor's noise throughout.
fs::path lampFootage(const fs::path& folder)
{
    const fs::path file = folder / "lamp.avi";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i smptebars=size=320x240:rate=10:duration=20 -vf "
        "\"noise=alls=3:allf=t,eq=brightness='if(lt(t,10),0,0.12)':eval=frame\" -c:v mjpeg -q:v 3 '" +
        file.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return file;
}

TEST(ProgramLightGuard, ALampGoingOnAndOffTakesNoSnapshot)
{
    ProgramHome user;
    const fs::path saves = user.home.path() / "saves";
    fs::create_directory(saves);
    const fs::path footage = lampFootage(user.home.path());
    ASSERT_FALSE(footage.empty());
    const ToolRun unguarded = runProgram(VARNOK_DETECT, "--video " + footage.string(), user.home.path());
    ASSERT_NE(unguarded.out.find(" change\n"), std::string::npos) << "without the guard the lamp is a change";

    const auto program = user.start({"--camera", footage.string(), "--mode", "snapshot", "--minimized",
                                     "--save-folder", saves.string(), "--light-guard"});
    ASSERT_TRUE(eventually([&] { return countOf(user.log(), kLightChanged) >= 2; }, std::chrono::seconds(180)))
        << user.log();
    EXPECT_TRUE(fs::is_empty(saves)) << user.log();
}

}  // namespace
}  // namespace varnok::test
