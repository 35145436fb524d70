#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace varnok {

// Texts of the window itself, as the operator sees them.

inline constexpr std::string_view kApplicationTitle = "Varnok....Tarvix5版";

inline std::string windowCaption()
{
    return std::string("(￣y▽￣)╭ Varnok      Tarvix5版") + std::string(111, ' ') +
           "Varnok 監控程式 - 由 Varnok 開發團隊製作";
}

inline constexpr std::string_view kNoticeCaption = "注意";
inline constexpr std::string_view kNoticeText = "此為對應Tarvix 5.0專用版本\n原始碼皆由Tarvix5.0B12.34重新編譯。";

inline constexpr std::string_view kNoImage = "No image";

// A frame size as the window shows it: "640x480".
inline std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// States shown in Label29 and the status bar.
inline constexpr std::string_view kRecordingState = "錄影中";
inline constexpr std::string_view kStandbyState = "待命";
inline constexpr std::string_view kCameraLostState = "攝影機訊號中斷";
inline constexpr std::string_view kWaitingForCameraState = "等待攝影機";
// The states the window shows only by its ticked boxes, in words.
inline constexpr std::string_view kMonitoringState = "監控中";
inline constexpr std::string_view kCapturingState = "攝影中";
inline constexpr std::string_view kStoppedState = "停止";

inline constexpr std::string_view kStartCaption = "啟動";
inline constexpr std::string_view kStopCaption = "停止";
inline constexpr std::string_view kConnectFailedBox = "攝影機連接失敗..";
// On the panel while a start waits for the camera to answer.
inline constexpr std::string_view kConnectingNotice = "攝影機連接中...";
inline constexpr std::string_view kFolderBrowserTitle = "選擇所要儲存的目錄，預設值為 ";
// The chosen folder cannot take recordings: the previous one stays.
inline std::string folderNotWritable(std::string_view folder)
{
    return "無法寫入此目錄，請選擇其他目錄: " + std::string(folder);
}

// A rate as shown beside its slider: "30 F/sec".
inline std::string rateText(int framesPerSecond)
{
    return std::to_string(framesPerSecond) + " F/sec";
}

// The two thresholds with three blanks between: "12   24".
inline std::string thresholdText(int scoreThreshold, int productThreshold)
{
    return std::to_string(scoreThreshold) + "   " + std::to_string(productThreshold);
}

// An event of the event hook as the notification area names it; the hook's
// own arguments stay English, as users' scripts test for them.
inline std::string_view eventWord(std::string_view event)
{
    constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"change", "變化"},
        {"snapshot", "抓圖"},
        {"clip-start", "錄影開始"},
        {"clip-end", "錄影結束"},
        {"recording-start", "壓縮錄影開始"},
        {"recording-end", "壓縮錄影結束"},
        {"camera-lost", "攝影機訊號中斷"},
        {"camera-back", "攝影機恢復"},
    };
    for (const auto& [english, chinese] : kWords)
        if (english == event)
            return chinese;
    return event;
}

}  // namespace varnok
