#pragma once

// The INI object serializer: writes an object's published properties (and
// its nested objects, string lists, collections and object lists) as UTF-16
// INI text and reads them back; and the property store, which transfers
// properties of several objects into or out of one INI file.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassInfo.h"

namespace pellucid::options {

// Accepts or refuses a property: (section, property name).
using PropertyFilter = std::function<bool(const std::string& section, const std::string& property)>;

// The in-memory INI structure: sections of key=value lines, names compared
// without regard to case; a section that occurs twice is read from its last
// occurrence; a section without lines counts as absent.
class TIniFile;

// Escapes for values: see the implementation for the exact forms.
std::string EscapeAnsi(std::string_view bytes);
std::string UnescapeAnsi(std::string_view text);
std::string EscapeWide(std::string_view utf8);
std::string UnescapeWide(std::string_view text);

// Reads a text file whatever its marker says (UTF-16 LE/BE with BOM, UTF-8
// with BOM, else 8-bit text in the system code page) into lines of UTF-8.
// Throws platform::SystemError when the file cannot be opened.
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
  // empty). Always true.
  bool WriteObject(core::TPersistent& obj, std::string& stream, bool recursive,
                   bool headerWritten, const PropertyFilter& filter, const std::string& section);
  void LoadObjectFromFile(core::TPersistent& obj, const std::string& fileName,
                          const PropertyFilter& filter, const std::string& rootSection);
  void LoadObjectFromLines(core::TPersistent& obj, const std::vector<std::string>& lines,
                           const PropertyFilter& filter, const std::string& rootSection);
  void ReadObject(core::TPersistent& obj, const TIniFile& ini, const PropertyFilter& filter,
                  const std::string& section);
};

enum TTransferDirection { tdSave, tdLoad };

void TransferProperties(const std::vector<core::TPersistent*>& objects,
                        const std::vector<std::string>& sections, const std::string& fileName,
                        TTransferDirection direction, bool recursive,
                        const PropertyFilter& filter);

}  // namespace pellucid::options
