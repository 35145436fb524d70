// Remembered settings: written as an INI file, read back into a new window.
#include "app/SettingsKeeper.h"
#include "support/FormFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::test {
namespace {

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
    s.messenger = "/usr/local/bin/notify guard";
    s.onEvent = "/home/小明/hook.sh";
    return s;
}

StoredSettings defaultsOf(const TForm1& form)
{
    return {rememberedOf(form), "", ""};
}

TEST(SettingsFile, EveryValueComesBackAsItWasWritten)
{
    TempFolder folder;
    const QString path = QString::fromStdString((folder.path() / "varnok.conf").string());
    FormFixture fx;
    ASSERT_TRUE(writeSettings(path, everythingChanged()));
    const SettingsRead read = readSettings(path, defaultsOf(*fx.form), *fx.form);
    EXPECT_EQ(read.problem, "");
    ASSERT_TRUE(read.settings);
    EXPECT_TRUE(*read.settings == everythingChanged());

    applyRemembered(*fx.form, read.settings->window);
    EXPECT_TRUE(rememberedOf(*fx.form) == everythingChanged().window);
    EXPECT_EQ(fx.form->Edit4.text(), "/srv/前門 camera");
    EXPECT_EQ(fx.form->Label11.caption(), "7 F/sec") << "as if the slider had been moved";
}

TEST(SettingsFile, NoFileIsTheFirstRun)
{
    TempFolder folder;
    FormFixture fx;
    const SettingsRead read =
        readSettings(QString::fromStdString((folder.path() / "none.conf").string()), defaultsOf(*fx.form), *fx.form);
    EXPECT_FALSE(read.settings);
    EXPECT_EQ(read.problem, "");
}

TEST(SettingsFile, ValuesNoWindowCouldHaveMakeTheFileUnusable)
{
    TempFolder folder;
    const fs::path path = folder.path() / "varnok.conf";
    FormFixture fx;
    for (const char* text : {"[window]\npreviewRate=fast\n", "[window]\ndetectRate=31\n", "[camera]\ncompressor=divx\n",
                             "[camera]\nquality=0\n", "[camera]\nwidth=-640\nheight=480\n", "[camera]\ndriverIndex=10\n"}) {
        std::ofstream(path) << text;
        const SettingsRead read = readSettings(QString::fromStdString(path.string()), defaultsOf(*fx.form), *fx.form);
        EXPECT_FALSE(read.settings) << text;
        EXPECT_EQ(read.problem, "數值不合") << text;
    }
}

// A window and its settings keeper, as the program has them.
struct KeptRun {
    FormFixture fx;
    ProgramStarter starter;
    SpawnMessenger messenger{starter};
    ProgramEventHook hook{starter, ""};
    std::unique_ptr<SettingsKeeper> keeper;

    KeptRun(const QString& path, CommandLine options = {})
    {
        fx.form->FormCreate();
        keeper = std::make_unique<SettingsKeeper>(path, options, *fx.form, messenger, hook);
    }
};

TEST(SettingsKeeper, WhatWasTypedIsThereInTheNextRun)
{
    TempFolder folder;
    const QString path = QString::fromStdString((folder.path() / "config/varnok/varnok.conf").string());
    {
        CommandLine options;
        options.onEvent = "/opt/hook";
        KeptRun first(path, options);
        first.fx.form->Edit1.setText("guard-pc");
        first.fx.form->TrackBar3.setPosition(10);
    }  // the program ends
    KeptRun second(path);
    EXPECT_EQ(second.fx.form->Edit1.text(), "guard-pc");
    EXPECT_EQ(second.fx.form->state.ScoreThreshold, 30);
    EXPECT_EQ(second.hook.program(), "/opt/hook") << "the command line's hook is remembered";
    EXPECT_EQ(second.messenger.program(), "net");
    EXPECT_EQ(second.fx.form->Memo1.text(), "");

    CommandLine fresh;
    fresh.fresh = true;
    {
        KeptRun third(path, fresh);
        EXPECT_EQ(third.fx.form->Edit1.text(), "localhost") << "--fresh starts from the defaults";
        third.fx.form->Edit1.setText("other-pc");
    }
    KeptRun fourth(path);
    EXPECT_EQ(fourth.fx.form->Edit1.text(), "guard-pc") << "and leaves the file alone";
}

TEST(SettingsKeeper, ADamagedFileIsOneLogLineAndTheDefaults)
{
    TempFolder folder;
    const fs::path file = folder.path() / "varnok.conf";
    std::ofstream(file) << "[window]\nhost=guard-pc\nsensitivity=99\n";
    KeptRun run(QString::fromStdString(file.string()));
    EXPECT_EQ(run.fx.form->Edit1.text(), "localhost");
    EXPECT_EQ(run.fx.form->Memo1.text(), "設定檔無法使用，改用預設值: " + file.string() + " (數值不合)\r\n\n");
}

}  // namespace
}  // namespace varnok::test
