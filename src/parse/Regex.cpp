// Compiles a pattern once with PCRE2 in UTF mode that tolerates invalid UTF-8, tries to
// JIT-compile it, and records its capture count. Matching writes into a caller-owned TRegexMatch,
// whose match data is allocated once with room for kMaxGroups + 1 offset pairs. The compile and
// match contexts are process-wide statics, created on first use and shared by every pattern. A
// TRegexMatch keeps a view of the subject, so its groups are valid only while that subject text
// lives.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "parse/Regex.h"

#include <pcre2.h>

#include <memory>

#include "log/Exception.h"
#include "parse/Messages.h"

namespace qm {

namespace {

// Shared compile context: line breaks of any convention.
pcre2_compile_context* CompileContext() {
  static pcre2_compile_context* ctx = [] {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(c, PCRE2_NEWLINE_ANY);
    return c;
  }();
  return ctx;
}

// Bounds the work of one match so that a hostile or huge value fails
// instead of running away.
pcre2_match_context* MatchContext() {
  static pcre2_match_context* ctx = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, 10'000'000);
    pcre2_set_depth_limit(c, 100'000);
    return c;
  }();
  return ctx;
}

}  // namespace

TRegex::TRegex(std::string_view pattern) : pattern_(pattern) {
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                        PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &errOffset, CompileContext());
  if (!code_) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    throw Exception(std::string(msg::kRegexCompileError) + pattern_ + ": " + reinterpret_cast<const char*>(buf));
  }
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // interpreted when JIT is unavailable
  uint32_t n = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &n);
  captureCount_ = static_cast<int>(n);
}

TRegex::TRegex(TRegex&& other) noexcept
    : pattern_(std::move(other.pattern_)), code_(other.code_), captureCount_(other.captureCount_) {
  // The moved-from object no longer owns the compiled code, so its destructor frees nothing and
  // the code is freed only once.
  other.code_ = nullptr;
}

TRegex::~TRegex() {
  if (code_) pcre2_code_free(code_);
}

bool TRegex::Match(std::string_view subject, TRegexMatch& match, std::size_t offset) const {
  match.count_ = 0;
  match.subject_ = subject;
  // The count is reset first, so a failed match leaves every group unset. An offset past the end
  // is treated as no match rather than handed to the engine.
  if (subject.empty() || offset > subject.size()) return false;
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset, 0, match.data_,
                       MatchContext());
  // A return of 0 means every offset pair was filled. With 40 groups, count_ becomes 32, so groups
  // 0 to 31 stay readable.
  if (rc == 0) rc = TRegexMatch::kMaxGroups + 1;  // more groups than the match data holds
  // Covers plain no-match as well as engine errors such as the match or depth limit.
  if (rc < 0) return false;
  match.count_ = rc;
  return true;
}

bool TRegex::Matches(std::string_view subject) const {
  // Per thread, so concurrent callers never share match data, and each thread allocates it only
  // once.
  thread_local TRegexMatch m;
  return Match(subject, m);
}

TRegexMatch::TRegexMatch() : data_(pcre2_match_data_create(kMaxGroups + 1, nullptr)) {
  if (!data_) throw std::bad_alloc();
}

TRegexMatch::~TRegexMatch() { pcre2_match_data_free(data_); }

bool TRegexMatch::GroupSet(int i) const {
  if (i < 0 || i >= count_) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
  // A group within count_ may still be unset: (a)|(b) matching "b" gives count 3 with group 1
  // unset.
  return ov[2 * i] != PCRE2_UNSET;
}

std::string_view TRegexMatch::Group(int i) const {
  if (!GroupSet(i)) return {};
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
  return subject_.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
}

std::size_t TRegexMatch::GroupStart(int i) const {
  return GroupSet(i) ? pcre2_get_ovector_pointer(data_)[2 * i] : 0;
}

std::size_t TRegexMatch::GroupEnd(int i) const {
  return GroupSet(i) ? pcre2_get_ovector_pointer(data_)[2 * i + 1] : 0;
}

}  // namespace qm
