// Tests of host files written whole: replaced by rename, never through a link, and fresh names
// claimed without replacing a file, by each way a file system may offer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host_file_io.hpp"
#include "support/temp_folder.hpp"

namespace wander::platform {
namespace {

namespace fs = std::filesystem;

// The names of a folder that start with a dot: scratch files left behind.
std::vector<std::string> HiddenNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with('.')) {
      names.push_back(entry.path().filename().string());
    }
  }
  return names;
}

TEST(HostByteSource, ReadsAFileWholeInReadsOfAnySize) {
  // Given a file of 40,000 bytes that are not all alike, read in pieces smaller than, equal to
  // and larger than the block read ahead, mixed,
  std::string bytes(40000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7 % 251);
  }
  testing::TempFolder folder;
  folder.Write("file.bin", bytes);
  const std::size_t pieces[][3] = {
      {512, 512, 512}, {1, 511, 3}, {16384, 16384, 16384}, {600, 20000, 512}, {65536, 1, 65536}};
  for (const auto& sizes : pieces) {
    UniqueFd here(::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    OpenOutcome opened = OpenFileAt(here.Get(), "file.bin", true);
    ASSERT_NE(opened.source, nullptr);
    std::string read;
    std::vector<std::uint8_t> buffer(65536);
    for (std::size_t turn = 0;; ++turn) {
      ReadResult result = opened.source->Read(std::span(buffer).first(sizes[turn % 3]));
      ASSERT_EQ(result.status, ReadStatus::Ok);
      if (result.count == 0) {
        break;
      }
      ASSERT_LE(result.count, sizes[turn % 3]);
      read.append(reinterpret_cast<const char*>(buffer.data()), result.count);
    }
    // then every byte comes once, in order, and the end stays the end.
    EXPECT_EQ(read, bytes) << sizes[0] << ", " << sizes[1] << ", " << sizes[2];
    EXPECT_EQ(opened.source->Read(buffer).count, 0u);
  }
}

TEST(ReplaceFileAt, ReplacesALinkOrAHardLinkItselfAndNeverWhatItLeadsTo) {
  testing::TempFolder folder;
  folder.Write("outside/victim.txt", "untouched");
  folder.Write("outside/shared.txt", "untouched");
  fs::path out = folder.MakeFolder("out");
  fs::create_symlink(folder.Path() / "outside/victim.txt", out / "link.txt");
  fs::create_hard_link(folder.Path() / "outside/shared.txt", out / "hard.txt");
  UniqueFd at(::open(out.c_str(), O_RDONLY | O_DIRECTORY));
  for (const char* name : {"link.txt", "hard.txt"}) {
    Result<void> written = ReplaceFileAt(at.Get(), name, "new");
    ASSERT_TRUE(written) << name << ": " << written.error();
    EXPECT_FALSE(fs::is_symlink(out / name)) << name;
    EXPECT_EQ(folder.Read(std::string("out/") + name), "new");
  }
  EXPECT_EQ(folder.Read("outside/victim.txt"), "untouched");
  EXPECT_EQ(folder.Read("outside/shared.txt"), "untouched");
  EXPECT_TRUE(HiddenNames(out).empty());
}

TEST(ReplaceFile, GivesTheNewFileTheModeAskedForAndStopsWhenTheLastLookRefuses) {
  testing::TempFolder folder;
  fs::path file = folder.Write("settings.conf", "old");
  ReplaceOptions keep;
  keep.mode = 0600;
  ASSERT_TRUE(ReplaceFile(file, "new", keep));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A last look before the rename that finds the file changed stops the write: the old file
  // stays and no scratch file is left.
  ReplaceOptions refuse;
  refuse.beforeRename = [] { return Result<void>(Problem{"changed meanwhile"}); };
  Result<void> written = ReplaceFile(file, "newer", refuse);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "changed meanwhile");
  EXPECT_EQ(folder.Read("settings.conf"), "new");
  EXPECT_TRUE(HiddenNames(folder.Path()).empty());
}

TEST(ReplaceFileAt, TheScratchFilesOfAKilledWriterAreRemovedAndNoOtherFile) {
  // Given the scratch file of a writer that no longer runs, one of this process, and files of
  // the user that only look alike,
  testing::TempFolder folder;
  pid_t gone = fork();
  if (gone == 0) {
    _exit(0);
  }
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string stale = ".wander-0123456789abcdef-" + std::to_string(gone);
  const std::string mine = ".wander-0123456789abcdef-" + std::to_string(getpid());
  for (const std::string& name : {stale, mine, std::string(".wander-notes"),
                                  std::string(".wander-x-1y"), std::string("wander-1")}) {
    folder.Write(name, "x");
  }
  UniqueFd at(::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY));
  // when the folder is cleaned up,
  RemoveStaleScratchFiles(at.Get());
  // then only the dead writer's scratch file is gone.
  EXPECT_FALSE(fs::exists(folder.Path() / stale));
  for (const char* kept : {".wander-notes", ".wander-x-1y", "wander-1"}) {
    EXPECT_TRUE(fs::exists(folder.Path() / kept)) << kept;
  }
  EXPECT_TRUE(fs::exists(folder.Path() / mine));
}

TEST(ReplaceFile, FollowsTheLinkOfANameTheUserGaveAndKeepsHardLinksApart) {
  testing::TempFolder folder;
  folder.Write("real/state.json", "old");
  folder.Write("other/state.json", "old");
  fs::create_symlink(folder.Path() / "real/state.json", folder.Path() / "state.json");
  fs::create_hard_link(folder.Path() / "other/state.json", folder.Path() / "hard.json");
  for (const char* name : {"state.json", "hard.json"}) {
    Result<void> written = ReplaceFile(folder.Path() / name, "new");
    ASSERT_TRUE(written) << name << ": " << written.error();
  }
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "state.json"));
  EXPECT_EQ(folder.Read("real/state.json"), "new");
  EXPECT_EQ(folder.Read("hard.json"), "new");
  EXPECT_EQ(folder.Read("other/state.json"), "old");
  EXPECT_TRUE(HiddenNames(folder.Path() / "real").empty());
}

TEST(ReplaceFile, AWriteThatFailsLeavesTheOldFileAndNoScratch) {
  testing::TempFolder folder;
  folder.Write("out/state.json", "old");
  fs::create_directory(folder.Path() / "out/folder.json");
  struct Case {
    fs::path file;
    const char* what;
  };
  const Case cases[] = {
      {folder.Path() / "missing/state.json", "a missing folder"},
      {folder.Path() / "out/folder.json", "a folder under the name"},
      {folder.Path() / "out/state.json/x", "a file as the folder"},
      {"/dev/full", "a device that is full"},
  };
  for (const Case& c : cases) {
    Result<void> written = ReplaceFile(c.file, "new");
    ASSERT_FALSE(written) << c.what;
    EXPECT_FALSE(written.error().empty()) << c.what;
  }
  EXPECT_EQ(folder.Read("out/state.json"), "old");
  EXPECT_TRUE(HiddenNames(folder.Path() / "out").empty());
}

class FreshFile : public ::testing::TestWithParam<NameClaim> {};

TEST_P(FreshFile, TakesTheFirstFreeNameAndNeverReplacesAFile) {
  testing::TempFolder folder;
  folder.Write("shot-2.png", "someone else's");
  auto nameOf = [](int number) { return "shot-" + std::to_string(number) + ".png"; };
  Result<std::string> first = WriteFreshFile(folder.Path(), nameOf, 5, "first", GetParam());
  ASSERT_TRUE(first) << first.error();
  Result<std::string> second = WriteFreshFile(folder.Path(), nameOf, 5, "second", GetParam());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*first, "shot-1.png");
  EXPECT_EQ(*second, "shot-3.png");
  EXPECT_EQ(folder.Read("shot-1.png"), "first");
  EXPECT_EQ(folder.Read("shot-2.png"), "someone else's");
  EXPECT_EQ(folder.Read("shot-3.png"), "second");
  // Every name taken: nothing written, nothing replaced.
  Result<std::string> none = WriteFreshFile(folder.Path(), nameOf, 3, "third", GetParam());
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("no free name"), std::string::npos) << none.error();
  EXPECT_TRUE(HiddenNames(folder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(EachClaim, FreshFile,
                         ::testing::Values(NameClaim::NoReplaceRename, NameClaim::HardLink,
                                           NameClaim::ExclusiveCreate));

}  // namespace
}  // namespace wander::platform
