#pragma once
// The system console: where NSLog lines, a plug-in's script prints and the
// host's own notes go. The platform keeps them in the system log, away from
// any terminal; here they go to standard error unless a log file is set.
#include <string>

namespace ns {

// Writes one line (a line break is added).
void logToConsole(const std::string& line);
// Appends every later line to this file; "" goes back to standard error.
// Answers false, and keeps the console as it was, when the file cannot be
// opened.
bool setConsoleFile(const std::string& path);

}  // namespace ns
