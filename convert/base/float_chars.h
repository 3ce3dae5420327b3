// Floats as text: the shortest decimal text that reads back as the same
// float (std::to_chars's plain form), and a double with a fixed number of
// decimals. emscripten 3.1.6's standard library has no floating-point
// std::to_chars; there the same texts come from a search with snprintf.
#ifndef ORVEL_CONVERT_BASE_FLOAT_CHARS_H
#define ORVEL_CONVERT_BASE_FLOAT_CHARS_H

#include <cstddef>

namespace ot {

// Room that both functions need at most for a float or for a double with up
// to 3 decimals.
constexpr size_t kFloatCharsRoom = 32;
constexpr size_t kFixedCharsRoom = 400;

// Writes f's shortest text at p (room for kFloatCharsRoom) and returns its end:
// the fewest significant digits that read back as f, in the fixed or the
// scientific form, whichever is shorter (fixed on a tie), as "1.5", "1e-45",
// "123456792", "inf", "-nan" (a whole number with its exact digits).
char* putShortestFloat(char* p, float f);
// The same by a search over snprintf's correctly rounded digits, on every
// target (what putShortestFloat uses where std::to_chars is missing).
char* putShortestFloatBySearch(char* p, float f);

// Writes v with `decimals` decimals (%.*f; room for kFixedCharsRoom with up to
// 3 decimals) and returns its end.
char* putFixed(char* p, double v, int decimals);

}  // namespace ot

#endif
