// Death texts: the script's obituary and suicide quotes filled with player names.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the format into out (at most size - 1 characters and a NUL), each "%s" replaced by the next of the count
// names (an empty text once they run out) and every other character, "%" signs included, as it stands: a quote of
// the scripts is never used as a printf format. Returns the length written.
size_t Player_FormatNames(char *out, size_t size, const char *format, const char *const *names, int32_t count);
