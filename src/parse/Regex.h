#pragma once
// A compiled Perl-compatible regular expression with the program's default
// options: case-sensitive, single line ("^"/"$" at the ends of the subject,
// "$" also before a final line break, "." stops at line breaks), UTF mode
// that tolerates invalid UTF-8 in the subject, line breaks of any
// convention, ASCII-only \d \s \w. An empty subject never matches.
//
// Compile a TRegex once (per process or per object) and keep a TRegexMatch
// per user; matching then allocates nothing.
#include <cstddef>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace qm {

class TRegexMatch;

class TRegex {
 public:
  // Raises qm::Exception for an invalid pattern.
  explicit TRegex(std::string_view pattern);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;
  TRegex(TRegex&& other) noexcept;
  TRegex& operator=(TRegex&&) = delete;

  const std::string& Pattern() const { return pattern_; }
  int CaptureCount() const { return captureCount_; }

  // True when the pattern matches subject at or after offset; the groups go
  // into match. A failure of the engine (limits) counts as no match.
  bool Match(std::string_view subject, TRegexMatch& match, std::size_t offset = 0) const;
  // Match without groups.
  bool Matches(std::string_view subject) const;

 private:
  std::string pattern_;
  pcre2_real_code_8* code_ = nullptr;
  int captureCount_ = 0;
};

// Reusable match results; holds up to kMaxGroups capture groups.
class TRegexMatch {
 public:
  static constexpr int kMaxGroups = 31;
  TRegexMatch();
  ~TRegexMatch();
  TRegexMatch(const TRegexMatch&) = delete;
  TRegexMatch& operator=(const TRegexMatch&) = delete;

  // Number of groups reported by the last match (0 = whole match only);
  // trailing unset groups are not counted.
  int GroupCount() const { return count_ - 1; }
  bool GroupSet(int i) const;
  // Text of group i (0 = whole match); empty when unset.
  std::string_view Group(int i) const;
  std::size_t GroupStart(int i) const;
  std::size_t GroupEnd(int i) const;

 private:
  friend class TRegex;
  pcre2_real_match_data_8* data_ = nullptr;
  std::string_view subject_;
  int count_ = 0;
};

}  // namespace qm
