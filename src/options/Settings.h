#pragma once

// Option templates and the options file: the current cleaning options and
// any number of named templates, kept in one INI file.

#include <functional>
#include <memory>
#include <string>

#include "core/ClassInfo.h"
#include "core/ObjectList.h"
#include "engine/Options.h"

namespace pellucid::options {

class TIniFile;

// A complete set of cleaning options with a description. Its name is the
// TemplateName of its options.
class TOptTemplate : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  // A template of the program's option class (TOpt).
  TOptTemplate();
  // Throws std::invalid_argument "OptClass Should be specified!!!" without a
  // class.
  explicit TOptTemplate(const core::ClassInfo* optClass, bool builtIn = false);

  std::string Description;
  engine::TProgramOptions* Opt() const { return opt_.get(); }
  bool BuiltIn() const { return builtIn_; }
  int32_t ObjectVersion() const { return 2; }
  const std::string& Name() const { return opt_->TemplateName; }

 private:
  std::unique_ptr<engine::TProgramOptions> opt_;
  bool builtIn_ = false;
};

// The current options and the templates, or a view of another settings
// object's.
class TCommonSettings : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  // Owns options of the given class and a template list (reset).
  explicit TCommonSettings(const core::ClassInfo* optClass);
  // Refers to the other object's options and templates; owns nothing.
  explicit TCommonSettings(TCommonSettings& view);
  ~TCommonSettings() override;
  TCommonSettings(const TCommonSettings&) = delete;
  TCommonSettings& operator=(const TCommonSettings&) = delete;

  int32_t ObjectVersion() const { return 2; }
  engine::TProgramOptions* Opt() const { return opt_; }
  // Puts another options object in place (not owned) and returns the one
  // that was there; the caller puts it back.
  engine::TProgramOptions* ExchangeOpt(engine::TProgramOptions* opt);
  void EnsureOpt();
  core::TObjectList& Templates() const { return *templates_; }
  TOptTemplate* Template(int i) const { return Templates().At<TOptTemplate>(i); }
  const core::ClassInfo* OptClass() const { return optClass_; }
  bool ShowTabs = false;

  // Empties the template list; derived settings add their built-in ones.
  virtual void ResetTemplates();

 private:
  const core::ClassInfo* optClass_;
  engine::TProgramOptions* opt_ = nullptr;
  std::unique_ptr<engine::TProgramOptions> ownedOpt_;
  core::TObjectList* templates_ = nullptr;
  std::unique_ptr<core::TObjectList> ownedTemplates_;
};

// The program's settings: TOpt options and the built-in "FULL CLEANING"
// template first in the list.
class TSettings : public TCommonSettings {
  PELLUCID_PERSISTENT

 public:
  TSettings();
  void ResetTemplates() override;
};

// Written in the templates' header section: how many stored templates
// follow.
class TStoredTemplatesInfo : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  int32_t StoredTemplatesCount = 0;
};

inline constexpr const char* kOptionsFileName = "options.ini";
inline constexpr const char* kOptionsSection = "OPTIONS";
inline constexpr const char* kFullCleaningDescription =
    "Full cleaning. Use to reduce file size as much as posssible.";

// Error boxes of loading and saving; the GUI shows them as message boxes.
using ErrorReporter = std::function<void(const std::string& message)>;

// Index of the first template named `name` (without regard to case), or -1.
int FindTemplate(const TCommonSettings& settings, std::string_view name);
int StoredTemplateCount(const TCommonSettings& settings);

// One options object in one section of a file; an empty file name means
// options.ini in the settings folder. Errors while reading or writing are
// ignored; a settings folder that cannot be created is reported.
void LoadOptions(engine::TProgramOptions& opt, const std::string& fileName,
                 const std::string& section, const ErrorReporter& report = {});
void SaveOptions(engine::TProgramOptions& opt, const std::string& fileName,
                 const std::string& section, const ErrorReporter& report = {});

// The whole options file: settings, current options, stored templates.
void LoadOptionsFile(TCommonSettings& settings, const std::string& fileName,
                     const std::string& section = kOptionsSection,
                     const ErrorReporter& report = {});
// With `keepStoredOptions` the current options of the file stay as they are
// and only the rest is rewritten. False when the file could not be written
// (reported).
bool SaveOptionsFile(TCommonSettings& settings, const std::string& fileName,
                     const std::string& section = kOptionsSection,
                     bool keepStoredOptions = false, const ErrorReporter& report = {});

// options.ini in the settings folder.
std::string DefaultOptionsFileName();

// Registers every persistent class of the options and the engine by name.
void RegisterPersistentClasses();

}  // namespace pellucid::options
