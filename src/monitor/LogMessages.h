#pragma once

#include "alert/HomeBus.h"
#include "alert/ProgramNotes.h"
#include "events/IndexWriter.h"
#include "record/ErrnoText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// Every line the handlers append to the activity log, in one place.
namespace varnok::logtext {

inline constexpr std::string_view kSourceDialog = "選擇設備設定";
inline constexpr std::string_view kFormatDialog = "設備設定";
inline std::string resolutionChanged(std::string_view sizeCaption)
{
    return std::string("影像解析度改為").append(sizeCaption);
}
inline constexpr std::string_view kCaptureStopped = "關閉";
inline constexpr std::string_view kConnectFailed = "攝影機連接失敗...";
inline constexpr std::string_view kStarting = "啟動中...";
inline constexpr std::string_view kWarmingUp = "CCD熱機中...";
// How the connected camera delivers: "攝影機格式 MJPEG 1280x720 30 F/sec".
inline std::string cameraFormat(std::string_view format)
{
    return std::string("攝影機格式 ").append(format).append(" F/sec");
}
// The camera stopped delivering, and its frames came back.
inline constexpr std::string_view kCameraLost = "攝影機訊號中斷...";
// An unattended start whose camera did not answer keeps trying.
inline constexpr std::string_view kWaitingForCamera = "攝影機尚未就緒，稍後自動重試...";
inline constexpr std::string_view kCameraBack = "攝影機恢復...";
// A recording or snapshot refused, or ended early, to keep the disk's reserve.
inline constexpr std::string_view kDiskFull = "磁碟空間不足...";
// Refusals for the reserve are told at most once a minute: the first at once,
// then how many more the minute refused.
inline std::string recordingsRefused(int leftOut)
{
    if (leftOut == 0)
        return std::string(kDiskFull);
    return std::string(kDiskFull) + " (一分鐘內另有 " + std::to_string(leftOut) + " 次)";
}
// A recording left unfinished by a crash, finished at start-up.
inline std::string recordingRepaired(std::string_view name, std::uint32_t frames)
{
    return "修復影片 " + std::string(name) + " (" + std::to_string(frames) + " 格)";
}
// A recording a crash left without a single whole frame: nothing to keep.
inline std::string emptyRecordingRemoved(std::string_view name)
{
    return "刪除沒有完整畫格的影片 " + std::string(name);
}
// Old snapshots and recordings removed by one sweep, or to keep the reserve:
// how many, and the space they took, whatever the locale: in MiB with one
// decimal ("已刪除舊檔 3 個，釋放 1.5 MB"), or under one MiB in whole KiB,
// never 0 for something ("已刪除舊檔 1 個，釋放 12 KB").
inline std::string oldFilesRemoved(int files, std::uint64_t bytes)
{
    const std::string told = "已刪除舊檔 " + std::to_string(files) + " 個，釋放 ";
    if (bytes < (1u << 20))
        return told + std::to_string(bytes == 0 ? 0 : std::max<std::uint64_t>(1, (bytes + 512) >> 10)) + " KB";
    char mib[32];
    const auto end = std::to_chars(mib, mib + sizeof mib, static_cast<double>(bytes) / (1 << 20),
                                   std::chars_format::fixed, 1).ptr;
    return told + std::string(mib, end) + " MB";
}
// A snapshot series still timed after capture was stopped.
inline constexpr std::string_view kSnapshotsEndedWithCapture = "攝影機已關閉，抓圖結束...";
inline constexpr std::string_view kReferenceSampled = "熱機完成..樣本取樣完畢";
// The light changed, not the scene: no event, and the reference is sampled
// again once the light settled.
inline constexpr std::string_view kLightChanged = "光線變化，重新取樣參考畫面";
inline constexpr std::string_view kMonitoringOn = "監控模式...";
inline constexpr std::string_view kMonitoringOff = "取消監控模式...";
// Monitoring is on but the system would not promise to stay awake; said once
// a tick of monitoring.
inline std::string sleepNotBlocked(std::string_view reason)
{
    return "無法阻止系統休眠，監控中電腦仍可能進入休眠 (" + std::string(reason) + ")";
}
// Each snapshot, clip and compressed recording logs its EventStamp so.
inline std::string eventStarted(std::string_view eventStamp)
{
    return std::string(eventStamp).append(" ");
}
inline constexpr std::string_view kMessagesOn = "傳送訊息...";
inline constexpr std::string_view kMessagesOff = "取消傳送訊息...";
inline std::string snapshotModeOn(std::string_view intervalText)
{
    return std::string("抓圖模式...每").append(intervalText).append("毫秒(ms) 抓一張圖片");
}
inline constexpr std::string_view kSnapshotModeOff = "取消抓圖模式...";
inline std::string frameSequenceModeOn(long long seconds)
{
    return "即時圖片錄影模式...系統將連續錄影" + std::to_string(seconds) + "秒 (注意 為無壓縮格式)";
}
inline constexpr std::string_view kFrameSequenceModeOff = "取消即時圖片錄影模式...";
// A frame of another size than the clip's ended the clip early.
inline constexpr std::string_view kClipEndedBySizeChange = "影像大小改變，影片提前結束...";
inline std::string compressedModeOn(long long seconds)
{
    return "即時MPEG壓縮錄影模式...系統將連續錄影" + std::to_string(seconds) + "秒";
}
inline constexpr std::string_view kCompressedModeOff = "取消即時MPEG壓縮錄影模式...";

// A program the monitor starts could not be started: what and why, as
// "net: 檔案或資料夾不存在 (No such file or directory)".
inline std::string startFailure(const StartFailure& failure)
{
    return failure.program + ": " + errnoText(failure.error);
}
inline std::string messengerFailed(const StartFailure& failure)
{
    return "無法啟動訊息程式 " + startFailure(failure);
}
// The event index could not be kept; the monitor goes on without it.
inline std::string eventIndexTrouble(const IndexTrouble& trouble)
{
    switch (trouble.kind) {
    case IndexTrouble::Kind::MovedAside:
        return "事件索引已損壞，移至 " + trouble.detail + "，重新建立";
    case IndexTrouble::Kind::CannotOpen:
        return "無法開啟事件索引 (" + trouble.detail + ")";
    case IndexTrouble::Kind::CannotWrite:
        return "無法寫入事件索引 (" + trouble.detail + ")";
    }
    return {};
}
inline std::string eventHookFailed(const StartFailure& failure)
{
    return "無法啟動事件程式 " + startFailure(failure);
}
// What befell a started program out of the window's sight.
inline std::string programNote(const ProgramNote& note)
{
    switch (note.kind) {
    case ProgramNote::Kind::NotStarted:
        return eventHookFailed({note.program, note.number});
    case ProgramNote::Kind::TookTooLong:
        return "程式執行超過 " + std::to_string(note.number) + " 秒，已強制結束 " + note.program;
    case ProgramNote::Kind::EventsDropped:
        return "事件程式來不及處理，略過較早的事件 " + note.program;
    }
    return {};
}
// What befell the home-automation broker's connection; the first
// connection, each loss, the first failure of a run of them, and each return.
inline std::string busNote(const BusNote& note)
{
    switch (note.kind) {
    case BusNote::Kind::Connected:
        return "已連線到 MQTT 伺服器 " + note.broker;
    case BusNote::Kind::Lost:
        return "與 MQTT 伺服器 " + note.broker + " 的連線中斷 (" + note.detail + ")，稍後重試";
    case BusNote::Kind::Failed:
        return "無法連線到 MQTT 伺服器 " + note.broker + " (" + note.detail + ")，稍後重試";
    case BusNote::Kind::Refused:
        return "MQTT 伺服器 " + note.broker + " 拒絕登入 (" + note.detail + ")，稍後重試";
    case BusNote::Kind::Dropped:
        return "MQTT 伺服器 " + note.broker + " 連不上，較早的 " + note.detail + " 個事件未送出";
    }
    return {};
}
// A password file beside a broker address that names no user: the login is
// anonymous and the file is not read.
inline std::string mqttAnonymousLogin(std::string_view broker)
{
    return "MQTT 伺服器位址 " + std::string(broker) + " 中沒有使用者，以匿名登入，不使用密碼檔";
}
// A snapshot asked for over MQTT while no camera runs.
inline constexpr std::string_view kNoSnapshotWithoutCamera = "MQTT 要求快照，但攝影機未啟動";
// Monitoring asked for over MQTT while it cannot be ticked (no camera runs).
inline constexpr std::string_view kNoMonitoringWithoutCamera = "MQTT 要求監控模式，但攝影機未啟動";
// The activity log cannot be kept on disk; said once.
inline std::string logFileFailed(std::string_view folder)
{
    return "無法寫入紀錄檔 " + std::string(folder);
}

// The remembered settings could not be used: the run starts from the defaults.
inline std::string settingsUnusable(std::string_view path, std::string_view problem)
{
    return "設定檔無法使用，改用預設值: " + std::string(path) + " (" + std::string(problem) + ")";
}
// The settings file held no settings; it was moved to `movedTo`.
inline std::string settingsMovedAside(std::string_view movedTo)
{
    return "設定檔內容無法辨識，已移至 " + std::string(movedTo) + "，改用預設值";
}
// Changed settings cannot be written; said once until a save succeeds again.
inline std::string settingsNotSaved(std::string_view path)
{
    return "無法寫入設定檔 " + std::string(path);
}

// A re-read of the settings and the zones to ignore: what it changed, by
// the settings' names, or that it changed nothing.
inline std::string settingsReloaded(std::string_view changed)
{
    return "重新讀取設定：變更 " + std::string(changed);
}
inline constexpr std::string_view kSettingsReloadedUnchanged = "重新讀取設定：沒有變更";
// A setting the re-read found changed that only a new start can apply.
inline std::string appliedAtNextStart(std::string_view setting)
{
    return std::string(setting) + "（重新啟動後生效）";
}
// A re-read found a file it cannot use: the settings in force stay.
inline std::string settingsNotReloaded(std::string_view path, std::string_view problem)
{
    return "重新讀取設定失敗，沿用目前的設定: " + std::string(path) + " (" + std::string(problem) + ")";
}

// Why the program ends: its window closed, the notification area's menu, a signal.
inline std::string programEnding(std::string_view why)
{
    return "結束程式 (" + std::string(why) + ")";
}
// A recording's file that a stalled disk kept from being finished before the
// program ended.
inline constexpr std::string_view kRecordingLeftForRepair = "錄影檔未能在結束前寫完，留待下次啟動時修復...";

// Varnok was started again for the camera this one watches: this window is
// brought forward instead of a second monitor.
inline constexpr std::string_view kShownForAnotherStart = "再次啟動：已顯示此視窗...";
// The same, to the service, which has no window to bring forward.
inline constexpr std::string_view kWindowRefusedByService = "監控視窗啟動：此攝影機已由 varnokd 監看，視窗未開啟...";
// What the later start says before it ends, on its standard error and, for a
// window, in a box.
inline constexpr std::string_view kWatchedByService = "此攝影機已由 varnokd 服務監看，程式結束";
inline constexpr std::string_view kWatchedByWindow = "此攝影機已由 Varnok 監控視窗監看，程式結束";
inline constexpr std::string_view kWatchedByUnanswering = "此攝影機已由另一個沒有回應的 Varnok 監看，程式結束";

// The desktop offers no notification area: the program runs without its icon.
inline constexpr std::string_view kNoTrayIcon = "桌面沒有系統匣，程式不顯示圖示...";
// A notification area appeared later (a tray host started after the program).
inline constexpr std::string_view kTrayIconShown = "系統匣已出現，程式圖示已放入...";

}  // namespace varnok::logtext
