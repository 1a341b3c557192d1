#include "platform/foundation/date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace ns {
namespace {

std::tm utc(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::string defaultDateDescription(double secondsSince1970) {
  std::tm tm = utc(static_cast<std::int64_t>(std::floor(secondsSince1970)));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string isoDate(double secondsSince1970) {
  // Round to whole milliseconds first so that 0.9996 s becomes the next second.
  auto ms = static_cast<std::int64_t>(std::llround(secondsSince1970 * 1000.0));
  std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  int millis = static_cast<int>(ms - seconds * 1000);
  std::tm tm = utc(seconds);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

}  // namespace ns
