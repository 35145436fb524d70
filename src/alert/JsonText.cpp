/*
 * Turns text of unknown encoding into JSON strings, and checks whether text is valid UTF-8. Both
 * public functions walk the text by the length that utf8Length() finds at its front. They part
 * where it returns 0: validUtf8() gives up, while jsonString() puts in a replacement character and
 * goes on.
 */
#include "alert/JsonText.h"

#include <cstdio>

namespace varnok {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of `text`; 0 if none.
std::size_t utf8Length(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so the text must not be empty; both callers loop only while
    // it isn't.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned int lowest = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. C3
    // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    unsigned int code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // A code below `lowest` was written longer than it needs, as E0 80 80 is for 0, and UTF-8
    // forbids that.
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

void appendEscaped(std::string& json, char c)
{
    switch (c) {
    case '"':
        json += "\\\"";
        return;
    case '\\':
        json += "\\\\";
        return;
    case '\n':
        json += "\\n";
        return;
    case '\t':
        json += "\\t";
        return;
    default:
        break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
        json += code;
        return;
    }
    json += c;
}

}  // namespace

bool validUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = utf8Length(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    while (!text.empty()) {
        const std::size_t length = utf8Length(text);
        if (length == 0)
            json += kReplacement;
        else if (length == 1)
            appendEscaped(json, text.front());
        else
            json += text.substr(0, length);
        // An invalid byte is skipped alone, so a cut-off E2 82 becomes two replacement characters.
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return json + "\"";
}

}  // namespace varnok
