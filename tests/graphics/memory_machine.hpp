// A machine for the graphics tests: drive C held in memory and a display that always works.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.hpp"
#include "platform/drive_files.hpp"
#include "platform/platform.hpp"
#include "runtime/machine.hpp"

namespace wander::testing {

// Drive C as a map from "FOLDER\NAME.EXT" to the file's bytes. A file can instead be made to
// refuse its first read with a given status.
class MemoryDrive final : public platform::DriveFiles {
 public:
  void Put(std::string path, std::string bytes) { files_[std::move(path)] = std::move(bytes); }
  void PutRefusing(std::string path, platform::ReadStatus status) {
    refusing_[std::move(path)] = status;
  }

  platform::OpenOutcome OpenForReading(const platform::DosComponents& path) override {
    std::string key = Join(path);
    if (auto file = files_.find(key); file != files_.end()) {
      return {std::make_unique<platform::MemoryByteSource>(file->second)};
    }
    if (auto refusing = refusing_.find(key); refusing != refusing_.end()) {
      return {std::make_unique<RefusingSource>(refusing->second)};
    }
    platform::DosComponents folder(path.begin(), path.end() - (path.empty() ? 0 : 1));
    if (!folder.empty() && !HasFolder(Join(folder))) {
      return {nullptr, platform::OpenRefusal::PathNotFound};
    }
    return {nullptr, platform::OpenRefusal::FileNotFound};
  }
  std::optional<std::vector<platform::FolderEntry>> ListFolder(
      const platform::DosComponents&) override {
    return std::nullopt;
  }
  bool WriteFile(const platform::DosComponents& path, std::string_view bytes) override {
    files_[Join(path)] = std::string(bytes);
    return true;
  }

 private:
  class RefusingSource final : public platform::ByteSource {
   public:
    explicit RefusingSource(platform::ReadStatus status) : status_(status) {}
    platform::ReadResult Read(std::span<std::uint8_t>) override { return {0, status_}; }

   private:
    platform::ReadStatus status_;
  };

  static std::string Join(const platform::DosComponents& path) {
    std::string joined;
    for (const std::string& component : path) {
      joined += joined.empty() ? component : "\\" + component;
    }
    return joined;
  }
  bool HasFolder(const std::string& folder) const {
    for (const auto& entry : files_) {
      if (entry.first.starts_with(folder + "\\")) {
        return true;
      }
    }
    return false;
  }

  std::map<std::string, std::string> files_;
  std::map<std::string, platform::ReadStatus> refusing_;
};

// A platform whose only real parts are drive C and the display; the display can be made to
// refuse the graphics mode.
class MemoryPlatform final : public platform::Platform {
 public:
  std::optional<platform::Keystroke> TakeKeystroke() override { return std::nullopt; }
  bool WaitForKeystroke() override { return false; }
  void WaitForAnyKey() override {}
  bool StandardInputIsConsole() override { return false; }
  bool StandardOutputIsConsole() override { return false; }
  std::optional<std::uint8_t> ReadStandardInput() override { return std::nullopt; }
  void WriteStandardOutput(std::string_view bytes) override { output += bytes; }
  platform::TimeOfDay LocalTime() override { return {}; }
  bool EnterGraphicsMode(const platform::VideoMemory&) override { return offersGraphics; }
  void LeaveGraphicsMode() override {}
  bool DisplayShowsConsole() override { return false; }
  platform::DriveFiles& DriveC() override { return drive; }

  MemoryDrive drive;
  bool offersGraphics = true;
  std::string output;
};

// A platform and the machine bound to it, in that order, so the machine never outlives it.
struct MemoryMachine {
  MemoryPlatform platform;
  runtime::Machine machine{platform};
};

}  // namespace wander::testing
