#pragma once

// The INI object serializer: writes an object's published properties (and
// its nested objects, string lists, collections and object lists) as UTF-16
// INI text and reads them back; and the property store, which transfers
// properties of several objects into or out of one INI file.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassInfo.h"
#include "options/IniFile.h"

namespace pellucid::options {

// Accepts or refuses a property: (section, property name). An empty filter
// accepts everything; what the caller needs to decide travels in the closure.
using PropertyFilter = std::function<bool(const std::string& section, const std::string& property)>;

// Escapes for values, so that a value holds no blank, no control character
// and no "%" and, for wide text, nothing outside the 7-bit range.
// EscapeAnsi: every byte from 0x00 to 0x20 and "%" become "%" and two
// upper-case hexadecimal digits ("50% off" -> "50%25%20off"); bytes of 0x80
// and above stay.
// EscapeWide (wide text held as UTF-8): every UTF-16 code unit from 0x0000 to
// 0x0020, "%" and every unit of 0x0080 and above become "%" and four
// upper-case hexadecimal digits, surrogates one unit at a time ("a b%é" ->
// "a%0020b%0025%00E9").
// The decoders take 8-bit text in the system code page: a "%" takes the next
// two (four) characters as a hexadecimal number, upper or lower case, any
// other character counting as the digit 0, and emits that byte (code unit);
// near the end it takes what remains (a final "%" emits 0). UnescapeWide
// returns UTF-8; its unescaped characters come through the system code page.
std::string EscapeAnsi(std::string_view bytes);
std::string UnescapeAnsi(std::string_view text);
std::string EscapeWide(std::string_view utf8);
std::string UnescapeWide(std::string_view text);

// The decimal separator of the user's locale, for floats and date-times.
// Taken from the C library's numeric locale on first use; the program never
// switches that locale, so it is "." unless SetDecimalSeparator says
// otherwise (0 goes back to the locale's).
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// General format with up to 15 significant digits and the decimal
// separator: fixed notation when 1E-5 <= |value| < 1E15 ("0.5", "45000.25",
// "-12"), otherwise one digit before the separator and an exponent with no
// plus sign and no leading zeros ("1.5E20", "2E-7"); trailing zeros never
// written; "NAN", "INF", "-INF" for the special values.
std::string FloatToStr(double value);
// Reads that form with the current separator (no other): optional sign,
// digits with at most one separator, optional exponent; surrounding blanks
// allowed. Non-finite results fail.
bool TryStrToFloat(std::string_view text, double& value);

// The text (as UTF-8, line ends kept) of a file's bytes, whatever their
// marker says: UTF-16 LE or BE with byte-order mark (an odd last byte is
// dropped), UTF-8 with byte-order mark, otherwise 8-bit text in the system
// code page.
std::string DecodeText(std::string_view bytes);
// The same cut into lines, which end at CR LF, LF or CR.
std::vector<std::string> DecodeTextLines(std::string_view bytes);

// Reads a text file whatever its marker says (see DecodeText) as UTF-8, whole
// or in lines. Throws platform::SystemError when the file cannot be opened.
std::string ReadTextFile(const std::string& fileName);
std::vector<std::string> ReadTextFileLines(const std::string& fileName);

class TIniSerializer {
 public:
  // Before writing a file, create its folder and missing parents.
  bool CreateFolders = false;

  // False only when CreateFolders is set and the folder cannot be created.
  // Throws platform::SystemError when the file cannot be opened.
  bool SaveObjectToFile(core::TPersistent& obj, const std::string& fileName, bool append,
                        bool recursive, const PropertyFilter& filter,
                        const std::string& rootSection);
  // Appends to `stream` (UTF-16LE bytes; a byte-order mark first when it is
  // empty and nothing was spilled from it). Always true.
  bool WriteObject(core::TPersistent& obj, std::string& stream, bool recursive, bool headerWritten,
                   const PropertyFilter& filter, const std::string& section);

  // Big object trees go out in pieces: when Spill is set, WriteObject hands
  // the stream's text to it and empties the stream whenever the stream holds
  // at least SpillSize bytes after an item of a list or collection.
  std::function<void(std::string_view)> Spill;
  size_t SpillSize = size_t{1} << 17;
  // The same between objects written by the caller.
  void SpillIfFull(std::string& stream);
  void LoadObjectFromFile(core::TPersistent& obj, const std::string& fileName,
                          const PropertyFilter& filter, const std::string& rootSection);
  void LoadObjectFromLines(core::TPersistent& obj, const std::vector<std::string>& lines,
                           const PropertyFilter& filter, const std::string& rootSection);
  // Values that do not convert leave their property unchanged, except for
  // character properties: those raise engine::EConvertError and reading
  // stops there.
  void ReadObject(core::TPersistent& obj, const TIniFile& ini, const PropertyFilter& filter,
                  const std::string& section);
  // Strict reading, for files that must parse completely (projects,
  // options, settings): a line that is no INI line, a value that does not
  // convert (an unknown name in a set, a number out of range), a list count
  // that is not a whole number and a string list that ends early raise
  // EIniFormatError naming the line.
  void SetStrict(bool strict) { strict_ = strict; }

 private:
  bool spilled_ = false;
  bool strict_ = false;
};

// A file that does not parse completely; what() names the line.
class EIniFormatError : public std::runtime_error {
 public:
  EIniFormatError(size_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
  size_t Line() const { return line_; }

 private:
  size_t line_;
};

enum TTransferDirection { tdSave, tdLoad };

// The property store. Section i is sections[i] when given, else the object's
// published "Name" when it has a non-empty one, else its class name. The
// filter is asked (section, property) and, failing that, (class name,
// property). Loading raises engine::EConvertError for a malformed integer or
// an unknown enumeration identifier. Throws platform::SystemError when the
// file cannot be read or written.
void TransferProperties(const std::vector<core::TPersistent*>& objects,
                        const std::vector<std::string>& sections, const std::string& fileName,
                        TTransferDirection direction, bool recursive, const PropertyFilter& filter);

}  // namespace pellucid::options
