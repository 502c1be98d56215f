#pragma once
// Helpers shared by the fuzz targets of this folder: one scratch folder per
// process (removed at exit) and the input cut into pieces.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace qm::fuzz {

// A folder of this process for files a target must write; HOME points there
// too, so that nothing a target touches reaches the user's settings.
inline const std::string& ScratchDir() {
  // Never destroyed: the exit handler that removes the folder needs it.
  static const std::string* const dir = [] {
    namespace fs = std::filesystem;
    const fs::path p = fs::temp_directory_path() / ("qm-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    ::setenv("HOME", p.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", p.c_str(), 1);
    ::setenv("XDG_DATA_HOME", p.c_str(), 1);
    auto* kept = new std::string(p.string());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return kept;
  }();
  return *dir;
}

inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The input cut at every byte sep (the last piece may be empty).
inline std::vector<std::string> SplitInput(std::string_view in, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = in.find(sep, start);
    if (at == std::string_view::npos) {
      out.emplace_back(in.substr(start));
      return out;
    }
    out.emplace_back(in.substr(start, at - start));
    start = at + 1;
  }
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qm::fuzz
