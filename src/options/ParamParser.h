#pragma once

// The command-line parser. The caller declares the parameters it accepts;
// the parser scans the whole command line as one text, character by
// character, and returns one entry per switch and free-standing argument met,
// then a copy of every declared parameter that was not given.
//
// Switches: "-p" (one letter; its value attached: -pname, -p=name, -p:name),
// "--name" and "/name" (value after "=" or ":"). Values may be quoted with
// '...' or "..."; a doubled quote inside stands for one.
//
// Text is UTF-8; a "character" of the scanner is a byte, except that a
// one-letter switch name is a whole code point.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pellucid::options {

class ECommandLineParser : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TParameter {
 public:
  TParameter() = default;
  TParameter(std::string name, std::string description, std::string value, bool required);
  virtual ~TParameter() = default;

  std::string Name;         // without prefix; empty for a free-standing argument
  std::string Description;  // shown in the help listing
  std::string TypedValue;   // the value as typed on the command line
  bool Required = false;
  bool Specified = false;
  std::string Value;  // the default until the command line sets it

  // Raises ECommandLineParser for a value that may not be taken.
  virtual void CheckValue(const std::string& value);
  virtual void SetSpecified(bool specified);
  // Value as a Boolean word; raises ECommandLineParser for any other word.
  virtual bool AsBoolean() const;
  // Name, Description, Specified, Value and Required copied.
  virtual std::unique_ptr<TParameter> Clone() const;

 protected:
  // A blank instance of the same class.
  virtual std::unique_ptr<TParameter> NewInstance() const;
};

// Free-standing arguments, and every switch when nothing was declared.
class TStringParameter : public TParameter {
 public:
  using TParameter::TParameter;

 protected:
  std::unique_ptr<TParameter> NewInstance() const override;
};

class TBooleanParameter : public TParameter {
 public:
  using TParameter::TParameter;

  void CheckValue(const std::string& value) override;
  // Being specified without a value means "True".
  void SetSpecified(bool specified) override;
  // Without a value: whether it was given.
  bool AsBoolean() const override;

 protected:
  std::unique_ptr<TParameter> NewInstance() const override;
};

enum TExistenceCheck {
  ecNone,
  ecMustExist,
  ecMustNotExist,
  ecDeleteExisting,  // an existing file is deleted when the value is taken
};

class TFileParameter : public TParameter {
 public:
  using TParameter::TParameter;

  TExistenceCheck ExistenceCheck = ecNone;
  // Refuse a file that exists and that we may not write.
  bool WriteCheck = false;

  void CheckValue(const std::string& value) override;
  std::unique_ptr<TParameter> Clone() const override;

 protected:
  std::unique_ptr<TParameter> NewInstance() const override;
};

using TParameterArray = std::vector<std::unique_ptr<TParameter>>;

// "True", "Yes", "On", "1", ... (true) and "False", "No", "Off", "0", ...
// (false), compared without regard to case; false when the word is neither.
bool TryBooleanWord(std::string_view word, bool& value);

std::unique_ptr<TBooleanParameter> CreateBooleanParameter(std::string name,
                                                          std::string description,
                                                          bool defaultValue, bool required);
std::unique_ptr<TFileParameter> CreateFileParameter(std::string name, std::string description,
                                                    std::string defaultValue, bool required,
                                                    bool writeCheck,
                                                    TExistenceCheck existenceCheck);

// An owning list of parameters, indexed by position or by name (exact,
// case-sensitive). Named entries are unique; unnamed ones are not.
class TParameters {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TParameterArray& Items() const { return items_; }

  // Raises "Duplicate parameter name: %s" for a name already in the list.
  TParameter& Add(std::unique_ptr<TParameter> parameter);
  int IndexOf(std::string_view name) const;
  TParameter* Find(std::string_view name) const;

  // std::out_of_range when there is no such entry.
  TParameter& At(int index) const;
  TParameter& ByName(std::string_view name) const;

  // By name for text keys, by position for 8-, 16- and 32-bit integers; any
  // other key raises "Illegal type for accessing parameters".
  template <typename Key>
  TParameter& operator[](const Key& key) const {
    using K = std::remove_cvref_t<Key>;
    if constexpr (std::is_convertible_v<const Key&, std::string_view>) {
      return ByName(key);
    } else if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool> &&
                         !std::is_same_v<K, char> && !std::is_same_v<K, wchar_t> &&
                         !std::is_same_v<K, char8_t> && !std::is_same_v<K, char16_t> &&
                         !std::is_same_v<K, char32_t> && sizeof(K) <= 4) {
      if constexpr (std::is_unsigned_v<K> && sizeof(K) == 4) {
        if (key > static_cast<K>(INT32_MAX)) return At(-1);
      }
      return At(static_cast<int>(key));
    } else {
      throw ECommandLineParser("Illegal type for accessing parameters");
    }
  }

 private:
  TParameterArray items_;
};

struct TParserSettings {
  // A console program reports a command-line error on standard error and
  // gets no result; any other program gets an ECommandLineParser that ends
  // with the usage hint.
  bool consoleProgram = false;
  // Width of the help listing: the terminal's columns (TerminalColumns()).
  int helpWidth = 80;
  std::ostream* output = nullptr;       // help text; null: standard output
  std::ostream* errorOutput = nullptr;  // console errors; null: standard error
};

// One scan of one command line; see ParseCommandLine for the usual entry.
class TParamParser {
 public:
  // Takes the declared parameters over; raises ECommandLineParser for a
  // blank or duplicate name.
  TParamParser(std::string commandLine, TParameterArray declared, std::string helpHeader,
               const TParserSettings& settings = {});
  virtual ~TParamParser();
  TParamParser(const TParamParser&) = delete;
  TParamParser& operator=(const TParamParser&) = delete;

  // Scans the command line. Raises ECommandLineParser with the bare message.
  std::unique_ptr<TParameters> Parse();

  // The header with version placeholders expanded, an empty line, then the
  // declared parameters.
  virtual void ShowHelp();
  virtual void WriteParameterList(std::ostream& out);
  // "Use /?, -h or --help to get more information." without the help names
  // that are declared parameters; empty when all three are.
  virtual std::string GetUsageHint() const;

  bool HelpShown() const { return helpShown_; }

 private:
  enum TParseState : uint8_t { psIdle, psDash, psShortName, psLongName, psSlashName, psValue, psDone };

  int ReadChar();
  void StepBack();
  void AppendRestOfCharacter(int lead, std::string& to);
  std::string ReadValueToken();
  void AddArgument(const std::string& value);
  void ResolvePlain();
  void ResolveSlash();
  void AddDeclared(const TParameter& declared);
  void UnknownName(const std::string& token);
  void SetValue(TParameter& parameter, const std::string& value);
  bool IsDeclared(std::string_view name) const;

  std::unique_ptr<TParameters> declared_;  // null when nothing was declared
  std::unique_ptr<TParameters> result_;
  std::string text_;
  size_t pos_ = 1;
  TParseState state_ = psIdle;
  std::string token_;
  TParameter* current_ = nullptr;
  std::string helpHeader_;
  bool helpShown_ = false;
  TParserSettings settings_;
};

// Parses a command line given as one text (program path first). Errors of
// the declarations raise ECommandLineParser unchanged; errors of the command
// line raise it with ". " and the usage hint appended or, in a console
// program, are written to standard error and give null.
std::unique_ptr<TParameters> ParseCommandLine(std::string_view commandLine,
                                              TParameterArray declared,
                                              std::string_view helpHeader,
                                              const TParserSettings& settings = {});
// The same for the process's own command line (JoinCommandLine of
// ProcessArguments()).
std::unique_ptr<TParameters> ParseCommandLine(TParameterArray declared,
                                              std::string_view helpHeader,
                                              const TParserSettings& settings = {});

// The process's arguments, program path first, from /proc/self/cmdline.
std::vector<std::string> ProcessArguments();

// One command-line text from an argument vector that the scanner reads back
// argument by argument. The program path is always quoted, so it arrives as
// a free-standing argument. A switch keeps its prefix and name unquoted and
// gets its value quoted when needed (blanks, a leading quote): "--project=a
// b" becomes --project="a b", "-pa b" becomes -p"a b". An argument that
// starts with "/" but cannot be a switch name (another "/" or a blank before
// any "=" or ":", or nothing after the slash) is a path and is quoted whole,
// so that it too arrives as a free-standing argument. Any other argument is
// quoted when it is empty, holds a blank or starts with a quote.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// The terminal's column count for standard output, else $COLUMNS, else 80.
int TerminalColumns();

// Replaces each "{Name}" (name in any case) by the program's version data:
// ProductName, ProductVersion, FileVersion, LegalCopyright, FileDescription,
// InternalName, OriginalFilename and Flags. Other placeholders stay.
std::string ExpandVersionPlaceholders(std::string_view text);

}  // namespace pellucid::options
