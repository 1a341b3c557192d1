/*
 * Shell helpers for the media tests. run captures a command's standard output, probe parses
 * ffprobe's JSON into a Probe, decodeRGBA splits ffmpeg's raw RGBA stream into whole frames, and
 * fileBytes reads a file in full. Paths are placed inside single quotes in the command line, and
 * stderr is discarded, so a failing tool shows up only as empty or short output.
 */
#pragma once
// What ffprobe and ffmpeg make of a written GIF or movie: the checks that
// it decodes, with its frames, size and times.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace media_probe {

// Output is read in 4 KiB chunks until end of stream; if the pipe cannot be opened the result is
// empty, and the command's exit status is not looked at.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

struct Probe {
  bool decoded = false;
  std::string formatName, codec, pixFmt;
  int width = 0, height = 0, frameCount = 0;
  std::vector<double> times;      // presentation time of each frame, seconds
  std::vector<double> durations;  // of each frame, seconds
};

// ffprobe reports these times as strings; an absent or non-string field gives -1.
inline double number(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? std::stod(j[key].get<std::string>()) : -1;
}

inline Probe probe(const std::string& path) {
  Probe p;
  std::string json = run("ffprobe -v error -count_frames -show_entries "
                         "stream=codec_name,pix_fmt,width,height,nb_read_frames:frame=pts_time,pkt_duration_time:"
                         "format=format_name -of json '" + path + "' 2>/dev/null");
  auto j = nlohmann::json::parse(json, nullptr, false);
  // Unparseable or stream-less output returns the Probe with decoded false and every other field
  // at its default.
  if (j.is_discarded() || !j.contains("streams") || j["streams"].empty()) return p;
  const auto& s = j["streams"][0];
  p.codec = s.value("codec_name", "");
  p.pixFmt = s.value("pix_fmt", "");
  p.width = s.value("width", 0);
  p.height = s.value("height", 0);
  // nb_read_frames is filled in because of -count_frames, and it also arrives as a string.
  p.frameCount = s.contains("nb_read_frames") ? std::stoi(s["nb_read_frames"].get<std::string>()) : 0;
  p.formatName = j["format"].value("format_name", "");
  for (const auto& f : j["frames"]) {
    p.times.push_back(number(f, "pts_time"));
    p.durations.push_back(number(f, "pkt_duration_time"));
  }
  // A stream with no counted frames counts as not decoded.
  p.decoded = p.frameCount > 0;
  return p;
}

// Every frame as RGBA bytes, width × height × 4 each.
inline std::vector<std::vector<std::uint8_t>> decodeRGBA(const std::string& path, int width, int height) {
  std::string raw = run("ffmpeg -v error -i '" + path + "' -vsync passthrough -f rawvideo -pix_fmt rgba - 2>/dev/null");
  std::vector<std::vector<std::uint8_t>> frames;
  const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
  // Only whole frames are kept: trailing bytes short of a frame are dropped, and a zero size
  // yields no frames instead of looping forever.
  for (std::size_t at = 0; size && at + size <= raw.size(); at += size)
    frames.emplace_back(raw.begin() + long(at), raw.begin() + long(at + size));
  return frames;
}

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace media_probe
