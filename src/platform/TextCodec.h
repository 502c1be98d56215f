#pragma once
// Decoding of text files into the program's UTF-8 text.
#include <string>
#include <string_view>

namespace qm {

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

// True when bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// Windows-1252 bytes to UTF-8 (the five unassigned bytes map to the C1
// controls of the same value, as the platform's converter does).
std::string Windows1252ToUtf8(std::string_view bytes);
// A byte-order mark selects UTF-8 or UTF-16 LE/BE (the mark is dropped);
// without one the bytes are UTF-8, or Windows-1252 when not valid UTF-8.
// Broken UTF-16 (odd length, lone surrogates) decodes to U+FFFD.
std::string DecodeText(std::string_view bytes, TTextEncoding* detected = nullptr);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace qm
