/*
 * Builds the messenger commands, turning UTF-8 host and text into code page 950 bytes. Both
 * builders go through toCodePage950, which opens a converter for the call and feeds it one
 * character at a time.
 */
#include "alert/AlertCommand.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace varnok {
namespace {

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Owns the iconv handle, so copying is barred: two owners would close it twice. When the
// constructor throws, the destructor does not run, so the invalid handle is never closed.
class Cp950Converter {
public:
    Cp950Converter() : handle_(iconv_open("CP950", "UTF-8"))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("code page 950 is not available");
    }
    ~Cp950Converter() { iconv_close(handle_); }
    Cp950Converter(const Cp950Converter&) = delete;
    Cp950Converter& operator=(const Cp950Converter&) = delete;

    std::string convert(std::string_view utf8)
    {
        std::string out;
        std::size_t at = 0;
        while (at < utf8.size()) {
            // Limited to what is left, so a character cut off at the end is not read past: a lead
            // byte of 0xE8 with one byte after it gives 2, not 3.
            const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
            char input[4];
            utf8.copy(input, length, at);
            char output[8];
            char* in = input;
            char* outAt = output;
            std::size_t inLeft = length;
            std::size_t outLeft = sizeof output;
            // Returns the converter to its initial state, so a character that failed cannot affect
            // the next.
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
            if (iconv(handle_, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1))
                out.push_back('?');
            else
                out.append(output, static_cast<std::size_t>(outAt - output));
            at += length;
        }
        return out;
    }

private:
    iconv_t handle_;
};

// Joined on after conversion, as raw bytes.
const std::string kSeparator = "\x14\x14";

}  // namespace

std::string toCodePage950(std::string_view utf8)
{
    Cp950Converter converter;
    return converter.convert(utf8);
}

AlertCommand warningAlert(std::string_view host, std::string_view text)
{
    return {toCodePage950(host),
            toCodePage950("自訂警告訊息如下") + kSeparator + toCodePage950(text) + kSeparator +
                toCodePage950("此訊息由Varnok程式送出")};
}

AlertCommand recordingEndAlert(std::string_view host)
{
    return {toCodePage950(host), toCodePage950("此訊息由Varnok程式發出")};
}

}  // namespace varnok
