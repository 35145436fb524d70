// Remembered settings: written as an INI file, read back into a new window,
// what the program does when the file cannot be used, and the file read
// again while the program runs.
#include "host/RememberedOptions.h"
#include "host/SettingsKeeper.h"
#include "host/ZoneFile.h"
#include "support/Immutable.h"
#include "support/KeptRun.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace varnok::test {
namespace {

std::string contentsOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t timesIn(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

StoredSettings everythingChanged()
{
    StoredSettings s;
    RememberedSettings& w = s.window;
    w.saveFolder = "/srv/前門 camera";
    w.host = "前台 pc";
    w.message = "有人 \"進來\" = 100%; [x]";
    w.recordingSeconds = "25";
    w.snapshotMs = "700";
    w.previewRate = 12;
    w.detectRate = 7;
    w.sensitivity = 9;
    w.camera = {2, {640, 480}, {VideoCodec::H264, 30}};
    s.camera = "rtsp://guard:s3cret@cam/stream1?token=a,b";
    s.preferences = {{40, 0.3}, 1024, 5, "/usr/local/bin/notify guard", "/home/小明/hook.sh", true, true, 4,
                     {"mqtts://guard@[fd00::1]:8884", "前門", "/home/小明/mqtt password"}, 600};
    return s;
}

StoredSettings defaultsOf(const TForm1& form)
{
    return {rememberedOf(form), "", {}};
}

TEST(SettingsFile, EveryValueComesBackAsItWasWrittenInAFileOfTheUsersAlone)
{
    TempFolder folder;
    const fs::path path = folder.path() / "varnok/varnok.conf";
    FormFixture fx;
    ASSERT_TRUE(writeSettings(qPath(path), valuesOf(everythingChanged())));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the camera's address holds a password";
    const FoundSettings found = findSettings(qPath(path), false);
    EXPECT_EQ(found.notice, "");
    const SettingsRead read = settingsFrom(found.values, defaultsOf(*fx.form), *fx.form);
    EXPECT_EQ(read.problem, "");
    ASSERT_TRUE(read.settings);
    EXPECT_TRUE(*read.settings == everythingChanged());

    applyRemembered(*fx.form, read.settings->window);
    EXPECT_TRUE(rememberedOf(*fx.form) == everythingChanged().window);
    EXPECT_EQ(fx.form->Edit4.text(), "/srv/前門 camera");
    EXPECT_EQ(fx.form->Label11.caption(), "7 F/sec") << "as if the slider had been moved";
}

TEST(SettingsFile, NoFileIsTheFirstRunAndFreshReadsNothing)
{
    TempFolder folder;
    const fs::path path = folder.path() / "varnok.conf";
    EXPECT_TRUE(findSettings(qPath(path), false).values.empty());
    EXPECT_EQ(findSettings(qPath(path), false).notice, "");
    std::ofstream(path) << "[window]\nhost=guard-pc\n";
    EXPECT_EQ(findSettings(qPath(path), false).values.at("window/host"), "guard-pc");
    EXPECT_TRUE(findSettings(qPath(path), true).values.empty());
}

TEST(SettingsFile, ValuesNoWindowCouldHaveMakeTheFileUnusable)
{
    TempFolder folder;
    const fs::path path = folder.path() / "varnok.conf";
    FormFixture fx;
    for (const char* text : {"[window]\npreviewRate=fast\n", "[window]\ndetectRate=31\n", "[camera]\ncompressor=divx\n",
                             "[camera]\nquality=0\n", "[camera]\nwidth=-640\nheight=480\n", "[camera]\ndriverIndex=10\n",
                             "[retention]\nkeepDays=-1\n", "[retention]\nkeepDays=1.5\n", "[retention]\nkeepGiB=-2\n",
                             "[retention]\nkeepGiB=half\n", "[retention]\nkeepGiB=inf\n", "[disk]\nreserveMiB=-1\n",
                             "[recording]\npreRollSeconds=11\n", "[display]\nkeepScreenOn=yes\n",
                             "[detection]\nlightGuard=1\n", "[detection]\nminChanges=0\n",
                             "[detection]\nminChanges=31\n", "[detection]\nminChanges=two\n",
                             "[mqtt]\nurl=http://broker\n", "[mqtt]\nurl=mqtt://guard:s3cret@broker\n",
                             "[mqtt]\nname=front/door\n", "[alerts]\ncooldownSeconds=-1\n",
                             "[alerts]\ncooldownSeconds=86401\n"}) {
        std::ofstream(path) << text;
        const SettingsRead read = settingsFrom(findSettings(qPath(path), false).values, defaultsOf(*fx.form), *fx.form);
        EXPECT_FALSE(read.settings) << text;
        EXPECT_EQ(read.problem, "數值不合") << text;
    }
}

TEST(SettingsKeeper, WhatWasTypedOrGivenIsThereInTheNextRun)
{
    TempFolder folder;
    const fs::path path = folder.path() / "config/varnok/varnok.conf";
    {
        CommandLine options;
        options.given["programs/onEvent"] = "/opt/hook";
        options.firstCamera = "rtsp://guard:s3cret@cam/stream1";
        KeptRun first(path, options);
        EXPECT_EQ(first.camera, "rtsp://guard:s3cret@cam/stream1");
        first.fx.form->Edit1.setText("guard-pc");
        first.fx.form->TrackBar3.setPosition(10);
    }  // the program ends
    KeptRun second(path);
    EXPECT_EQ(second.fx.form->Edit1.text(), "guard-pc");
    EXPECT_EQ(second.fx.form->state.ScoreThreshold, 30);
    EXPECT_EQ(second.hook.program(), "/opt/hook") << "the command line's hook is remembered";
    EXPECT_EQ(second.camera, "rtsp://guard:s3cret@cam/stream1") << "and its camera, opened without --camera";
    EXPECT_EQ(second.messenger.program(), "net");
    EXPECT_EQ(second.fx.form->Memo1.text(), "");

    CommandLine fresh;
    fresh.fresh = true;
    fresh.firstCamera = "demo";
    {
        KeptRun third(path, fresh);
        EXPECT_EQ(third.fx.form->Edit1.text(), "localhost") << "--fresh starts from the defaults";
        third.fx.form->Edit1.setText("other-pc");
    }
    KeptRun fourth(path);
    EXPECT_EQ(fourth.fx.form->Edit1.text(), "guard-pc") << "and leaves the file alone";
    EXPECT_EQ(fourth.camera, "rtsp://guard:s3cret@cam/stream1");

    CommandLine keep;
    keep.given["retention/keepDays"] = "30";
    keep.given["retention/keepGiB"] = "0.5";
    EXPECT_EQ(KeptRun(path, keep).fx.form->keptRecordings(), (RetentionLimits{30, 0.5}));
    EXPECT_EQ(KeptRun(path).fx.form->keptRecordings(), (RetentionLimits{30, 0.5})) << "the limits are remembered";
    CommandLine noDays;
    noDays.given["retention/keepDays"] = "0";
    EXPECT_EQ(KeptRun(path, noDays).fx.form->keptRecordings(), (RetentionLimits{0, 0.5})) << "0 goes over a remembered limit";
    EXPECT_EQ(KeptRun(path).fx.form->keptRecordings(), (RetentionLimits{0, 0.5}));

    CommandLine wall;
    wall.given["recording/preRollSeconds"] = "5";
    wall.given["display/keepScreenOn"] = "true";
    wall.given["disk/reserveMiB"] = "64";
    KeptRun(path, wall);
    {
        KeptRun run(path);
        EXPECT_EQ(run.fx.form->preRollSeconds(), 5) << "pre-roll, screen and reserve are remembered";
        EXPECT_TRUE(run.fx.form->keepsScreenOn());
        EXPECT_EQ(run.fx.form->diskReserve(), 64ull << 20);
    }
    CommandLine sleepy;
    sleepy.given["display/keepScreenOn"] = "false";
    KeptRun(path, sleepy);
    EXPECT_FALSE(KeptRun(path).fx.form->keepsScreenOn()) << "--no-keep-screen-on goes over a remembered on";

    CommandLine wary;
    wary.given["detection/lightGuard"] = "true";
    wary.given["detection/minChanges"] = "3";
    {
        KeptRun run(path, wary);
        EXPECT_TRUE(run.fx.form->guardsLight()) << "given, they apply to the window";
        EXPECT_EQ(run.fx.form->requiredChanges(), 3);
    }
    {
        KeptRun run(path);
        EXPECT_TRUE(run.fx.form->guardsLight()) << "and are remembered";
        EXPECT_EQ(run.fx.form->requiredChanges(), 3);
    }
    CommandLine trusting;
    trusting.given["detection/lightGuard"] = "false";
    trusting.given["detection/minChanges"] = "1";
    KeptRun(path, trusting);
    EXPECT_FALSE(KeptRun(path).fx.form->guardsLight()) << "--no-light-guard goes over a remembered on";
    EXPECT_EQ(KeptRun(path).fx.form->requiredChanges(), 1);

    CommandLine home;
    home.given["mqtt/url"] = "mqtt://guard@broker.lan";
    home.given["mqtt/name"] = "front-door";
    home.given["mqtt/passwordFile"] = "/home/guard/.mqtt-password";
    home.given["alerts/cooldownSeconds"] = "300";
    KeptRun(path, home);
    {
        KeptRun run(path);
        EXPECT_EQ(run.keeper->preferences().mqtt,
                  (MqttChoice{"mqtt://guard@broker.lan", "front-door", "/home/guard/.mqtt-password"}))
            << "the MQTT options are remembered";
        EXPECT_EQ(run.fx.form->alertCooldown(), 300) << "and the cooldown, applied to the window";
    }
    CommandLine noMqtt;
    noMqtt.given["mqtt/url"] = "";
    KeptRun(path, noMqtt);
    EXPECT_EQ(KeptRun(path).keeper->preferences().mqtt.url, "") << "--no-mqtt goes over a remembered broker";

    CommandLine other;
    other.firstCamera = "/dev/video2";
    EXPECT_EQ(KeptRun(path, other).camera, "/dev/video2") << "--camera goes over the remembered one";
    EXPECT_EQ(KeptRun(path).camera, "/dev/video2") << "and is remembered in its place";

    CommandLine demo;
    demo.firstCamera = "demo";
    EXPECT_EQ(KeptRun(path, demo).camera, "demo");
    EXPECT_EQ(KeptRun(path).camera, "/dev/video2") << "the demo, a stand-in for a missing camera, is not remembered";
}

TEST(SettingsKeeper, APreferenceChosenAppliesAtOnceAndIsOnDiskBeforeTheProgramEnds)
{
    TempFolder folder;
    const fs::path path = folder.path() / "varnok.conf";
    KeptRun run(path);
    const Preferences chosen{{7, 1.5}, 512, 3, "/opt/notify", "/opt/hook", true, true, 5, {"mqtt://broker.lan", "gate", ""},
                             120};
    run.keeper->choose(chosen);
    ASSERT_TRUE(run.keeper->waitUntilWritten(std::chrono::seconds(60)));
    EXPECT_EQ(run.keeper->preferences(), chosen);
    EXPECT_EQ(run.fx.form->keptRecordings(), (RetentionLimits{7, 1.5}));
    EXPECT_EQ(run.fx.form->diskReserve(), 512ull << 20);
    EXPECT_EQ(run.messenger.program(), "/opt/notify");
    EXPECT_EQ(run.hook.program(), "/opt/hook");
    EXPECT_TRUE(run.fx.form->guardsLight());
    EXPECT_EQ(run.fx.form->requiredChanges(), 5);
    EXPECT_EQ(run.fx.form->alertCooldown(), 120);
    const SettingsValues onDisk = findSettings(qPath(path), false).values;
    EXPECT_EQ(onDisk.at("recording/preRollSeconds"), "3");
    EXPECT_EQ(onDisk.at("display/keepScreenOn"), "true");
    EXPECT_EQ(onDisk.at("disk/reserveMiB"), "512");
    EXPECT_EQ(onDisk.at("retention/keepGiB"), "1.5");
    EXPECT_EQ(onDisk.at("detection/lightGuard"), "true");
    EXPECT_EQ(onDisk.at("detection/minChanges"), "5");
    EXPECT_EQ(onDisk.at("mqtt/url"), "mqtt://broker.lan");
    EXPECT_EQ(onDisk.at("alerts/cooldownSeconds"), "120");

    run.keeper->choose({});
    ASSERT_TRUE(run.keeper->waitUntilWritten(std::chrono::seconds(60)));
    EXPECT_EQ(run.messenger.program(), "net") << "an empty messenger is net again";
    EXPECT_EQ(findSettings(qPath(path), false).values.at("display/keepScreenOn"), "false");
}

TEST(SettingsKeeper, ADamagedValueIsOneLogLineAndTheDefaults)
{
    TempFolder folder;
    const fs::path file = folder.path() / "varnok.conf";
    std::ofstream(file) << "[window]\nhost=guard-pc\nsensitivity=99\n";
    KeptRun run(file);
    EXPECT_EQ(run.fx.form->Edit1.text(), "localhost");
    EXPECT_EQ(run.fx.form->Memo1.text(), "設定檔無法使用，改用預設值: " + file.string() + " (數值不合)\r\n\n");
}

TEST(SettingsKeeper, AFileOfNoSettingsIsMovedAsideAndNotCarriedIntoTheNext)
{
    TempFolder folder;
    const fs::path file = folder.path() / "varnok.conf";
    const fs::path aside = folder.path() / "varnok.conf.bad";
    std::string binary(8192, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 131 % 256);
    for (const std::string& junk : {binary, std::string("[window]\nhost=guard \xff\xfe pc\n"),
                                    std::string("Dear diary,\ntoday nothing happened.\n"), std::string()}) {
        std::ofstream(aside) << "an older one";
        std::ofstream(file, std::ios::binary) << junk;
        {
            KeptRun run(file);
            EXPECT_EQ(run.fx.form->Memo1.text(), "設定檔內容無法辨識，已移至 " + aside.string() + "，改用預設值\r\n\n");
            EXPECT_EQ(run.fx.form->Edit1.text(), "localhost");
            EXPECT_EQ(contentsOf(aside), junk) << "kept as it was, in place of the older one";
            EXPECT_FALSE(fs::exists(file));
            run.fx.form->Edit1.setText("guard-pc");
        }
        const std::string written = contentsOf(file);
        EXPECT_LT(written.size(), 512u) << written;
        EXPECT_EQ(written.find("Dear diary"), std::string::npos) << written;
        EXPECT_NE(written.find("\nhost=guard-pc\n"), std::string::npos) << written;
        fs::remove(file);
    }
}

TEST(SettingsKeeper, WhatTheFileHeldBesideTheSettingsIsNotCarriedOn)
{
    TempFolder folder;
    const fs::path file = folder.path() / "varnok.conf";
    std::ofstream(file) << "[window]\nhost=guard-pc\n[notes]\n" << std::string(4000, 'n') << "=1\n";
    {
        KeptRun run(file);
        EXPECT_EQ(run.fx.form->Edit1.text(), "guard-pc");
        run.fx.form->Edit1.setText("gate-pc");
    }
    const std::string written = contentsOf(file);
    EXPECT_EQ(written.find("[notes]"), std::string::npos) << written;
    EXPECT_NE(written.find("\nhost=gate-pc\n"), std::string::npos) << written;
}

TEST(SettingsKeeper, AFileThatCannotBeReadIsOneLogLine)
{
    TempFolder folder;
    const fs::path file = folder.path() / "varnok.conf";
    fs::create_directory(file);  // what even root cannot read as a file
    KeptRun run(file);
    EXPECT_EQ(run.fx.form->Memo1.text(), "設定檔無法使用，改用預設值: " + file.string() + " (無法讀取)\r\n\n");
    EXPECT_TRUE(fs::is_directory(file)) << "not moved: it may be the user's";
}

// Places the settings cannot be written to, even by root, and how each is
// made writable again.
struct Unwritable {
    const char* what;
    fs::path file;  // relative to the test's folder
    std::function<bool(const fs::path& file)> lock;
    std::function<void(const fs::path& file)> unlock;
};

TEST(SettingsKeeper, ASaveThatFailsIsLoggedOnceUntilOneSucceedsAgain)
{
    std::unique_ptr<Immutable> immutable;
    const auto setImmutable = [&](const fs::path& place) {
        immutable = std::make_unique<Immutable>(place);
        return immutable->held();
    };
    const auto release = [&](const fs::path&) { immutable.reset(); };
    const std::vector<Unwritable> cases{
        {"a read-only file", "varnok.conf", [&](const fs::path& file) { return setImmutable(file); }, release},
        {"a read-only folder", "varnok/varnok.conf",
         [&](const fs::path& file) { return setImmutable(file.parent_path()); }, release},
        {"a file where the folder should be", "varnok/varnok.conf",
         [](const fs::path& file) {
             fs::remove_all(file.parent_path());
             std::ofstream(file.parent_path()) << "x";
             return true;
         },
         [](const fs::path& file) {
             fs::remove(file.parent_path());
             fs::create_directory(file.parent_path());
         }},
    };
    std::string skipped;
    for (const Unwritable& c : cases) {
        TempFolder folder;
        const fs::path file = folder.path() / c.file;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[window]\nhost=guard-pc\n";
        KeptRun run(file);
        if (!c.lock(file)) {
            skipped += std::string(" ") + c.what + ";";
            continue;
        }
        const std::string failed = "無法寫入設定檔 " + file.string();
        const auto save = [&run] {
            run.keeper->saveIfChanged();
            return run.keeper->waitUntilWritten(std::chrono::seconds(60));
        };
        for (const char* host : {"a", "b", "c"}) {
            run.fx.form->Edit1.setText(host);
            ASSERT_TRUE(save());
        }
        EXPECT_EQ(timesIn(run.fx.form->Memo1.text(), failed), 1u) << c.what << "\n" << run.fx.form->Memo1.text();

        c.unlock(file);
        ASSERT_TRUE(save());
        EXPECT_EQ(findSettings(qPath(file), false).values.at("window/host"), "c") << c.what;
        EXPECT_TRUE(c.lock(file));
        run.fx.form->Edit1.setText("d");
        ASSERT_TRUE(save());
        ASSERT_TRUE(save());
        EXPECT_EQ(timesIn(run.fx.form->Memo1.text(), failed), 2u) << c.what << ": said again after a good save";
        c.unlock(file);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "the immutable attribute cannot be set here, not checked:" << skipped;
}

// A settings file as an administrator edits it for a program that only
// reads it, and that program's window and keeper.
struct Reloading {
    TempFolder folder;
    fs::path file = folder.path() / "varnok.conf";
    std::unique_ptr<KeptRun> run;

    explicit Reloading(const std::string& text, CommandLine options = {})
    {
        std::ofstream(file) << text;
        run = std::make_unique<KeptRun>(file, std::move(options), SettingsUse::ReadOnly);
    }
    TForm1& form() { return *run->fx.form; }
    std::string reloadedWith(const std::string& text)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const std::size_t before = form().Memo1.text().size();
        run->keeper->reload();
        return form().Memo1.text().substr(before);
    }
};

TEST(SettingsReload, AChangedThresholdAndLightGuardApplyAndOneLineNamesThem)
{
    Reloading r("[window]\nsensitivity=5\n[detection]\nminChanges=2\n");
    const int threshold = r.form().state.ScoreThreshold;
    ASSERT_NE(threshold, 30);
    ASSERT_FALSE(r.form().guardsLight());
    GreyPicture zones(8, 6);
    zones.pixels()[0] = 255;
    ASSERT_TRUE(writeZones(qPath(r.folder.path() / "ignore-zones.png"), zones));

    const std::string said = r.reloadedWith("[window]\nsensitivity=10\n[detection]\nminChanges=2\nlightGuard=true\n"
                                            "[camera]\ndriverIndex=1\n");
    EXPECT_EQ(r.form().state.ScoreThreshold, 30);
    EXPECT_TRUE(r.form().guardsLight());
    EXPECT_EQ(r.form().requiredChanges(), 2);
    EXPECT_TRUE(r.form().ignoredZones() == zones);
    EXPECT_EQ(r.form().cameraChoice.driverIndex, CameraChoice{}.driverIndex) << "the cameras were set up at start";
    EXPECT_EQ(said, "重新讀取設定：變更 門檻, 攝影機（重新啟動後生效）, 光線變化, 忽略區域\r\n\n");

    EXPECT_EQ(r.reloadedWith("[window]\nsensitivity=10\n[detection]\nminChanges=2\nlightGuard=true\n[camera]\n"
                             "driverIndex=1\n"),
              "重新讀取設定：沒有變更\r\n\n");
    EXPECT_EQ(r.reloadedWith("[window]\nhost=localhost\n"),
              "重新讀取設定：變更 門檻, 攝影機（重新啟動後生效）, 光線變化, 連續變化次數\r\n\n")
        << "a setting taken out of the file is its default again, as at a start";
    EXPECT_NE(r.form().state.ScoreThreshold, 30);
    EXPECT_EQ(r.form().requiredChanges(), 1);
}

TEST(SettingsReload, AFileItCannotUseKeepsTheSettingsInForceWithOneLine)
{
    const std::string good = "[window]\nsensitivity=10\n[detection]\nlightGuard=true\n";
    std::string binary(4096, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 131 % 256);
    struct Case {
        std::string text;
        const char* why;
    };
    for (const Case& c : {Case{"[window]\nsensitivity=10\nhost=gate\n[detection]\nminChanges=0\n", "數值不合"},
                          Case{binary, "格式損壞"}, Case{"[window]\nsensitivity=1\n[mqtt]\nurl=http://broker\n", "數值不合"}}) {
        Reloading r(good);
        const std::string said = r.reloadedWith(c.text);
        EXPECT_EQ(said, "重新讀取設定失敗，沿用目前的設定: " + r.file.string() + " (" + c.why + ")\r\n\n");
        EXPECT_EQ(r.form().state.ScoreThreshold, 30) << c.why;
        EXPECT_TRUE(r.form().guardsLight());
        EXPECT_EQ(r.form().Edit1.text(), "localhost") << "nothing of a damaged file is taken";
        EXPECT_EQ(contentsOf(r.file), c.text) << "left as it is, for its owner to mend";
        EXPECT_FALSE(fs::exists(r.file.string() + ".bad"));
    }
    Reloading r(good);
    std::ofstream(r.folder.path() / "ignore-zones.png") << "not a picture";
    EXPECT_EQ(r.reloadedWith("[window]\nsensitivity=1\n"),
              "重新讀取設定失敗，沿用目前的設定: " + (r.folder.path() / "ignore-zones.png").string() + " (無法讀取)\r\n\n");
    EXPECT_EQ(r.form().state.ScoreThreshold, 30) << "neither file is taken while one cannot be";
}

TEST(SettingsReload, AChangedBrokerIsFollowedAsAPreferenceChosenIs)
{
    Reloading r("[window]\nsensitivity=5\n");
    std::vector<MqttChoice> followed;
    r.run->keeper->followMqtt = [&followed](const MqttChoice& chosen) { followed.push_back(chosen); };
    const std::string file = "[window]\nsensitivity=5\n[mqtt]\nurl=mqtt://guard@broker.lan\nname=gate\n";
    EXPECT_EQ(r.reloadedWith(file), "重新讀取設定：變更 MQTT 伺服器, MQTT 名稱\r\n\n");
    const MqttChoice chosen{"mqtt://guard@broker.lan", "gate", ""};
    EXPECT_EQ(followed, std::vector<MqttChoice>{chosen});
    EXPECT_EQ(r.run->keeper->preferences().mqtt, chosen);
    r.reloadedWith(file);
    EXPECT_EQ(followed.size(), 1u) << "an unchanged broker is not reconnected";
}

TEST(SettingsReload, AnOptionOnTheCommandLineGoesOverTheFileAgain)
{
    CommandLine options;
    options.given["detection/minChanges"] = "3";
    options.firstCamera = "/dev/video2";
    Reloading r("[window]\nsensitivity=5\n[detection]\nminChanges=5\n", options);
    EXPECT_EQ(r.form().requiredChanges(), 3);
    EXPECT_EQ(r.reloadedWith("[window]\nsensitivity=10\n[detection]\nminChanges=7\n[camera]\nsource=/dev/video0\n"),
              "重新讀取設定：變更 門檻\r\n\n")
        << "--camera goes over the file's camera as well";
    EXPECT_EQ(r.form().requiredChanges(), 3);
    EXPECT_EQ(r.form().state.ScoreThreshold, 30);
}

TEST(SettingsReload, AKeeperThatOnlyReadsNeverWritesTheFile)
{
    for (const std::string& text : {std::string("[window]\nhost=guard-pc\n[notes]\nkept=1\n"), std::string("junk"),
                                    std::string()}) {
        Reloading r(text);
        if (text.empty())
            fs::remove(r.file);
        r.form().Edit1.setText("gate-pc");
        r.run->keeper->choose({{7, 1.5}, 512, 3, "/opt/notify", "/opt/hook", true, true, 5, {}, 120});
        r.run->keeper->saveIfChanged();
        ASSERT_TRUE(r.run->keeper->waitUntilWritten(std::chrono::seconds(60)));
        r.run->keeper->reload();
        r.run->keeper->finish();
        r.run.reset();
        EXPECT_EQ(fs::exists(r.file), !text.empty());
        EXPECT_EQ(contentsOf(r.file), text);
        EXPECT_FALSE(fs::exists(r.file.string() + ".bad")) << "a damaged file is not moved aside either";
    }
}

}  // namespace
}  // namespace varnok::test
