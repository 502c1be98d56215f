#pragma once
// TDataConvertModel: the base of every options object of a session. Each
// object writes its keys into one section of a session file, reads them back,
// compares itself with another object of its class, refreshes live state and
// describes itself for the log. A whole session is one flat section.
//
// Also the text rules shared by the options' list keys.
#include <string>
#include <string_view>
#include <vector>

#include "base/ClassName.h"

namespace qm {

class TMyIniFile;
struct TSessionSides;

class TDataConvertModel {
 public:
  virtual ~TDataConvertModel() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  // Binds the object, and the options it holds, to the database sides of
  // its session (which must outlive it). A schema option starts at its
  // side's current schema. Unbound objects see no sides.
  virtual void BindSides(const TSessionSides& sides) { sides_ = &sides; }
  const TSessionSides& Sides() const;

  // Writes the object's keys into the section.
  virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
  // Reads the object's keys from the section.
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  // True when other, of the same class, would write the same keys.
  virtual bool IsSame(const TDataConvertModel& other) const = 0;
  // Re-reads live state that depends on the loaded keys.
  virtual void Refresh() {}
  // Raises when the options cannot be written as they are (checked for every
  // object before a session file is written, so that nothing is half saved).
  virtual void CheckSavable() const {}
  // "DataConvertModel class " + the class name; subclasses append lines.
  virtual void GetDescription(std::string& text) const;

 private:
  const TSessionSides* sides_ = nullptr;
};

// Opens a session file for reading: the name expanded to a full path.
std::string ExpandFileName(const std::string& fileName);

// The whole text of a session file, decoded as the INI reader decodes it
// (UTF-8, UTF-16 LE or BE with a byte-order mark, or Windows-1252); empty
// when the file cannot be read.
std::string ReadSessionFileText(const std::string& fileName);

// Splits a list key: the whole text is trimmed; every piece up to the next
// separator is an entry and the rest after the last separator is always
// added ("a|" gives "a" and ""). An empty text gives one empty entry.
std::vector<std::string> SplitSessionList(std::string_view text, char separator);
std::string JoinSessionList(const std::vector<std::string>& items, char separator);

// Comma-delimited text: items joined by ","; an item holding a blank, a
// comma, a double quotation mark or a control character is quoted with inner
// quotation marks doubled. Reading also splits at blanks outside quotes.
std::string ToCommaText(const std::vector<std::string>& items);
std::vector<std::string> FromCommaText(std::string_view text);

// Multi-line texts in one INI value: every line end (CR LF, LF or CR) is
// stored as "{<br>}" and read back as CR LF.
inline constexpr const char* kLineBreakMarker = "{<br>}";
std::string EncodeLineBreaks(std::string_view text);
std::string DecodeLineBreaks(std::string_view text);

// Boolean text of a composed value: "-1" or "0".
inline const char* BoolText(bool value) { return value ? "-1" : "0"; }
// Lenient: a number other than 0, or the word true, is true; 0 or false is
// false; anything else gives false and sets *ok to false.
bool ParseBoolText(std::string_view text, bool* ok);

// A count read from a session file (LoadRows, SkipRows, ErrorsToAllow):
// def when the key is missing or empty; a value that is not a whole number
// of 0 or more is refused with the file, the key and the value.
int64_t ReadCountValue(const TMyIniFile& ini, const std::string& section, const std::string& key, int64_t def);

// A key read with fallbacks: the first of keys whose value is not empty.
std::string ReadStringWithFallback(const TMyIniFile& ini, const std::string& section,
                                   const std::vector<std::string>& keys);

}  // namespace qm
