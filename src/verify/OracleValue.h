#pragma once
// Values of an Oracle table compared with their source, by the column's
// kind, without the writer's conversions.
//
// Both sides become one key text per value; equal keys mean the target
// holds what the source held:
// - numbers (NUMBER, INTEGER, FLOAT(b), DECIMAL): the value after the
//   column's scale (rounded half away from zero, as Oracle stores it);
//   whole values as their exact digits ("i:-1250"), others as the double
//   nearest to them, written shortest ("d:0.30000000000000004"), so a value
//   stored with all the digits a double needs matches its source double and
//   one cut to fewer digits does not;
// - BINARY_DOUBLE and BINARY_FLOAT: the bits of the double (or float), as
//   16 (or 8) hexadecimal digits, big-endian;
// - DATE: "YYYY-MM-DD HH:MM:SS"; TIMESTAMP(n): with the fraction rounded to
//   n digits, trailing zeros dropped;
// - text: its bytes (CHAR and NCHAR without the blanks that pad them);
// - BLOB: its bytes; RAW: its bytes as hexadecimal digits (upper case).
// The target side reads each column through OracleReadExpression, whose
// text forms these keys read back.
#include <cstdint>
#include <string>
#include <string_view>

#include "verify/DateText.h"

namespace qm {

enum class TOracleColumnClass { Number, BinaryDouble, BinaryFloat, Date, Timestamp, Text, PaddedText, Blob, Raw, Other };

struct TOracleColumnType {
  TOracleColumnClass Class = TOracleColumnClass::Other;
  int Scale = -1;           // Number: digits after the point it keeps; -1 any
  int FractionDigits = 6;   // Timestamp: TIMESTAMP(n)
};

// The kind of a column from its type as the dictionary or a CREATE TABLE
// names it ("NUMBER(10,2)", "VARCHAR2(60 CHAR)", "TIMESTAMP(3)", "CHAR(2)").
TOracleColumnType ClassifyOracleType(std::string_view type);

// The select-list expression that reads a column (already quoted) in the
// text form the keys below read: numbers with TO_CHAR(..., 'TM9') and '.'
// as decimal character, dates and timestamps as ISO texts, binary floating
// point numbers as the hexadecimal digits of their bits.
std::string OracleReadExpression(const TOracleColumnType& type, const std::string& quotedColumn);

// Keys of number values for a column of scale (-1: none). A decimal text:
// optional sign, digits with one optional point, optional exponent
// ("1250.50", ".5", "-1.2E+03"), blanks around it ignored; false for any
// other text.
bool NumberKeyOfDecimal(std::string_view text, int scale, std::string& out);
void NumberKeyOfInteger(int64_t value, int scale, std::string& out);
// False for infinities and NaN (which no NUMBER holds).
bool NumberKeyOfDouble(double value, int scale, std::string& out);
// BINARY_DOUBLE / BINARY_FLOAT: the bits of the source double (as a float
// for single), as the read expression gives them.
void BinaryKeyOfDouble(double value, bool single, std::string& out);
// Upper-case hexadecimal digits of bytes (a RAW column read back).
std::string HexKey(std::string_view bytes);

// The key of a moment: "YYYY-MM-DD HH:MM:SS", with ".f" (fractionDigits
// at most, rounded, trailing zeros dropped) when fractionDigits > 0.
std::string MomentKey(const TDateParts& d, int fractionDigits);
// A two-digit year as Oracle's RR reads it in currentYear: 00-49 in the
// century of currentYear when its last two digits are below 50 (else the
// next), 50-99 in the previous century when they are below 50 (else this).
int YearOfTwoDigits(int yy, int currentYear);

}  // namespace qm
