#pragma once

#include <cstddef>
#include <locale>
#include <string>
#include <string_view>

#include "qor/independent/Export.hpp"

// Real numbers as text in the classic ("C") locale: a '.' before the
// decimals and no grouping of digits, whatever the process's global C locale
// (setlocale) and global C++ locale (std::locale::global) say. SQL text,
// values SQLite hands back as text, stored files and configurations are
// written and read through these, because the server's localisation or any
// library may switch the global locales to one that writes "1,5".
//
// Integers need nothing of the kind: std::to_string of an integer and
// std::stoi and its kin ignore the locale's decimal point and grouping.
// Streams do not: an std::ostringstream takes the global C++ locale when it
// is made and groups integers as that locale says, so a stream whose text is
// stored or parsed again is imbued with std::locale::classic().
//
// All functions are pure and may be called from any thread at the same time,
// also while another thread changes a global locale.

namespace qor::independent {

// `value` in fixed notation with `decimals` decimals, rounded to nearest (ties
// to even), as printf("%.*f") writes it in the "C" locale; with the default of
// six decimals the text std::to_string(float or double) gives in that locale.
// Infinities and NaNs give "inf", "-inf", "nan" or "-nan". `decimals` below 0
// counts as 0.
QOR_INDEPENDENT_API std::string fixedText(double value, int decimals = 6);

// `value` with at most `significantDigits` significant digits, trailing zeros
// dropped, in fixed or scientific notation as printf("%.*g") chooses in the
// "C" locale; with the default of six the text an std::ostream in the classic
// locale writes for a float or double at its default precision. Non-finite
// values as fixedText. `significantDigits` below 1 counts as 1.
QOR_INDEPENDENT_API std::string generalText(double value, int significantDigits = 6);

// What a read took from its text: `length` characters (0 when the text does
// not start with a number), and whether the number lay beyond the range of
// the type read.
struct NumberExtent {
  std::size_t length = 0;
  bool outOfRange = false;
};

// The number at the start of `text`, read as std::strtof and std::strtod read
// it in the "C" locale: leading white space (" \t\n\v\f\r") skipped, an
// optional sign, then the longest decimal number ("1", "1.", ".5", "1.5e-3"),
// hexadecimal number ("0x1.8p3"), "inf", "infinity" or "nan" (letters in
// either case); the rest of the text is ignored. A text without a number gives
// 0 and length 0. A number too large for the type gives an infinity of its
// sign and one too small even for a subnormal value a zero of its sign, both
// with outOfRange set; a subnormal result counts as in range. `extent` may be
// null.
QOR_INDEPENDENT_API float readFloat(std::string_view text, NumberExtent* extent = nullptr);
QOR_INDEPENDENT_API double readDouble(std::string_view text, NumberExtent* extent = nullptr);

// The float at the start of `text` (a null text reads as empty): with
// `localeIndependent` as readFloat reads it, whatever the locales say;
// without, as the C library's std::strtof reads it in the process's current
// C locale. A text that does not start with a number gives 0.
QOR_INDEPENDENT_API float strtof(char const* text, bool localeIndependent);

// A numpunct facet whose decimal point is `DecimalPoint` and whose other
// answers are the classic ones (no grouping), for a stream that must write
// or read numbers the same way under any global locale:
//   stream.imbue(std::locale(std::locale::classic(), new punct_facet<char, '.'>));
// Made with a reference count of 0 by default, so the locale owns it.
template <typename CharT, CharT DecimalPoint>
class punct_facet : public std::numpunct<CharT> {
 public:
  explicit punct_facet(std::size_t references = 0) : std::numpunct<CharT>(references) {}

 protected:
  CharT do_decimal_point() const override { return DecimalPoint; }
};

}  // namespace qor::independent
