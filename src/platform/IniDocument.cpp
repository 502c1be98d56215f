/*
 * Splits INI text into raw lines, and Index builds a table of sections with each one's line range
 * and key lines. Lookups go through these tables. Edits change lines_ directly and then rebuild
 * with Index, except a value rewrite in place, which moves no line. Section names compare through
 * SectionFold and keys through Fold, and the first of any duplicate section or key is the one
 * found. Serialize joins the lines with CR LF, so untouched lines come back exactly as read.
 */
#include "platform/IniDocument.h"

#include "platform/Messages.h"
#include "log/Exception.h"

namespace qm {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Key and the offset where its value starts, for a "key=value" line.
bool SplitKeyLine(std::string_view line, std::string_view* key, size_t* valueStart) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view k = TIniDocument::Trim(line.substr(0, eq));
  if (k.empty()) return false;
  if (key) *key = k;
  size_t v = eq + 1;
  while (v < line.size() && IsBlank(line[v])) ++v;
  if (valueStart) *valueStart = v;
  return true;
}

// Section name of a header line, or false.
bool HeaderName(std::string_view line, std::string_view* name) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '[') return false;
  // The last "]" closes the header, so "[a]b]" names "a]b" and "[a] x" names "a"; a "[" with no
  // "]" after it is not a header.
  const auto close = line.rfind(']');
  if (close == std::string_view::npos || close < i) return false;
  *name = TIniDocument::Trim(line.substr(i + 1, close - i - 1));
  return true;
}

bool IsCommentOrBlank(std::string_view line) {
  std::string_view t = TIniDocument::Trim(line);
  return t.empty() || t.front() == ';';
}
}  // namespace

std::string_view TIniDocument::Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Only ASCII letters are lowered, so bytes of other UTF-8 characters pass through unchanged.
std::string TIniDocument::Fold(std::string_view s) {
  std::string r(Trim(s));
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

void TIniDocument::Clear() {
  lines_.clear();
  finalEol_ = true;
  Utf8Bom = false;
  Index();
}

void TIniDocument::Parse(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  finalEol_ = true;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t lineEnd = end;
    // A CR is removed only where it ends a line, and this includes a last line that has no LF.
    if (lineEnd > start && text[lineEnd - 1] == '\r') --lineEnd;
    lines_.emplace_back(text.substr(start, lineEnd - start));
    // finalEol_ records whether the text ended with LF: "a\n" gives one line and true, "a" gives
    // one line and false, and empty text gives no lines and true.
    if (nl == std::string_view::npos) {
      finalEol_ = false;
      break;
    }
    start = nl + 1;
  }
  Index();
}

std::string TIniDocument::Serialize() const {
  // Reserves room for every line plus CR LF, and for the three-byte mark.
  size_t n = Utf8Bom ? 3 : 0;
  for (const auto& l : lines_) n += l.size() + 2;
  std::string out;
  out.reserve(n);
  if (Utf8Bom) out += "\xEF\xBB\xBF";
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || finalEol_) out += "\r\n";
  }
  return out;
}

void TIniDocument::Index() {
  sections_.clear();
  sectionIndex_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = lines_[i];
    std::string_view name;
    if (HeaderName(line, &name)) {
      // A section runs from its header up to the next header of any name, or to the end of the
      // text.
      if (!sections_.empty()) sections_.back().end = i;
      Section s;
      s.name = std::string(name);
      s.header = i;
      s.end = lines_.size();
      // emplace keeps an existing entry, so a second section with the same folded name is indexed
      // but is never found by name.
      sectionIndex_.emplace(SectionFold(name), sections_.size());
      sections_.push_back(std::move(s));
      continue;
    }
    // Key lines before the first header are not indexed, so no lookup can read them.
    if (sections_.empty() || IsCommentOrBlank(line)) continue;
    std::string_view key;
    if (SplitKeyLine(line, &key, nullptr)) {
      Section& s = sections_.back();
      s.keyLines.push_back(i);
      // Only the first line of a repeated key goes into keyIndex, but every occurrence is listed
      // in keyLines.
      s.keyIndex.emplace(Fold(key), i);
    }
  }
}

const TIniDocument::Section* TIniDocument::FindSection(const std::string& name) const {
  auto it = sectionIndex_.find(SectionFold(name));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

std::string TIniDocument::Value(const std::string& section, const std::string& key, bool* found) const {
  *found = false;
  const Section* s = FindSection(section);
  if (!s) return {};
  auto it = s->keyIndex.find(Fold(key));
  if (it == s->keyIndex.end()) return {};
  *found = true;
  const std::string& line = lines_[it->second];
  size_t v = 0;
  SplitKeyLine(line, nullptr, &v);
  // The value is trimmed of the blanks after "=" and of those at the end of the line.
  return std::string(Trim(std::string_view(line).substr(v)));
}

bool TIniDocument::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

std::vector<std::string> TIniDocument::Sections() const {
  std::vector<std::string> r;
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sectionIndex_.at(SectionFold(sections_[i].name)) == i) r.push_back(sections_[i].name);
  return r;
}

std::vector<std::string> TIniDocument::Keys(const std::string& section) const {
  std::vector<std::string> r;
  for (const auto& e : Entries(section)) r.push_back(e.first);
  return r;
}

std::vector<std::pair<std::string, std::string>> TIniDocument::Entries(const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> r;
  const Section* s = FindSection(section);
  if (!s) return r;
  for (size_t line : s->keyLines) {
    std::string_view key;
    size_t v = 0;
    SplitKeyLine(lines_[line], &key, &v);
    if (s->keyIndex.at(Fold(key)) != line) continue;  // a later duplicate
    r.emplace_back(std::string(key), std::string(Trim(std::string_view(lines_[line]).substr(v))));
  }
  return r;
}

void TIniDocument::CheckName(const std::string& name, bool isKey) {
  std::string_view t = Trim(name);
  // The name is checked as given; the trimmed form is used only for the emptiness and
  // first-character tests.
  bool bad = t.empty() || name.find_first_of("\r\n") != std::string::npos;
  if (isKey && !bad) bad = name.find('=') != std::string::npos || t.front() == '[' || t.front() == ';';
  if (bad) throw Exception(msg::InvalidIniName(name));
}

void TIniDocument::AddSection(const std::string& section) {
  CheckName(section, false);
  if (FindSection(section)) return;
  // A blank line separates the new header from non-blank text above it.
  if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
  lines_.push_back("[" + section + "]");
  finalEol_ = true;
  Index();
}

void TIniDocument::AddComment(const std::string& section, const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) throw Exception(msg::LineBreakInIni(section, ";"));
  AddSection(section);
  const Section* s = FindSection(section);
  const std::string line = "; " + text;
  // Only the section's own range is searched for an identical comment line.
  for (size_t i = s->header + 1; i < s->end; ++i)
    if (lines_[i] == line) return;
  // When the header is the last line, the comment becomes the last line, so the text then ends
  // with a line break.
  if (s->header + 1 == lines_.size()) finalEol_ = true;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(s->header + 1), line);
  Index();
}

void TIniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
  CheckName(section, false);
  CheckName(key, true);
  if (value.find_first_of("\r\n") != std::string::npos) throw Exception(msg::LineBreakInIni(section, key));
  const Section* s = FindSection(section);
  if (!s) {
    AddSection(section);
    lines_.push_back(key + "=" + value);
    Index();
    return;
  }
  auto it = s->keyIndex.find(Fold(key));
  if (it != s->keyIndex.end()) {
    std::string& line = lines_[it->second];
    size_t v = 0;
    SplitKeyLine(line, nullptr, &v);
    // The key and everything up to the value start stay as written, so "Name = old" set to "new"
    // becomes "Name = new"; no line moves, so Index is not needed.
    line.resize(v);
    line += value;
    return;  // structure unchanged
  }
  // A new key goes after the section's last key line, or straight after the header when it has
  // none, so trailing comments and blank lines stay below it.
  const size_t at = s->keyLines.empty() ? s->header + 1 : s->keyLines.back() + 1;
  if (at == lines_.size()) finalEol_ = true;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
  Index();
}

void TIniDocument::DeleteKey(const std::string& section, const std::string& key) {
  const Section* s = FindSection(section);
  if (!s) return;
  const std::string folded = Fold(key);
  std::vector<size_t> drop;
  for (size_t line : s->keyLines) {
    std::string_view k;
    SplitKeyLine(lines_[line], &k, nullptr);
    if (Fold(k) == folded) drop.push_back(line);
  }
  if (drop.empty()) return;
  // Lines are erased from the highest index down, so the indices still to be erased stay valid.
  for (auto it = drop.rbegin(); it != drop.rend(); ++it)
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  Index();
}

void TIniDocument::EraseSection(const std::string& section) {
  const std::string folded = SectionFold(section);
  bool any = false;
  // Walking from the last section keeps the header and end of earlier sections valid while later
  // ranges are erased; lines before the first header are never removed.
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
    if (SectionFold(it->name) != folded) continue;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(it->end));
    any = true;
  }
  if (any) Index();
}

std::vector<size_t> TIniDocument::MalformedLines() const {
  std::vector<size_t> r;
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = lines_[i];
    std::string_view name;
    // Key lines before the first header count as well formed here, even though no lookup reaches
    // them.
    if (IsCommentOrBlank(line) || HeaderName(line, &name) || SplitKeyLine(line, nullptr, nullptr)) continue;
    r.push_back(i);
  }
  return r;
}

}  // namespace qm
