// Reading settings files of any content into options and statistics.
//
// Input: the bytes of a settings file, in any of the encodings a file may
// have. The root section is the file's first section ("R" when it has none).
//
// Besides the sanitizers, a run fails when
// - reading throws (neither class has a property whose value may raise);
// - the structure parsed from the whole text is written otherwise than the
//   one parsed from its lines;
// - an INI structure written out and parsed again is not written the same;
// - an object written, read back and written again does not settle: after
//   one round through the file's text (which turns bytes that the code page
//   cannot show into replacement characters), the next round must give the
//   same text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Require.h"
#include "engine/Options.h"
#include "engine/Statistics.h"
#include "options/IniSerializer.h"

namespace pellucid::options {
namespace {

template <typename T>
std::string Written(T& obj, const std::string& root) {
  std::string stream;
  TIniSerializer().WriteObject(obj, stream, true, false, nullptr, root);
  return stream;
}

template <typename T>
std::string ReadWritten(const std::string& text, const std::string& root) {
  T obj;
  TIniSerializer().ReadObject(obj, TIniFile::FromLines(DecodeTextLines(text)), nullptr, root);
  return Written(obj, root);
}

template <typename T>
void RoundTrip(const TIniFile& ini, const std::string& root) {
  T obj;
  TIniSerializer().ReadObject(obj, ini, nullptr, root);
  const std::string first = Written(obj, root);
  const std::string second = ReadWritten<T>(first, root);
  const std::string third = ReadWritten<T>(second, root);
  Require(second == third, "written, read and written again differs");
}

}  // namespace
}  // namespace pellucid::options

// Every input allocates thousands of small strings: a smaller quarantine
// and no fill of fresh blocks keep the address sanitizer from dominating the
// run time, while use-after-free within one input is still caught.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:max_malloc_fill_size=0";
}

using pellucid::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellucid;
  static const bool registered = [] {
    engine::RegisterOptionClasses();
    engine::RegisterEngineRecordClasses();
    return true;
  }();
  (void)registered;

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const options::TIniFile ini = options::TIniFile::FromLines(options::DecodeTextLines(bytes));

  const std::string text = ini.ToUtf16();
  Require(options::TIniFile::FromText(options::DecodeText(bytes)).ToUtf16() == text,
                   "INI structure parsed from the whole text differs from the one parsed by lines");
  Require(options::TIniFile::FromLines(options::DecodeTextLines(text)).ToUtf16() == text,
                   "INI structure written and parsed again differs");

  const std::string root(ini.Sections().empty() ? "R" : ini.Sections().front().Name());
  options::RoundTrip<engine::TOpt>(ini, root);
  options::RoundTrip<engine::TStatistics>(ini, root);
  return 0;
}
