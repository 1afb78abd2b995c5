// PNG pictures in the web build's world builder: the page has no PNG library, so a picture of
// the sources must be drawn as text there, and no true-colour picture is written.
#include "pictures.hpp"
#include "platform/png/rgb_png.hpp"

namespace wander::tools {

platform::Result<RgbImage> ReadRgbPng(const std::filesystem::path& file) {
  return platform::Problem{"cannot read " + file.string() +
                           ": the page reads no PNG pictures; draw it as text (a .txt of the "
                           "same name) or build the world with wander-tools"};
}

}  // namespace wander::tools

namespace wander::platform {

// Only the previews of a build write true-colour pictures, and the page asks for none.
Result<std::string> EncodeRgbPng(int, int, const std::vector<std::uint8_t>&) {
  return Problem{"the page writes no true-colour PNG pictures"};
}

}  // namespace wander::platform
