/*
 * Reads numbers strictly: blanks and one plus sign are stripped, from_chars parses the rest, and
 * text that is not wholly used up throws.
 */
#include "controls/NumberText.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace varnok {
namespace {

// The result points into the caller's string and must not outlive it.
std::string_view trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string_view(text).substr(first, last - first + 1);
}

// The number without the blanks around it and without a leading '+', which
// the form's conversion allows; a second sign after it makes no number.
std::string_view numberText(const std::string& text)
{
    std::string_view number = trimmed(text);
    if (number.empty() || number.front() != '+')
        return number;
    // from_chars takes a minus but no plus. Without the check below, "+-5" would lose its plus and
    // pass as -5.
    number.remove_prefix(1);
    if (!number.empty() && (number.front() == '+' || number.front() == '-'))
        return {};
    return number;
}

}  // namespace

std::int32_t wholeNumber(const std::string& text)
{
    const std::string_view digits = numberText(text);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // For "12a" from_chars reports success with 12 and stops at the 'a'; only the comparison of
    // end rejects it.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return value;
}

double decimalNumber(const std::string& text)
{
    const std::string_view number = numberText(text);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars also accepts "inf" and "nan", which only the isfinite test turns away.
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return value;
}

}  // namespace varnok
