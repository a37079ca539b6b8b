/*
 * Turns a command line into a list of parameters. Parse walks the text one byte at a time through
 * a small state machine that recognises "-x", "--name" and "/name" switches, values after "=", ":"
 * or attached directly, and free arguments, using a 1-based read position. When parameters are
 * declared, each switch must match one of them and is added to the result as a clone; help names
 * print the help instead. After scanning, declared parameters that were not given are added as
 * clones, and required ones that are still unspecified raise an error. JoinCommandLine rebuilds
 * such text from the process arguments, quoting each so that the scanner reads it back the same.
 */
#include "options/ParamParser.h"

#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "core/Format.h"
#include "core/ProductInfo.h"
#include "core/StringUtils.h"
#include "platform/FileSystem.h"
#include "platform/SettingsFolder.h"

namespace pellucid::options {

using core::Format;

namespace {

// Past the last character the reader returns this and stays there. It is
// kept apart from a literal 0x1A so that a quoted value may hold one.
constexpr int kEndOfText = -1;

// kEndOfText counts as blank, so reaching the end also ends a name or a plain value.
bool IsBlank(int c) {
  return c == '\t' || c == '\r' || c == '\n' || c == 0x1A || c == ' ' || c == kEndOfText;
}
bool IsSeparator(int c) { return c == '=' || c == ':'; }

// Help names: "h" and "help" in any case, "?" exactly.
bool IsHelpName(std::string_view token) {
  return core::SameText(token, "h") || core::SameText(token, "help") || token == "?";
}

// Bytes of the well-formed UTF-8 sequence starting at s[i]; 1 for anything
// else, so that bytes that are not UTF-8 still pass one by one.
size_t CharLength(std::string_view s, size_t i) {
  // Example: "é" is C3 A9, so a lead byte of 0xC3 gives 2; leads C0, C1 and F5 and above give 1,
  // as does a sequence cut short by the end or a byte that is not a continuation byte.
  unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
             : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                            : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Matching is case-insensitive; "-1" also counts as true.
constexpr std::string_view kTrueWords[] = {"True", "T", "+",      "Yes",     "Y",
                                           "On",   "Enable", "Enabled", "1", "-1"};
constexpr std::string_view kFalseWords[] = {"False", "F",       "-",        "No", "N",
                                            "Off",   "Disable", "Disabled", "0"};

// Throws with the parameter's name in the message when the word is not a known boolean word.
bool WordToBoolean(const std::string& value, const std::string& name) {
  bool result = false;
  if (!TryBooleanWord(value, result))
    throw ECommandLineParser(
        Format("\"%s\" is not a valid value for the \"%s\" parameter", {value, name}));
  return result;
}

// Removes every code unit up to and including the space, control characters among them, from both
// ends.
std::u16string TrimBlanks(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return std::u16string(s.substr(b, e - b));
}

// Double quotes around the text, inner ones doubled.
std::string Quoted(std::string_view text) {
  // Example: a"b becomes "a""b", which the double-quote state of ReadValueToken reads back as a"b.
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

// A value written so that the value-token reader gives it back.
std::string ValueText(std::string_view value) {
  // Quoting is needed only for an empty value, one starting with a quote, or one holding a blank;
  // a quote elsewhere stays plain, since the plain state copies everything up to the next blank.
  bool plain = !value.empty() && value.front() != '"' && value.front() != '\'';
  for (char c : value)
    if (IsBlank(static_cast<unsigned char>(c))) plain = false;
  return plain ? std::string(value) : Quoted(value);
}

std::string SwitchText(std::string_view arg) {
  if (arg == "-" || arg == "--") return std::string(arg);
  const bool slash = arg.front() == '/';
  const bool isLong = !slash && arg.size() > 2 && arg[1] == '-';
  if (slash || isLong) {
    const size_t start = slash ? 1 : 2;
    size_t sep = start;
    while (sep < arg.size() && !IsSeparator(arg[sep])) ++sep;
    std::string_view name = arg.substr(start, sep - start);
    bool usable = true;
    for (char c : name)
      if (IsBlank(static_cast<unsigned char>(c)) || (slash && c == '/')) usable = false;
    if (slash && name.empty()) usable = false;
    // A name holding a blank, an empty slash name, or a slash name holding "/" is quoted whole,
    // which the scanner then reads back as a free argument instead of a switch.
    if (!usable) return Quoted(arg);
    if (sep == arg.size()) return std::string(arg);
    std::string_view value = arg.substr(sep + 1);
    // An empty value stays as typed: the scanner reports it.
    return std::string(arg.substr(0, sep + 1)) + (value.empty() ? "" : ValueText(value));
  }
  // One-letter switch: its value follows directly or after "=" / ":".
  if (IsBlank(static_cast<unsigned char>(arg[1]))) return Quoted(arg);
  // The one-letter name may be a multi-byte character; example: "-ofile" splits into "-o" and
  // "file".
  size_t nameEnd = 1 + CharLength(arg, 1);
  std::string out(arg.substr(0, nameEnd));
  std::string_view rest = arg.substr(nameEnd);
  if (rest.empty()) return out;
  if (IsSeparator(rest.front())) {
    out += rest.front();
    rest.remove_prefix(1);
    return out + (rest.empty() ? "" : ValueText(rest));
  }
  return out + ValueText(rest);
}

}  // namespace

// On failure `value` is left untouched.
bool TryBooleanWord(std::string_view word, bool& value) {
  for (std::string_view w : kTrueWords)
    if (core::SameText(word, w)) {
      value = true;
      return true;
    }
  for (std::string_view w : kFalseWords)
    if (core::SameText(word, w)) {
      value = false;
      return true;
    }
  return false;
}

// --- parameters ---

TParameter::TParameter(std::string name, std::string description, std::string value,
                       bool required)
    : Name(std::move(name)),
      Description(std::move(description)),
      Required(required),
      Value(std::move(value)) {}

// The base accepts any value; subclasses throw ECommandLineParser to refuse one.
void TParameter::CheckValue(const std::string&) {}

void TParameter::SetSpecified(bool specified) { Specified = specified; }

bool TParameter::AsBoolean() const {
  // A parameter given with no value counts as true.
  if (Value.empty()) return true;
  return WordToBoolean(Value, Name);
}

// Each subclass overrides this, so Clone yields the same dynamic type.
std::unique_ptr<TParameter> TParameter::NewInstance() const {
  return std::make_unique<TParameter>();
}

std::unique_ptr<TParameter> TParameter::Clone() const {
  auto copy = NewInstance();
  copy->Name = Name;
  copy->Description = Description;
  copy->Specified = Specified;
  copy->Value = Value;
  copy->Required = Required;
  return copy;
}

std::unique_ptr<TParameter> TStringParameter::NewInstance() const {
  return std::make_unique<TStringParameter>();
}

void TBooleanParameter::CheckValue(const std::string& value) {
  // The call is made only for its exception; an empty value is allowed.
  if (!value.empty()) WordToBoolean(value, Name);
}

void TBooleanParameter::SetSpecified(bool specified) {
  TParameter::SetSpecified(specified);
  // A switch given without a value reads as "True"; a value that follows is stored afterwards by
  // SetValue and replaces it.
  if (specified) Value = "True";
}

bool TBooleanParameter::AsBoolean() const {
  // Empty means true exactly when the switch was given.
  if (Value.empty()) return Specified;
  return WordToBoolean(Value, Name);
}

std::unique_ptr<TParameter> TBooleanParameter::NewInstance() const {
  return std::make_unique<TBooleanParameter>();
}

void TFileParameter::CheckValue(const std::string& value) {
  // Existence is taken before the switch, while the write check asks again, so a file just deleted
  // by ecDeleteExisting is not checked for writing.
  const bool exists = platform::FileExists(value);
  switch (ExistenceCheck) {
    case ecNone:
      break;
    case ecMustExist:
      if (!exists) throw ECommandLineParser(Format("File does not exist: %s", {value}));
      break;
    case ecMustNotExist:
      if (exists) throw ECommandLineParser(Format("File already exists: %s", {value}));
      break;
    case ecDeleteExisting:
      if (exists && ::unlink(value.c_str()) != 0)
        throw ECommandLineParser(Format("Unable to delete file: %s", {value}));
      break;
  }
  // The read-only attribute has no direct counterpart here: what counts is
  // whether we may write the file (always so for root).
  if (WriteCheck && platform::FileExists(value) && ::access(value.c_str(), W_OK) != 0)
    throw ECommandLineParser(Format("Cannot write to file: %s", {value}));
}

std::unique_ptr<TParameter> TFileParameter::Clone() const {
  auto copy = TParameter::Clone();
  // The cast holds because TFileParameter::NewInstance makes a TFileParameter.
  auto& file = static_cast<TFileParameter&>(*copy);
  file.ExistenceCheck = ExistenceCheck;
  file.WriteCheck = WriteCheck;
  return copy;
}

std::unique_ptr<TParameter> TFileParameter::NewInstance() const {
  return std::make_unique<TFileParameter>();
}

std::unique_ptr<TBooleanParameter> CreateBooleanParameter(std::string name,
                                                          std::string description,
                                                          bool defaultValue, bool required) {
  // The default is stored as the word "True" or "False", which AsBoolean reads back.
  return std::make_unique<TBooleanParameter>(std::move(name), std::move(description),
                                             defaultValue ? "True" : "False", required);
}

std::unique_ptr<TFileParameter> CreateFileParameter(std::string name, std::string description,
                                                    std::string defaultValue, bool required,
                                                    bool writeCheck,
                                                    TExistenceCheck existenceCheck) {
  auto p = std::make_unique<TFileParameter>(std::move(name), std::move(description),
                                            std::move(defaultValue), required);
  p->WriteCheck = writeCheck;
  p->ExistenceCheck = existenceCheck;
  return p;
}

// --- list ---

TParameter& TParameters::Add(std::unique_ptr<TParameter> parameter) {
  // Names are compared exactly, case included; an empty name is never checked, so free arguments
  // never clash.
  if (!parameter->Name.empty() && IndexOf(parameter->Name) >= 0)
    throw ECommandLineParser(Format("Duplicate parameter name: %s", {parameter->Name}));
  items_.push_back(std::move(parameter));
  return *items_.back();
}

int TParameters::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Name == name) return static_cast<int>(i);
  return -1;
}

TParameter* TParameters::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

TParameter& TParameters::At(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range(Format("Parameter index out of bounds (%d)", {index}));
  return *items_[static_cast<size_t>(index)];
}

TParameter& TParameters::ByName(std::string_view name) const {
  TParameter* p = Find(name);
  if (!p) throw std::out_of_range(Format("No parameter named \"%s\"", {name}));
  return *p;
}

// --- parser ---

TParamParser::TParamParser(std::string commandLine, TParameterArray declared,
                           std::string helpHeader, const TParserSettings& settings)
    : text_(std::move(commandLine)),
      helpHeader_(std::move(helpHeader)),
      settings_(settings) {
  // Without declared parameters declared_ stays null, and the parser then accepts any switch name.
  if (declared.empty()) return;
  declared_ = std::make_unique<TParameters>();
  int position = 0;
  for (auto& p : declared) {
    ++position;
    p->Name = std::string(core::Trim(p->Name));
    // The position counted here is 1-based and appears in the message.
    if (p->Name.empty())
      throw ECommandLineParser(
          Format("Parameter names cannot be blank. (Parameter #%d)", {position}));
    declared_->Add(std::move(p));
  }
}

TParamParser::~TParamParser() = default;

int TParamParser::ReadChar() {
  // pos_ is 1-based: with text "ab", positions 1 and 2 give 'a' and 'b', and position 3 returns
  // kEndOfText without moving, so every later read returns it too.
  if (pos_ > text_.size()) return kEndOfText;
  return static_cast<unsigned char>(text_[pos_++ - 1]);
}

void TParamParser::StepBack() {
  // Never goes below position 1.
  if (pos_ > 1) --pos_;
}

void TParamParser::AppendRestOfCharacter(int lead, std::string& to) {
  // The lead byte was read already, so pos_ has moved one past its 1-based position; example: a
  // lead read at position 1 leaves pos_ at 2 and index 0.
  const size_t start = pos_ - 2;  // index of the lead byte
  const size_t n = CharLength(text_, start);
  to += static_cast<char>(lead);
  for (size_t k = 1; k < n; ++k) to += static_cast<char>(ReadChar());
}

bool TParamParser::IsDeclared(std::string_view name) const {
  return declared_ && declared_->Find(name);
}

// Reads one value: plain up to the next blank, which is consumed, or quoted with ' or ", where a
// doubled quote stands for one; example: 'it''s' gives it's. At the end of text it returns an
// empty string.
std::string TParamParser::ReadValueToken() {
  enum : uint8_t { vsPlain, vsSingle, vsDouble, vsAfterSingle, vsAfterDouble, vsDone };
  std::string value;
  int c = ReadChar();
  if (c == kEndOfText) return value;
  uint8_t state = vsPlain;
  if (c == '"')
    state = vsDouble;
  else if (c == '\'')
    state = vsSingle;
  else
    StepBack();

  while (state != vsDone) {
    c = ReadChar();
    switch (state) {
      case vsPlain:
        if (IsBlank(c))
          state = vsDone;
        else
          value += static_cast<char>(c);
        break;
      case vsSingle:
      case vsDouble: {
        const int quote = state == vsSingle ? '\'' : '"';
        // A quote left open up to the end of text is an error.
        if (c == kEndOfText)
          throw ECommandLineParser(state == vsSingle
                                       ? "Unexpected end of line in single-quoted WideString"
                                       : "Unexpected end of line in double-quoted WideString");
        if (c == quote)
          state = state == vsSingle ? vsAfterSingle : vsAfterDouble;
        else
          value += static_cast<char>(c);
        break;
      }
      case vsAfterSingle:
      case vsAfterDouble: {
        const int quote = state == vsAfterSingle ? '\'' : '"';
        if (c == quote) {
          value += static_cast<char>(c);
          state = state == vsAfterSingle ? vsSingle : vsDouble;
        } else {
          // After a closing quote the next character belongs to the next token; at the end nothing
          // was consumed, and stepping back would read the last character again.
          if (c != kEndOfText) StepBack();
          state = vsDone;
        }
        break;
      }
      default:
        throw std::logic_error("Invalid WideString state: " + std::to_string(state));
    }
  }
  return value;
}

void TParamParser::SetValue(TParameter& parameter, const std::string& value) {
  // CheckValue throws before anything is assigned, so a refused value leaves the parameter as it
  // was.
  parameter.CheckValue(value);
  parameter.TypedValue = value;
  parameter.Value = value;
  parameter.Specified = true;
}

// Free arguments are unnamed string parameters in the order they appear.
void TParamParser::AddArgument(const std::string& value) {
  auto p = std::make_unique<TStringParameter>();
  SetValue(*p, value);
  result_->Add(std::move(p));
}

void TParamParser::AddDeclared(const TParameter& declared) {
  // The declared entry stays untouched; current_ points at the clone so that a following value
  // lands in the result.
  TParameter& p = result_->Add(declared.Clone());
  p.SetSpecified(true);
  current_ = &p;
}

void TParamParser::UnknownName(const std::string& token) {
  if (!IsHelpName(token))
    throw ECommandLineParser(Format("\"%s\" is not a valid parameter name", {token}));
  // current_ is cleared, so any value that follows a help name is read and dropped.
  ShowHelp();
  current_ = nullptr;
}

void TParamParser::ResolvePlain() {
  // With nothing declared, every name becomes a string parameter of that name; a name given twice
  // raises a duplicate error in Add.
  if (!declared_) {
    auto p = std::make_unique<TStringParameter>();
    p->Name = token_;
    p->Specified = true;
    current_ = &result_->Add(std::move(p));
    return;
  }
  if (TParameter* declared = declared_->Find(token_))
    AddDeclared(*declared);
  else
    UnknownName(token_);
}

void TParamParser::ResolveSlash() {
  // An attached value is only tried when a declared list exists and the whole token is not a
  // declared name.
  if (!declared_ || IsDeclared(token_)) {
    ResolvePlain();
    return;
  }
  if (!token_.empty()) {
    // "/pfile" is switch p with the value "file".
    const size_t n = CharLength(token_, 0);
    // Example: "/pfile" with p declared gives p the value "file"; the first character may be
    // multi-byte.
    if (TParameter* declared = declared_->Find(std::string_view(token_).substr(0, n))) {
      TParameter& p = result_->Add(declared->Clone());
      current_ = &p;
      SetValue(p, token_.substr(n));
      return;
    }
  }
  // An empty token, from a lone "/", is not a help name, so it raises an error.
  UnknownName(token_);
}

std::unique_ptr<TParameters> TParamParser::Parse() {
  // Every run starts again from position 1 with an empty result, which is moved out at the end.
  result_ = std::make_unique<TParameters>();
  pos_ = 1;
  state_ = psIdle;
  token_.clear();
  current_ = nullptr;
  while (state_ != psDone) {
    const int c = ReadChar();
    switch (state_) {
      case psIdle:
        if (c == '-') {
          state_ = psDash;
        } else if (c == '/') {
          token_.clear();
          state_ = psSlashName;
        } else if (c == kEndOfText) {
          state_ = psDone;
        } else if (!IsBlank(c)) {
          StepBack();
          AddArgument(ReadValueToken());
        }
        break;
      case psDash:
        token_.clear();
        if (c == '-') {
          state_ = psLongName;
        } else if (IsBlank(c)) {
          // A lone "-" is a free argument.
          AddArgument("-");
          state_ = psIdle;
        } else {
          // A short name is one character, possibly multi-byte; "-abc" is switch a with the value
          // "bc".
          AppendRestOfCharacter(c, token_);
          state_ = psShortName;
        }
        break;
      case psShortName:
        if (IsSeparator(c)) {
          ResolvePlain();
          state_ = psValue;
        } else if (IsBlank(c)) {
          ResolvePlain();
          state_ = psIdle;
        } else {
          // A character directly after the name starts its value and is read again by the value
          // state.
          StepBack();
          ResolvePlain();
          state_ = psValue;
        }
        break;
      case psLongName:
        if (IsBlank(c)) {
          // A lone "--" is kept as a free argument.
          if (token_.empty())
            AddArgument("--");
          else
            ResolvePlain();
          state_ = psIdle;
        } else if (IsSeparator(c)) {
          ResolvePlain();
          state_ = psValue;
        } else {
          token_ += static_cast<char>(c);
        }
        break;
      case psSlashName:
        if (IsBlank(c)) {
          // Only a slash name ended by a blank may carry an attached value; one ended by "=" or
          // ":" must match whole.
          ResolveSlash();
          state_ = psIdle;
        } else if (IsSeparator(c)) {
          ResolvePlain();
          state_ = psValue;
        } else {
          token_ += static_cast<char>(c);
        }
        break;
      case psValue:
        // Example: "-o=" at the end or "-o= x" reaches a blank or the end here, and that raises an
        // error.
        if (IsBlank(c)) {
          // After a help name there is no parameter: the name as typed is
          // the best there is to show.
          throw ECommandLineParser(Format("Unspecified value for option \"%s\"",
                                          {current_ ? current_->Name : token_}));
        }
        StepBack();
        {
          std::string value = ReadValueToken();
          if (current_) SetValue(*current_, value);
        }
        state_ = psIdle;
        break;
      default:
        throw std::logic_error("Invalid parse state: " + std::to_string(state_));
    }
  }

  // Declared parameters not given on the line join the result as clones holding their defaults.
  if (declared_)
    for (const auto& p : declared_->Items())
      if (!result_->Find(p->Name)) result_->Add(p->Clone());
  // Runs after the defaults are added, so a required parameter that was never given is reported.
  for (const auto& p : result_->Items())
    if (p->Required && !p->Specified)
      throw ECommandLineParser(Format("The \"%s\" parameter is required", {p->Name}));
  return std::move(result_);
}

void TParamParser::ShowHelp() {
  // Without an output stream set in the settings, help goes to standard output.
  std::ostream& out = settings_.output ? *settings_.output : std::cout;
  out << ExpandVersionPlaceholders(helpHeader_.empty()
                                       ? "{ProductName} {ProductVersion} {LegalCopyright}"
                                       : helpHeader_)
      << '\n'
      << '\n';
  WriteParameterList(out);
  out.flush();
  helpShown_ = true;
}

// Each entry is "    -x" or "    --name", padded to 14 units and followed by two blanks, so a
// description starts at column 16, where wrapped lines are indented.
void TParamParser::WriteParameterList(std::ostream& out) {
  if (!declared_) return;
  // Widths count UTF-16 units, as the console's columns did.
  const size_t width = static_cast<size_t>(settings_.helpWidth > 0 ? settings_.helpWidth : 80);
  const size_t indent = 16;
  for (const auto& p : declared_->Items()) {
    std::u16string entry = u"    -";
    std::u16string name = core::Utf8ToUtf16(p->Name);
    if (name.size() > 1) entry += u'-';
    entry += name;
    if (!p->Description.empty()) {
      if (entry.size() < 14) entry.append(14 - entry.size(), u' ');
      entry += u"  " + core::Utf8ToUtf16(p->Description);
    }
    bool first = true;
    std::u16string rest = std::move(entry);
    for (;;) {
      // Later lines are narrower by the indent; a width below one character
      // would never get anywhere.
      const size_t w = first ? width : (width > indent + 1 ? width - indent : 1);
      std::u16string piece;
      if (rest.size() <= w) {
        piece = std::move(rest);
        rest.clear();
      } else {
        // The last blank at or before w ends the line; with none, the text is cut at w units.
        const size_t blank = rest.rfind(u' ', w);
        if (blank == std::u16string::npos) {
          piece = rest.substr(0, w);
          rest = TrimBlanks(std::u16string_view(rest).substr(w));
        } else {
          piece = rest.substr(0, blank);
          rest = TrimBlanks(std::u16string_view(rest).substr(blank + 1));
        }
      }
      if (!first) out << std::string(indent, ' ');
      out << core::Utf16ToUtf8(piece) << '\n';
      first = false;
      if (rest.empty()) break;
    }
  }
}

// Lists only the help spellings no declared parameter takes; with none declared: "Use /?, -h or
// --help to get more information."; with all three declared, an empty string.
std::string TParamParser::GetUsageHint() const {
  std::vector<std::string> names;
  if (!IsDeclared("?")) names.push_back("/?");
  if (!IsDeclared("h")) names.push_back("-h");
  if (!IsDeclared("help")) names.push_back("--help");
  if (names.empty()) return {};
  std::string list = names.front();
  for (size_t i = 1; i < names.size(); ++i)
    list += (i + 1 == names.size() ? " or " : ", ") + names[i];
  return Format("Use %s to get more information.", {list});
}

// --- entry points ---

std::unique_ptr<TParameters> ParseCommandLine(std::string_view commandLine,
                                              TParameterArray declared,
                                              std::string_view helpHeader,
                                              const TParserSettings& settings) {
  TParamParser parser(std::string(commandLine), std::move(declared), std::string(helpHeader),
                      settings);
  try {
    return parser.Parse();
  } catch (const ECommandLineParser& e) {
    const std::string hint = parser.GetUsageHint();
    // Only ECommandLineParser is handled here; other exceptions pass through unchanged.
    if (!settings.consoleProgram) {
      std::string message = std::string(e.what()) + ".";
      if (!hint.empty()) message += " " + hint;
      // A message like "X is required." followed by the hint is thrown again for programs that are
      // not console programs.
      throw ECommandLineParser(message);
    }
    std::ostream& err = settings.errorOutput ? *settings.errorOutput : std::cerr;
    err << e.what() << ".\n";
    if (!hint.empty()) err << hint << '\n';
    // Console programs get the message on the error stream, and the caller receives null.
    return nullptr;
  }
}

std::unique_ptr<TParameters> ParseCommandLine(TParameterArray declared,
                                              std::string_view helpHeader,
                                              const TParserSettings& settings) {
  return ParseCommandLine(JoinCommandLine(ProcessArguments()), std::move(declared), helpHeader,
                          settings);
}

std::vector<std::string> ProcessArguments() {
  // The file holds the arguments separated by NUL bytes, the program first; a final NUL adds no
  // empty argument.
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (i > 0) line += ' ';
    if (i == 0)
      line += Quoted(arg);
    else if (!arg.empty() && (arg.front() == '-' || arg.front() == '/'))
      line += SwitchText(arg);
    else
      line += ValueText(arg);
  }
  return line;
}

int TerminalColumns() {
  winsize ws{};
  // Order: the terminal behind standard output, then COLUMNS if it holds 1 to 9999, then 80.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* columns = getenv("COLUMNS")) {
    int64_t n = 0;
    if (core::TryStrToInt64(columns, n) && n > 0 && n < 10000) return static_cast<int>(n);
  }
  return 80;
}

std::string ExpandVersionPlaceholders(std::string_view text) {
  std::string flags;
#ifndef NDEBUG
  // Flags is "debug" only in builds without NDEBUG and empty otherwise.
  flags = "debug";
#endif
  const std::string program = platform::ExtractFileName(platform::ExecutablePath());
  const std::pair<std::string_view, std::string> values[] = {
      {"InternalName", "pellucid"},
      {"ProductName", std::string(core::kProductName)},
      {"LegalCopyright", std::string(core::kLegalCopyright)},
      {"ProductVersion", std::string(core::kProductVersion)},
      {"FileDescription", "HTML clean-up tool"},
      {"FileVersion",
       std::string(core::kProductVersion) + "." + std::string(core::kBuildNumber)},
      {"OriginalFilename", program.empty() ? "pellucid" : program},
      {"Flags", flags},
  };
  std::string result(text);
  // Each name gets its own pass in table order, case ignored; text inserted by one pass is scanned
  // by the passes of later names.
  for (const auto& [name, value] : values) {
    const std::string placeholder = "{" + std::string(name) + "}";
    std::string out;
    size_t i = 0;
    while (i < result.size()) {
      if (result[i] == '{' && i + placeholder.size() <= result.size() &&
          core::SameText(std::string_view(result).substr(i, placeholder.size()), placeholder)) {
        out += value;
        i += placeholder.size();
      } else {
        out += result[i++];
      }
    }
    result = std::move(out);
  }
  return result;
}

}  // namespace pellucid::options
