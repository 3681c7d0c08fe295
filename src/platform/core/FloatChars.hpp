#pragma once

#include <system_error>

namespace platform {

// Floating-point numbers to and from text, independent of the locale: std::from_chars and
// std::to_chars where the standard library has them for floating point, an equivalent built on
// the C library where it does not (the libc++ of the web build).
class FloatChars {
  public:
    struct Parsed {
        const char* ptr;
        std::errc ec;
    };

    // As std::from_chars in the general format: an optional '-' (no '+', no spaces), digits with an
    // optional point and exponent, or inf / nan. ptr is past the number; value is left alone when
    // no number starts at first (invalid_argument) or it does not fit (result_out_of_range).
    static Parsed Parse(const char* first, const char* last, double& value);
    static Parsed Parse(const char* first, const char* last, float& value);

    // As std::to_chars without a format: the shortest text that reads back as the same value, in
    // the plain or the scientific form, whichever is shorter. Returns the end; `last - first`
    // must hold 32 characters.
    static char* Format(char* first, char* last, double value);
    static char* Format(char* first, char* last, float value);

    // The equivalent on the C library, used where the standard library lacks these; public so that
    // it can be checked against the standard library wherever that has them.
    static Parsed PortableParse(const char* first, const char* last, double& value);
    static Parsed PortableParse(const char* first, const char* last, float& value);
    static char* PortableFormat(char* first, char* last, double value);
    static char* PortableFormat(char* first, char* last, float value);
};

}  // namespace platform
