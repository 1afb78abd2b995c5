// The site of a published world, and its single-file form.
#include "publish/publish.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "app/common/bounded_read.hpp"
#include "app/common/target_folder.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// The page's own world, which the published world takes the place of.
constexpr const char* SiteWorld = "world.zip";
// The page's own files are small; the program is a few hundred kilobytes.
constexpr std::size_t MaxPageFile = 64u << 20;

// A folder counts as the page only when all three names are regular files. The error code
// overloads make a missing or unreadable folder answer false instead of throwing.
bool IsPage(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "index.html", error) &&
         fs::is_regular_file(folder / "wander.wasm", error) &&
         fs::is_regular_file(folder / "wander.js", error);
}

// The bounded read has three outcomes: a problem, no such file, or the bytes. Callers here cannot
// go on without the file, so the first two both come back as a Problem.
platform::Result<std::string> ReadPageFile(const fs::path& file) {
  auto bytes = app::ReadBoundedFile(file, MaxPageFile, "the page's file");
  if (!bytes || !*bytes) {
    return platform::Problem{bytes ? "the page has no file " + file.string() : bytes.error()};
  }
  return std::move(**bytes);
}

// Three bytes become four digits of six bits each, and the last group is filled up with '=', so
// the text is always a multiple of four long. Four bytes, for instance, reserve (4 + 2) / 3 * 4 =
// 8 characters.
std::string Base64(std::string_view bytes) {
  constexpr const char* Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    // The casts matter where char is signed: a byte from 0x80 up would otherwise widen to a
    // negative number and set the bits of its neighbours.
    unsigned value = static_cast<unsigned char>(bytes[at]) << 16 |
                     static_cast<unsigned char>(bytes[at + 1]) << 8 |
                     static_cast<unsigned char>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) {
      text += Digits[(value >> shift) & 63];
    }
  }
  // One or two bytes may be left over. "M" (0x4D) gives the digits 19 and 16 and two fillers,
  // "TQ=="; "Ma" gives "TWE=".
  if (std::size_t left = bytes.size() - at; left > 0) {
    unsigned value = static_cast<unsigned char>(bytes[at]) << 16;
    if (left == 2) {
      value |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    }
    text += Digits[(value >> 18) & 63];
    text += Digits[(value >> 12) & 63];
    text += left == 2 ? Digits[(value >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// A script's text made safe inside <script>…</script>: no "</script" may end it early.
std::string InlineScript(std::string text) {
  // Only the "</" is replaced, by "<\/", which a JavaScript string literal reads as the same two
  // characters. The replaced place no longer matches, and the search goes on just behind it, so
  // the loop ends.
  for (std::size_t at = 0; (at = text.find("</script", at)) != std::string::npos; at += 2) {
    text.replace(at, 2, "<\\/");
  }
  return text;
}

// The value of attribute name in a tag's text, or "".
std::string Attribute(std::string_view tag, std::string_view name) {
  // Only values in double quotes are found. A missing attribute, an empty one and one without its
  // closing quote all give "", which callers treat as not there.
  std::string key = std::string(name) + "=\"";
  std::size_t at = tag.find(key);
  if (at == std::string_view::npos) {
    return {};
  }
  at += key.size();
  std::size_t end = tag.find('"', at);
  return end == std::string_view::npos ? std::string() : std::string(tag.substr(at, end - at));
}

// A file of the page named by a tag: a plain name beside index.html, never a path elsewhere.
bool IsPageName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find(':') == std::string::npos && name != "." && name != "..";
}

}  // namespace

platform::Result<fs::path> FindPage(const fs::path& page, const fs::path& programFile) {
  // A page that was named is final: when it is incomplete the search does not fall back to the
  // other places.
  if (!page.empty()) {
    if (!IsPage(page)) {
      return platform::Problem{page.string() +
                               " is no page of the game (index.html, wander.js and wander.wasm)"};
    }
    return page;
  }
  std::vector<fs::path> places;
  // From /usr/bin/wander-tools the two parent steps lead to /usr, hence /usr/share/wander/web. An
  // empty path means the program's place is unknown, and this candidate is left out.
  if (!programFile.empty()) {
    places.push_back(programFile.parent_path().parent_path() / "share/wander/web");
  }
#ifdef WANDER_WEB_SITE
  places.emplace_back(WANDER_WEB_SITE);
#endif
  for (const fs::path& place : places) {
    if (IsPage(place)) {
      return place;
    }
  }
  std::string looked;
  for (const fs::path& place : places) {
    looked += (looked.empty() ? "" : ", ") + place.string();
  }
  return platform::Problem{"no page of the game in " + looked +
                           "; build it with scripts/web.sh --no-serve, or name one with --page"};
}

platform::Result<void> WriteSite(const fs::path& page, std::string_view world,
                                 const fs::path& folder) {
  auto target = app::TargetFolder::Open(folder);
  if (!target) {
    return platform::Problem{target.error()};
  }
  std::error_code error;
  std::vector<std::string> names;
  // The names are gathered before the first file is written, so nothing written here can join the
  // walk. An error ends the loop and is reported below, before the target gets any file.
  for (fs::recursive_directory_iterator walk(page, error), end; !error && walk != end;
       walk.increment(error)) {
    if (walk->is_regular_file(error)) {
      std::string name = walk->path().lexically_relative(page).generic_string();
      // The name is relative to the page, so only a world.zip at its top is left out, while
      // .wander files are left out at every depth.
      if (name != SiteWorld && !name.ends_with(".wander")) {
        names.push_back(std::move(name));
      }
    }
  }
  if (error) {
    return platform::Problem{"cannot read the page's folder " + page.string() + ": " +
                             error.message()};
  }
  std::ranges::sort(names);
  for (const std::string& name : names) {
    auto bytes = ReadPageFile(page / name);
    if (!bytes) {
      return platform::Problem{bytes.error()};
    }
    if (auto written = target->Write(name, *bytes); !written) {
      return platform::Problem{written.error()};
    }
  }
  // The world goes last, after every page file has been written; an earlier failure returns
  // without it.
  return target->Write(SiteWorld, world);
}

platform::Result<std::string> SingleFilePage(const fs::path& page, std::string_view world) {
  auto html = ReadPageFile(page / "index.html");
  if (!html) {
    return platform::Problem{html.error()};
  }
  auto wasm = ReadPageFile(page / "wander.wasm");
  if (!wasm) {
    return platform::Problem{wasm.error()};
  }
  // What the page takes instead of fetching: the program and the world.
  std::string inlined = "<script>window.wanderInline = {wasm: \"" + Base64(*wasm) +
                        "\", world: \"" + Base64(world) + "\"};</script>\n";
  std::string out;
  std::string_view rest = *html;
  bool dataPlaced = false;
  // Each round copies the text up to the next '<', then takes one tag up to its '>'. Only script
  // tags with a src and link tags are treated specially; whatever else lies between the two signs
  // is copied unchanged, so this need not understand HTML in full. rest is a view into html, which
  // must stay unchanged meanwhile.
  while (!rest.empty()) {
    std::size_t open = rest.find('<');
    if (open == std::string_view::npos) {
      out += rest;
      break;
    }
    out += rest.substr(0, open);
    rest.remove_prefix(open);
    std::size_t close = rest.find('>');
    if (close == std::string_view::npos) {
      out += rest;
      break;
    }
    std::string_view tag = rest.substr(0, close + 1);
    rest.remove_prefix(close + 1);
    if (tag.starts_with("<script") && !Attribute(tag, "src").empty()) {
      std::string name = Attribute(tag, "src");
      // The replacement below brings its own closing tag, so the one that directly follows is
      // dropped here.
      if (rest.starts_with("</script>")) {
        rest.remove_prefix(std::string_view("</script>").size());
      }
      if (!IsPageName(name)) {
        return platform::Problem{"the page's script " + name + " is not beside it"};
      }
      auto script = ReadPageFile(page / name);
      if (!script) {
        return platform::Problem{script.error()};
      }
      // The data must stand before the first script with a src, since scripts run in page order
      // and would otherwise not find window.wanderInline. It needs no InlineScript: base64 has no
      // '<'.
      if (!dataPlaced) {
        out += inlined;
        dataPlaced = true;
      }
      out += "<script>" + InlineScript(*script) + "</script>";
    } else if (tag.starts_with("<link")) {
      std::string rel = Attribute(tag, "rel");
      std::string name = Attribute(tag, "href");
      if (rel == "stylesheet" && IsPageName(name)) {
        auto style = ReadPageFile(page / name);
        if (!style) {
          return platform::Problem{style.error()};
        }
        out += "<style>" + *style + "</style>";
      } else if (rel == "icon" && name.starts_with("data:")) {
        out += tag;
      }
      // Other links (the manifest, icons) name files that a single file has not beside it.
    } else {
      out += tag;
    }
  }
  // Without a script that has a src the data was never placed, and the result would be a page
  // without program or world.
  if (!dataPlaced) {
    return platform::Problem{"the page " + (page / "index.html").string() + " has no scripts"};
  }
  return out;
}

}  // namespace wander::tools
