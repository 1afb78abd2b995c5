// Drive C as the game sees it: its current folder, and opening files by DOS names.
#pragma once

#include <memory>
#include <optional>

#include "platform/byte_source.hpp"
#include "platform/drive_files.hpp"
#include "runtime/dos_names.hpp"
#include "runtime/errors.hpp"

namespace wander::runtime {

class DosDrive {
 public:
  explicit DosDrive(platform::DriveFiles& files) : files_(files) {}

  // Resolves name and opens it for reading only. Fails with the name rules' failures, "Path not
  // found", "Permission denied", "Path/File access error" or "File not found"; each failure
  // names the given operation.
  std::unique_ptr<platform::ByteSource> OpenForReading(const Text& name, Operation operation);
  // ResolveDosName in the current folder, noting a name the rules refuse before failing with
  // their failure; a name that resolves clears the note.
  DosPath Resolve(const Text& name, Operation operation);
  // Opens an already resolved path for reading only, with the failures of OpenForReading after
  // the name rules. Drive C is the only drive: a path on any other fails with "Path not found".
  std::unique_ptr<platform::ByteSource> OpenPath(DosPath path, Operation operation);

  // The current folder of drive C; the root at first.
  const DosPath& CurrentFolder() const { return currentFolder_; }
  void SetCurrentFolder(DosPath folder) { currentFolder_ = std::move(folder); }

  platform::DriveFiles& Files() { return files_; }

  // The file the last open or read was about, or null: every open notes its path, every read on
  // a channel the path of the channel's file. For the failure report's pointer to the file. The
  // path is shared, so that noting it on every read copies no name.
  const DosPath* FileInQuestion() const { return fileInQuestion_.get(); }
  const std::shared_ptr<const DosPath>& NotedFile() const { return fileInQuestion_; }
  void NoteFile(std::shared_ptr<const DosPath> path) { fileInQuestion_ = std::move(path); }
  // The name the rules refused last, as it was given, unless a name resolved since. For the
  // failure report: a refused name is never opened, so it is not the file in question.
  const std::optional<Text>& RefusedName() const { return refusedName_; }

 private:
  platform::DriveFiles& files_;
  DosPath currentFolder_;
  std::shared_ptr<const DosPath> fileInQuestion_;
  std::optional<Text> refusedName_;
};

}  // namespace wander::runtime
