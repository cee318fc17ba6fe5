#pragma once

// The contract between the decoding driver and the two name decoders; the
// driver treats them alike.
//
// - `name` is a writable working copy in a block two bytes longer than the
//   name: the text, its NUL and one more zero byte. A decoder may read up to
//   and including that last byte, never further.
// - The decoder writes the text into `out` and ends it with a NUL when it fits.
// - It always sets `*error`, `*overflow` and `*required_size`.
// - `*error` is 0 when the whole name was decoded and the text fits; nonzero
//   otherwise (also for an overflow, and when a work or depth limit was passed).
// - `*overflow` is nonzero when the text and its NUL did not fit; the driver
//   then ignores the buffer's contents.
// - `*required_size` is the size `out` must have for a second run on the same
//   name to succeed; after an overflow it is larger than `out_size`.
// - `full_decode` is 1 or 0.
// A decoder keeps nothing between calls: its result depends only on its
// arguments.

#include <cstddef>
#include <cstdint>

namespace ofs {

// The native double-underscore scheme.
void decode_native_name(char* name, char* out, std::size_t out_size, std::uint32_t* error, std::uint32_t* overflow,
                        std::size_t* required_size, int full_decode);

// The IA-64 "_Z" scheme.
void decode_ia64_name(char* name, char* out, std::size_t out_size, std::uint32_t* error, std::uint32_t* overflow,
                      std::size_t* required_size, int full_decode);
// The same for a caller that knows the name's length (name[length] is its NUL).
void decode_ia64_name(char* name, std::size_t length, char* out, std::size_t out_size, std::uint32_t* error,
                      std::uint32_t* overflow, std::size_t* required_size, int full_decode);

}  // namespace ofs
