#pragma once
// Facts about the machine and process. The hardware serial number is an
// injectable value: real machines here have none to read.
#include <array>
#include <optional>
#include <string>

namespace ns {

class ProcessInfo {
 public:
  // The operating system's version (VERSION_ID of /etc/os-release), or
  // nullopt when it cannot be read; tests may set it. Once set (nullopt
  // included, to reach the "unknown" paths) the file is not read until
  // `resetOperatingSystemVersion`.
  static std::optional<std::string> operatingSystemVersion();
  static void setOperatingSystemVersion(std::optional<std::string> version);
  static void resetOperatingSystemVersion();
  // The leading numbers of the version as major, minor and patch ("10.13"
  // reads as 10.13.0; text after a number is ignored); nullopt when the
  // version is missing or does not start with a digit.
  static std::optional<std::array<long, 3>> operatingSystemVersionNumbers();
  // Whether the running system is `major.minor.patch` or later. A version
  // without numbers counts as a current system: the answer is true.
  static bool isOperatingSystemAtLeastVersion(long major, long minor, long patch);

  // The machine's serial number, read afresh on each call; absent by default.
  static std::optional<std::string> hardwareSerialNumber();
  static void setHardwareSerialNumber(std::optional<std::string> serial);

  static std::string temporaryDirectory();  // $TMPDIR or /tmp, with a trailing "/"
  static std::string homeDirectory();       // $HOME (the password entry when unset)
};

}  // namespace ns
