/*
 * Reads and writes the options file as INI text: settings in MAINSETTINGS, the current options in
 * the caller's section, a header holding the stored-template count, and one pair of numbered
 * sections per stored template. Loading parses the file once and then reads each object from the
 * parsed text, each inside its own catch, so a bad value loses only that object. Saving builds the
 * whole text in memory and then hands it to WriteFileSafely. TCommonSettings either owns its
 * options and template list or points at another object's. ExchangeOpt lets a save write options
 * taken from the file in place of the current ones. Built-in templates come from ResetTemplates,
 * and SaveOptionsFile does not write them.
 */
#include "options/Settings.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "core/ClassRegistry.h"
#include "core/Messages.h"
#include "core/StringUtils.h"
#include "engine/Statistics.h"
#include "options/IniFile.h"
#include "options/IniSerializer.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"
#include "platform/SettingsFolder.h"

namespace pellucid::options {

using core::ClassBuilder;
using core::ClassInfo;
using engine::TProgramOptions;

namespace {

// Creates the object through the class registry and keeps it only if it is a TProgramOptions. A
// null class or an object of another class throws; in the second case obj still owns the new
// object and deletes it while the exception unwinds.
std::unique_ptr<TProgramOptions> CreateOptions(const ClassInfo* optClass) {
  if (!optClass) throw std::invalid_argument("OptClass Should be specified!!!");
  std::unique_ptr<core::TPersistent> obj = optClass->Create();
  auto* opt = dynamic_cast<TProgramOptions*>(obj.get());
  if (!opt) throw std::invalid_argument("OptClass Should be specified!!!");
  // The object is released only after the cast has succeeded, so exactly one smart pointer owns it
  // at any moment.
  obj.release();
  return std::unique_ptr<TProgramOptions>(opt);
}

// A filter that leaves out the named properties.
PropertyFilter LeaveOut(std::initializer_list<const char*> names) {
  // The names are copied into strings because the initializer_list's array ends with this call,
  // while the returned filter lives on.
  std::vector<std::string> list(names.begin(), names.end());
  // The first argument is ignored. The filter returns false to skip a property: LeaveOut({"Opt"})
  // rejects a property named "opt" because SameText ignores case.
  return [list](const std::string&, const std::string& property) {
    for (const auto& n : list)
      if (core::SameText(n, property)) return false;
    return true;
  };
}

// The settings folder is created before options are read or written there.
bool MakeFolderFor(const std::string& fileName, const ErrorReporter& report) {
  // A file name with no directory part gives an empty folder. Whether that counts as created
  // depends on ForceDirectories.
  const std::string folder = platform::ExtractFileDir(fileName);
  int code = 0;
  if (platform::ForceDirectories(folder, &code)) return true;
  if (report)
    report(core::FormatMessage(core::msg::sErrorCreatingDir,
                               {folder, platform::SystemErrorMessage(code), std::string()}));
  return false;
}

// An empty name means options.ini in the settings folder.
std::string ResolveOptionsFile(const std::string& fileName) {
  return fileName.empty() ? DefaultOptionsFileName() : fileName;
}

// MetaTags are kept out of the main read and then read one by one, each from its own section. For
// example, tag 2 under "OPTIONS" is read from "OPTIONS.MetaTags.2". Only tags already present in
// opt are filled, and null entries are skipped.
void ReadOptions(TProgramOptions& opt, const TIniFile& ini, const std::string& section) {
  TIniSerializer serializer;
  serializer.ReadObject(opt, ini, LeaveOut({"MetaTags"}), section);
  for (int n = 0; n < opt.MetaTags.Count(); ++n) {
    if (core::TPersistent* tag = opt.MetaTags[n])
      serializer.ReadObject(*tag, ini, nullptr, section + ".MetaTags." + std::to_string(n));
  }
}

// Reads a whole file once; damaged text is read as far as it goes.
bool ParseFile(const std::string& fileName, TIniFile& ini) {
  // A missing file, or any exception while reading or parsing, returns false and leaves ini
  // unchanged.
  if (!platform::FileExists(fileName)) return false;
  try {
    ini = TIniFile::FromText(ReadTextFile(fileName));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Leaves out the same two properties as SaveOptions, so both writers store the same set.
void AppendOptions(std::string& stream, TProgramOptions& opt, const std::string& section) {
  TIniSerializer().WriteObject(opt, stream, true, false,
                               LeaveOut({"SavedImages", "OutputFileNames"}), section);
}

}  // namespace

// ---------------------------------------------------------------------------

const ClassInfo& TOptTemplate::StaticClassInfo() {
  using T = TOptTemplate;
  // Built once, on the first call. The property names given here are the INI keys.
  static const ClassInfo info = ClassBuilder<T>("TOptTemplate")
                                    .WideStr("Description", &T::Description)
                                    .Object("Opt", &T::opt_)
                                    .Prop("BuiltIn", &T::BuiltIn)
                                    .Prop("ObjectVersion", &T::ObjectVersion)
                                    .Build();
  return info;
}

// Delegates with the TOpt class; builtIn stays false.
TOptTemplate::TOptTemplate() : TOptTemplate(&engine::TOpt::StaticClassInfo()) {}

// Throws std::invalid_argument from CreateOptions when the class cannot produce options.
TOptTemplate::TOptTemplate(const ClassInfo* optClass, bool builtIn)
    : opt_(CreateOptions(optClass)), builtIn_(builtIn) {}

// ---------------------------------------------------------------------------

const ClassInfo& TCommonSettings::StaticClassInfo() {
  using T = TCommonSettings;
  static const ClassInfo info = ClassBuilder<T>("TCommonSettings")
                                    .Prop("ObjectVersion", &T::ObjectVersion)
                                    .Object("Opt", &T::opt_)
                                    .Object("Templates", &T::templates_)
                                    .Prop("ShowTabs", &T::ShowTabs)
                                    .Build();
  return info;
}

// The owning form: opt_ and templates_ point into the owned members. The qualified ResetTemplates
// call runs only the base version, because the derived object does not exist yet.
TCommonSettings::TCommonSettings(const ClassInfo* optClass) : optClass_(optClass) {
  ownedOpt_ = CreateOptions(optClass);
  opt_ = ownedOpt_.get();
  ownedTemplates_ = std::make_unique<core::TObjectList>(true);
  templates_ = ownedTemplates_.get();
  TCommonSettings::ResetTemplates();
}

// Copies only pointers. The owned members stay null, so this object frees nothing, and the viewed
// object must outlive it.
TCommonSettings::TCommonSettings(TCommonSettings& view)
    : ShowTabs(view.ShowTabs),
      optClass_(view.optClass_),
      opt_(view.opt_),
      templates_(view.templates_) {}

TCommonSettings::~TCommonSettings() = default;

// ownedOpt_ is left untouched, so the owned options stay alive while swapped out. Only the pointer
// changes.
TProgramOptions* TCommonSettings::ExchangeOpt(TProgramOptions* opt) {
  TProgramOptions* old = opt_;
  opt_ = opt;
  return old;
}

// Does nothing when options are already present. Otherwise it creates owned ones of optClass_,
// which also gives a view with null options its own options.
void TCommonSettings::EnsureOpt() {
  if (opt_) return;
  ownedOpt_ = CreateOptions(optClass_);
  opt_ = ownedOpt_.get();
}

void TCommonSettings::ResetTemplates() { templates_->Clear(); }

const ClassInfo& TSettings::StaticClassInfo() {
  // Adds no properties of its own. The second template argument names TCommonSettings as the base,
  // so the inherited properties are still serialized.
  static const ClassInfo info = ClassBuilder<TSettings, TCommonSettings>("TSettings").Build();
  return info;
}

// By this point the object is a TSettings, so ResetTemplates reaches the override and adds the
// built-in template after the base constructor cleared the list.
TSettings::TSettings() : TCommonSettings(&engine::TOpt::StaticClassInfo()) { ResetTemplates(); }

// After clearing, "FULL CLEANING" is added at index 0 and marked built-in, so StoredTemplateCount
// and SaveOptionsFile skip it. The static_cast holds because the template was created from TOpt's
// class.
void TSettings::ResetTemplates() {
  TCommonSettings::ResetTemplates();
  auto full = std::make_unique<TOptTemplate>(&engine::TOpt::StaticClassInfo(), true);
  engine::MakeFullCleaningOptions(static_cast<engine::TOpt&>(*full->Opt()));
  full->Description = kFullCleaningDescription;
  Templates().Add(full.release());
}

const ClassInfo& TStoredTemplatesInfo::StaticClassInfo() {
  using T = TStoredTemplatesInfo;
  static const ClassInfo info = ClassBuilder<T>("TStoredTemplatesInfo")
                                    .Prop("StoredTemplatesCount", &T::StoredTemplatesCount)
                                    .Build();
  return info;
}

// ---------------------------------------------------------------------------

int FindTemplate(const TCommonSettings& settings, std::string_view name) {
  // A linear search that returns the first match. Null entries are skipped.
  for (int i = 0; i < settings.Templates().Count(); ++i) {
    const TOptTemplate* t = settings.Template(i);
    if (t && core::SameText(t->Name(), name)) return i;
  }
  return -1;
}

// Counts non-null, non-built-in templates, which is exactly the set SaveOptionsFile writes.
int StoredTemplateCount(const TCommonSettings& settings) {
  int n = 0;
  for (int i = 0; i < settings.Templates().Count(); ++i) {
    const TOptTemplate* t = settings.Template(i);
    if (t && !t->BuiltIn()) ++n;
  }
  return n;
}

std::string DefaultOptionsFileName() {
  return platform::SettingsFolder("Pellucid") + "/" + kOptionsFileName;
}

// The folder must be creatable even to read. A missing or unparsable file returns with opt
// unchanged.
void LoadOptions(TProgramOptions& opt, const std::string& fileName, const std::string& section,
                 const ErrorReporter& report) {
  const std::string file = ResolveOptionsFile(fileName);
  if (!MakeFolderFor(file, report)) return;
  TIniFile ini;
  if (!ParseFile(file, ini)) return;
  try {
    ReadOptions(opt, ini, section);
  } catch (const std::exception&) {
    // What was read before the error keeps its new value.
  }
}

// Unlike SaveOptionsFile, this writes straight to the file, and any exception is swallowed without
// a report.
void SaveOptions(TProgramOptions& opt, const std::string& fileName, const std::string& section,
                 const ErrorReporter& report) {
  const std::string file = ResolveOptionsFile(fileName);
  if (!MakeFolderFor(file, report)) return;
  try {
    TIniSerializer().SaveObjectToFile(opt, file, true, true,
                                      LeaveOut({"SavedImages", "OutputFileNames"}), section);
  } catch (const std::exception&) {
  }
}

void LoadOptionsFile(TCommonSettings& settings, const std::string& fileName,
                     const std::string& section, const ErrorReporter& report) {
  const std::string file = ResolveOptionsFile(fileName);
  // Even when the folder cannot be created, settings end with options and their built-in
  // templates.
  if (!MakeFolderFor(file, report)) {
    settings.EnsureOpt();
    settings.ResetTemplates();
    return;
  }
  // The file is parsed once; every object is read from the parsed text.
  TIniFile ini;
  // exists is false both for a missing file and for a file that threw while being read.
  const bool exists = ParseFile(file, ini);
  // An options file either parses completely or is not used at all.
  if (exists && ini.ParseFault()) {
    if (report)
      report("\"" + file + "\" is damaged: line " + std::to_string(ini.ParseFault()->line) +
             ": " + ini.ParseFault()->what);
    settings.EnsureOpt();
    settings.ResetTemplates();
    return;
  }
  TIniSerializer serializer;
  // A generic lambda, so each call site passes its own closure.
  auto guarded = [](auto&& read) {
    try {
      read();
    } catch (const std::exception&) {
      // A damaged value stops that object; the rest of the file still counts.
    }
  };
  if (exists)
    guarded([&] { serializer.ReadObject(settings, ini, LeaveOut({"Opt", "Templates"}), "MAINSETTINGS"); });
  // Called before the options are read, so there is an object to read into.
  settings.EnsureOpt();
  if (exists) guarded([&] { ReadOptions(*settings.Opt(), ini, section); });
  // Clears the list after reading options and before adding stored templates. Built-ins therefore
  // come first, and templates from an earlier load are dropped rather than duplicated.
  settings.ResetTemplates();
  if (!exists) return;
  // Stays at 0 when the header section is missing or cannot be read.
  TStoredTemplatesInfo info;
  guarded([&] { serializer.ReadObject(info, ini, nullptr, "MAINSETTINGS.Templates"); });
  // Every stored template has sections of its own, so a count beyond the
  // number of sections in the file is damage, not a request for millions of
  // templates.
  const int count = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(std::max(info.StoredTemplatesCount, 0)),
                       ini.Sections().size()));
  // For example, a stored count of 1000000 in a file with 12 sections gives 12 iterations, and a
  // negative count gives 0.
  for (int n = 0; n < count; ++n) {
    const std::string name = "MAINSETTINGS.Templates." + std::to_string(n);
    // A number with neither section is skipped, and later templates move up in the list.
    if (!ini.SectionExists(name) && !ini.SectionExists(name + ".Opt")) continue;
    auto t = std::make_unique<TOptTemplate>(settings.OptClass());
    guarded([&] { serializer.ReadObject(*t, ini, LeaveOut({"Opt", "Templates"}), name); });
    guarded([&] { ReadOptions(*t->Opt(), ini, name + ".Opt"); });
    // Added even when its reads failed, in which case it keeps default values.
    settings.Templates().Add(t.release());
  }
}

bool SaveOptionsFile(TCommonSettings& settings, const std::string& fileName,
                     const std::string& section, bool keepStoredOptions,
                     const ErrorReporter& report) {
  const std::string file = ResolveOptionsFile(fileName);
  if (!MakeFolderFor(file, report)) return false;

  // stored owns the options swapped in from the file until the function returns. own holds the
  // settings' own options meanwhile.
  std::unique_ptr<TProgramOptions> stored;
  TProgramOptions* own = nullptr;
  if (keepStoredOptions) {
    stored = CreateOptions(settings.OptClass());
    TIniFile ini;
    // With no readable file, the new object's defaults are written as the current options.
    if (ParseFile(file, ini)) ReadOptions(*stored, ini, section);
    own = settings.ExchangeOpt(stored.get());
  }

  // The whole file is composed in memory and then replaces the old one, so
  // that a failed write never leaves half a file behind.
  std::string stream;
  TIniSerializer serializer;
  serializer.WriteObject(settings, stream, true, false, LeaveOut({"Opt", "Templates"}),
                         "MAINSETTINGS");
  // A view can have null options; then no options section is written.
  if (settings.Opt()) AppendOptions(stream, *settings.Opt(), section);
  TStoredTemplatesInfo info;
  // Written before the templates, and it equals the number of templates the loop below writes.
  info.StoredTemplatesCount = StoredTemplateCount(settings);
  serializer.WriteObject(info, stream, true, false, nullptr, "MAINSETTINGS.Templates");
  // n counts only stored templates, so they are numbered without gaps. For example, [built-in, A,
  // B] writes A to "MAINSETTINGS.Templates.0" and B to ".1", with a count of 2.
  int n = 0;
  for (int i = 0; i < settings.Templates().Count(); ++i) {
    TOptTemplate* t = settings.Template(i);
    if (!t || t->BuiltIn()) continue;
    const std::string name = "MAINSETTINGS.Templates." + std::to_string(n++);
    serializer.WriteObject(*t, stream, true, false, LeaveOut({"Opt", "Templates"}), name);
    AppendOptions(stream, *t->Opt(), name + ".Opt");
  }
  // Puts the settings' own options back before the write, whatever its result.
  if (keepStoredOptions) settings.ExchangeOpt(own);

  std::string error;
  // The old file is replaced only once the whole text has been composed.
  bool ok = platform::WriteFileSafely(file, stream, &error);
  if (!ok) {
    if (report)
      report(core::FormatMessage(core::msg::sErrorSavingSettings, {file, error, std::string()}));
  }
  return ok;
}

// Registers each class by name so that serialized objects can be created from their class names.
void RegisterPersistentClasses() {
  engine::RegisterOptionClasses();
  engine::RegisterEngineRecordClasses();
  core::RegisterClass(TOptTemplate::StaticClassInfo());
  core::RegisterClass(TCommonSettings::StaticClassInfo());
  core::RegisterClass(TSettings::StaticClassInfo());
}

}  // namespace pellucid::options
