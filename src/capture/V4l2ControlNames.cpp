/*
 * Puts Chinese words before a driver's English names by searching two small tables from the top,
 * and hands back the driver's text unchanged when nothing matches. Controls are matched by their
 * numeric id and menu items by their exact text, so a driver that words a menu item differently
 * gets no translation.
 */
#include "capture/V4l2ControlNames.h"

#include <linux/videodev2.h>

#include <string_view>
#include <utility>

namespace varnok {
namespace {

constexpr std::pair<std::uint32_t, std::string_view> kControlWords[] = {
    {V4L2_CID_BRIGHTNESS, "亮度"},
    {V4L2_CID_CONTRAST, "對比"},
    {V4L2_CID_SATURATION, "飽和度"},
    {V4L2_CID_HUE, "色相"},
    {V4L2_CID_HUE_AUTO, "自動色相"},
    {V4L2_CID_GAMMA, "伽瑪"},
    {V4L2_CID_GAIN, "增益"},
    {V4L2_CID_AUTOGAIN, "自動增益"},
    {V4L2_CID_SHARPNESS, "銳利度"},
    {V4L2_CID_BACKLIGHT_COMPENSATION, "背光補償"},
    {V4L2_CID_AUTO_WHITE_BALANCE, "自動白平衡"},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "白平衡色溫"},
    {V4L2_CID_POWER_LINE_FREQUENCY, "電源頻率"},
    {V4L2_CID_EXPOSURE_AUTO, "曝光"},
    {V4L2_CID_EXPOSURE_ABSOLUTE, "曝光時間"},
    {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "自動曝光可降低畫格率"},
    {V4L2_CID_FOCUS_ABSOLUTE, "對焦"},
    {V4L2_CID_FOCUS_AUTO, "自動對焦"},
    {V4L2_CID_ZOOM_ABSOLUTE, "縮放"},
    {V4L2_CID_PAN_ABSOLUTE, "水平轉動"},
    {V4L2_CID_TILT_ABSOLUTE, "垂直轉動"},
    {V4L2_CID_HFLIP, "左右翻轉"},
    {V4L2_CID_VFLIP, "上下翻轉"},
};

// Items here may share a translation, as "Auto" and "Auto Mode" do; the English that withEnglish()
// appends keeps them apart on screen.
constexpr std::pair<std::string_view, std::string_view> kMenuWords[] = {
    {"Disabled", "關閉"},
    {"Auto", "自動"},
    {"Manual Mode", "手動"},
    {"Auto Mode", "自動"},
    {"Shutter Priority Mode", "快門優先"},
    {"Aperture Priority Mode", "自動 (光圈優先)"},
};

std::string withEnglish(std::string_view chinese, const std::string& english)
{
    return std::string(chinese) + " (" + english + ")";
}

}  // namespace

// Going by id makes the Chinese independent of the driver's wording: V4L2_CID_EXPOSURE_AUTO named
// "Auto Exposure" gives "曝光 (Auto Exposure)".
std::string shownControlName(std::uint32_t id, const std::string& driverName)
{
    for (const auto& [known, words] : kControlWords)
        if (known == id)
            return withEnglish(words, driverName);
    return driverName;
}

std::string shownMenuItem(const std::string& driverName)
{
    for (const auto& [english, words] : kMenuWords)
        if (english == driverName)
            return withEnglish(words, driverName);
    return driverName;
}

}  // namespace varnok
