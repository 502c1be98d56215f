#pragma once
// Statement parameters of the data-access layer.
//
// A statement text names its parameters as ":name". The names are found when
// the text is set (ParseSqlParamNames); a name that appears several times is
// ONE parameter, and names compare without regard to case. Callers look a
// parameter up by name once and keep its index or reference for the rows
// that follow.
//
// Every parameter holds one value per array row (normally one row). Values
// keep their storage between rows: setting a text of the same or a smaller
// size as before allocates nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FieldType.h"

namespace qm {

// What a value currently holds.
enum class TUniValueKind { Null, Text, Integer, Float, Boolean, Decimal, Bytes };

// One bound value. Text, Decimal and Bytes share one buffer.
class TUniValue {
 public:
  TUniValueKind Kind() const { return kind_; }
  bool IsNull() const { return kind_ == TUniValueKind::Null; }

  void SetNull() { kind_ = TUniValueKind::Null; }
  void SetText(std::string_view text) { SetBuffer(TUniValueKind::Text, text); }
  void SetInteger(int64_t v) {
    kind_ = TUniValueKind::Integer;
    int_ = v;
  }
  void SetFloat(double v) {
    kind_ = TUniValueKind::Float;
    float_ = v;
  }
  void SetBoolean(bool v) {
    kind_ = TUniValueKind::Boolean;
    bool_ = v;
  }
  // An exact decimal number as text ("-123.4500", "1E+30" is not accepted by
  // every provider: use plain digits with an optional sign and one ".").
  // Providers bind it without going through a binary floating-point value.
  void SetDecimal(std::string_view digits) { SetBuffer(TUniValueKind::Decimal, digits); }
  // Raw bytes (also used for large objects, see TUniParam::SetLob).
  void SetBytes(std::string_view bytes) { SetBuffer(TUniValueKind::Bytes, bytes); }

  // Text, Decimal and Bytes: the held bytes; other kinds: empty.
  std::string_view Buffer() const {
    return (kind_ == TUniValueKind::Text || kind_ == TUniValueKind::Decimal || kind_ == TUniValueKind::Bytes)
               ? std::string_view(buf_)
               : std::string_view();
  }
  int64_t Integer() const { return int_; }
  double Float() const { return float_; }
  bool Boolean() const { return bool_; }

 private:
  void SetBuffer(TUniValueKind kind, std::string_view data) {
    kind_ = kind;
    buf_.assign(data.data(), data.size());
  }
  TUniValueKind kind_ = TUniValueKind::Null;
  int64_t int_ = 0;
  double float_ = 0;
  bool bool_ = false;
  std::string buf_;
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput };

// A named parameter: its data kind (DataType: tells a provider how to bind a
// NULL and whether a text or bytes value is a large object), its direction
// and its values. The single-row setters write row 0.
class TUniParam {
 public:
  explicit TUniParam(std::string name) : name_(std::move(name)), values_(1) {}

  const std::string& Name() const { return name_; }
  TFieldType DataType = TFieldType::ftUnknown;
  TParamType ParamType = ptInput;
  // The target column keeps its text in the national character set
  // (NVARCHAR2, NCHAR, NCLOB): providers that tell the forms apart bind the
  // text in the national form.
  bool National = false;

  // Back to NULL (row 0); DataType is kept.
  void Clear() { values_[0].SetNull(); }
  void SetNull() { values_[0].SetNull(); }
  void SetNull(TFieldType kind) {
    DataType = kind;
    values_[0].SetNull();
  }
  void SetAsString(std::string_view text) { values_[0].SetText(text); }
  // Text that the target keeps as national (wide) characters: sets DataType
  // to ftWideString. The text is UTF-8 like every text of the layer.
  void SetAsWideString(std::string_view text) {
    DataType = TFieldType::ftWideString;
    values_[0].SetText(text);
  }
  void SetAsInteger(int64_t v) { values_[0].SetInteger(v); }
  void SetAsFloat(double v) { values_[0].SetFloat(v); }
  void SetAsBoolean(bool v) { values_[0].SetBoolean(v); }
  void SetAsDecimal(std::string_view digits) { values_[0].SetDecimal(digits); }
  void SetAsBytes(std::string_view bytes) { values_[0].SetBytes(bytes); }
  // A large object of the given kind: text kinds (ftMemo, ftWideMemo,
  // ftFmtMemo, ftOraClob) keep the data as text, all others as bytes.
  void SetLob(std::string_view data, TFieldType kind);

  bool IsNull() const { return values_[0].IsNull(); }

  // Array rows. ValueCount is set by the owning query's ArraySize.
  int ValueCount() const { return static_cast<int>(values_.size()); }
  void SetValueCount(int n) { values_.resize(n < 1 ? 1 : static_cast<size_t>(n)); }
  TUniValue& Value(int row = 0) { return values_[static_cast<size_t>(row)]; }
  const TUniValue& Value(int row = 0) const { return values_[static_cast<size_t>(row)]; }

 private:
  std::string name_;
  std::vector<TUniValue> values_;
};

// The parameters of one statement text, in the order their names first
// appear. References stay valid until the statement text changes.
class TUniParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TUniParam& operator[](int i) { return *items_[static_cast<size_t>(i)]; }
  const TUniParam& operator[](int i) const { return *items_[static_cast<size_t>(i)]; }
  // -1 when absent (case-insensitive).
  int IndexOf(std::string_view name) const;
  TUniParam* FindParam(std::string_view name);
  // Raises qm::Exception "Parameter '<name>' not found" when absent.
  TUniParam& ParamByName(std::string_view name);

  // Replaces the list by one parameter per name (names as given, no check).
  void Assign(const std::vector<std::string>& names);
  // Sets ValueCount of every parameter.
  void SetValueCount(int n);
  // Pointers to all parameters in order (what providers receive).
  const std::vector<TUniParam*>& Pointers() const { return ptrs_; }

 private:
  std::vector<std::unique_ptr<TUniParam>> items_;
  std::vector<TUniParam*> ptrs_;
};

// The distinct ":name" parameter names of a statement text in order of first
// appearance (a repeated name, in any letter case, counts once; the first
// spelling is kept). Skipped: string literals '...', quoted names "..." [..]
// `..`, comments (-- to end of line, /* */), "::" and ":=" and a ":" that is
// not followed by a letter, digit or "_".
std::vector<std::string> ParseSqlParamNames(std::string_view sql);

// True for the text large-object kinds (ftMemo, ftFmtMemo, ftWideMemo, ftOraClob).
bool IsTextLobFieldType(TFieldType t);
// True for the binary large-object kinds (ftBlob, ftGraphic, ftOraBlob).
bool IsBinaryLobFieldType(TFieldType t);

}  // namespace qm
