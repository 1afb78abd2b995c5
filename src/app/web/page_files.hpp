// Files handed between the page's script and a program of the page: a world to play or build,
// and a world built.
#pragma once

#include <vector>

#include "platform/web/page_world.hpp"

namespace wander::app::web {

// The lists of files a program finds in its Module.wander: the world it was given ("world"),
// and the world built from sources ("built"), each an array of {path, bytes, timeUs}.
enum class PageList { World = 0, Built = 1 };

// The files of the list, copied out of the script.
std::vector<platform::web::PageFile> ReadPageFiles(PageList list);

// Appends the file to the list (made when missing), with its time in whole microseconds.
void AddPageFile(PageList list, const platform::web::PageFile& file);

}  // namespace wander::app::web
