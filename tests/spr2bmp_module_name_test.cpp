// The built tool, run as a user runs it: the module that its reports name.

#include <gtest/gtest.h>
#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

#if defined(__linux__)
TEST(Tool, NamesTheModuleByTheFileNameOfItsExecutable) {
  const struct {
    const char* name;  // of the copy of the tool that runs, and so of the module
    void (*change)(const fs::path& copy);  // done to the copy once it is open, before it runs
  } cases[] = {
      {"we\\ird", nullptr},  // a backslash is an ordinary character
      {"kept (deleted)", nullptr},
      {"gone", [](const fs::path& copy) { fs::remove(copy); }},
      {"twice (deleted)", [](const fs::path& copy) { fs::remove(copy); }},
      {"replaced", [](const fs::path& copy) {
         WriteFile(copy.string() + ".new", Bytes(10, 1));
         fs::rename(copy.string() + ".new", copy);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path copy = folder.Path() / c.name;
    fs::copy_file(SPR2BMP_PATH, copy);
    // The copy runs from a descriptor that the tool inherits, so it runs even
    // once its name is gone, and its arguments do not name it.
    const int executable = open(copy.c_str(), O_RDONLY);
    ASSERT_GE(executable, 0) << std::strerror(errno);
    if (c.change) c.change(copy);
    const ToolRun run =
        RunExecutable("/proc/self/fd/" + std::to_string(executable), {"hero.spr", "nope.pal", "high.pal"},
                      folder.Path());
    close(executable);
    ExpectReport(run, "EFOpenError", "Cannot open file nope.pal", c.name);
  }
}

// Started through a symbolic link of another name, the tool names the file
// that the link leads to; a hard link is a name of the file itself.
TEST(Tool, NamesTheModuleByTheFileThatALinkLeadsTo) {
  const struct {
    const char* what;
    void (*link)(const fs::path& target, const fs::path& link);
    const char* module;
  } cases[] = {
      {"a symbolic link", [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); },
       "tool"},
      {"a hard link", [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); },
       "alias"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    fs::copy_file(SPR2BMP_PATH, folder.Path() / "tool");
    c.link(folder.Path() / "tool", folder.Path() / "alias");
    const ToolRun run = RunExecutable(folder.Path() / "alias", {"hero.spr", "nope.pal", "high.pal"}, folder.Path());
    ExpectReport(run, "EFOpenError", "Cannot open file nope.pal", c.module);
  }
}
#endif

}  // namespace
