#pragma once

#include <string>
#include <string_view>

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

}  // namespace varnok
