// The bytes of one file of a world's .zip archive, unpacked and checked.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "platform/zip/zip_directory.hpp"

namespace wander::platform::zip {

// The unpacked bytes of an entry that ReadZipDirectory gave for this archive; the problem when
// its data is damaged: it does not inflate, unpacks to another size than the directory says, or
// its CRC-32 is not the recorded one. Never unpacks more than entry.size bytes.
Result<std::string> ReadZipEntry(std::string_view archive, const ZipEntry& entry);

}  // namespace wander::platform::zip
