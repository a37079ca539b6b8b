// Loading project files of any content.
//
// Input: the bytes of a project file. A project either parses completely or
// is refused; besides the sanitizers, a run fails when
// - loading raises anything but a refusal that says what is wrong;
// - a refused file leaves items or a file name behind;
// - a loaded project does not hold exactly the items its file names, or an
//   item has no options;
// - a loaded project, saved and loaded again, is refused, or does not save
//   the same bytes a second time.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Require.h"
#include "batch/BatchConvOpt.h"
#include "options/Settings.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"

namespace pellucid::batch {
namespace {

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = platform::TempFolder() + "pellucid-fuzz-project-XXXXXX";
    Require(::mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
    return pattern;
  }();
  return folder;
}

std::string ReadAll(const std::string& path) {
  std::string bytes, error;
  platform::InputFile in;
  Require(in.Open(path, &error) && in.ReadAll(bytes, &error), "a saved project can be read");
  return bytes;
}

}  // namespace
}  // namespace pellucid::batch

using pellucid::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellucid;
  static const bool registered = [] {
    options::RegisterPersistentClasses();
    batch::RegisterProjectClasses();
    return true;
  }();
  (void)registered;
  const std::string file = batch::Folder() + "/input.pelcd";
  const std::string again = batch::Folder() + "/again.pelcd";
  Require(platform::WriteFileSafely(
                     file, std::string(reinterpret_cast<const char*>(data), size), nullptr),
                 "the input can be written");
  batch::TBatchConvOpt project;
  try {
    project.LoadFromFile(file);
  } catch (const std::exception& e) {
    Require(std::string(e.what()).size() > 0, "a refusal says what is wrong");
    Require(project.Count() == 0 && project.FileName().empty(),
                   "a refused project leaves nothing behind");
    return 0;
  }
  Require(project.DeclaredItemCount() == project.Count(),
                 "a loaded project holds the items its file names");
  for (int i = 0; i < project.Count(); ++i)
    Require(project.Item(i) && project.Item(i)->Opt(), "every item has options");
  Require(project.SaveToFile(again), "a loaded project can be saved");
  const std::string first = batch::ReadAll(again);
  batch::TBatchConvOpt reloaded;
  try {
    reloaded.LoadFromFile(again);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Require(false, "a saved project loads again");
  }
  Require(reloaded.Count() == project.Count(), "a saved project keeps its items");
  Require(reloaded.SaveToFile(again), "a reloaded project can be saved");
  const std::string second = batch::ReadAll(again);
  if (second != first) {
    // Both texts beside the input, for the report.
    platform::WriteFileSafely(batch::Folder() + "/first-save.pelcd", first, nullptr);
    std::fprintf(stderr, "first and second save kept in %s\n", batch::Folder().c_str());
  }
  Require(second == first, "saving a reloaded project gives the same bytes");
  return 0;
}
