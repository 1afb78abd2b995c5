// A folder made once in the user's data folder and shared by every start: made whole in a
// scratch folder, marked complete and renamed into place.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/result.hpp"

namespace wander::app {

// The user's data folder for the program: $XDG_DATA_HOME/wander, or ~/.local/share/wander; the
// problem when neither XDG_DATA_HOME nor HOME names a folder.
platform::Result<std::filesystem::path> UserDataFolder();

// Whether folder is a complete one made by PlaceFolderOnce.
bool IsPlacedFolder(const std::filesystem::path& folder);

// The folder parent/name, made by fill(scratch) unless it is there complete already. fill writes
// the content into a fresh, empty scratch folder of this start's own and throws
// std::filesystem::filesystem_error on a failure. Starts made at the same time agree on one
// whole folder; one cut off midway (not marked complete) is put aside and made again; scratch
// folders of starts killed long ago are removed. The problem names the folder and the reason.
platform::Result<std::filesystem::path> PlaceFolderOnce(
    const std::filesystem::path& parent, const std::string& name,
    const std::function<void(const std::filesystem::path& scratch)>& fill);

}  // namespace wander::app
