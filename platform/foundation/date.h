#pragma once
// Text forms of dates. A date is seconds since 1970-01-01 UTC, as
// `ns::Clock::now()` gives it.
#include <string>

namespace ns {

// The host's default description, in UTC, whole seconds (rounded down):
// "YYYY-MM-DD HH:MM:SS +0000", e.g. 0 -> "1970-01-01 00:00:00 +0000".
std::string defaultDateDescription(double secondsSince1970);

// ISO 8601 in UTC with milliseconds (rounded to the nearest):
// "YYYY-MM-DDTHH:MM:SS.mmmZ", e.g. 0.5 -> "1970-01-01T00:00:00.500Z".
std::string isoDate(double secondsSince1970);

}  // namespace ns
