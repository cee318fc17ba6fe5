#pragma once

// The decoding driver between the demangler front end and the two decoders.

#include <cstddef>
#include <string>

namespace ofs {

// Which decoder a decoding runs. Exactly two values exist.
enum class Cofs_decode_scheme : bool { native = false, ia64 = true };

// Decodes `name` with the chosen decoder into the calling thread's output
// buffer and returns that buffer: the demangled text, or a copy of the name
// when decoding failed or gave an empty text. The text stays valid until the
// same thread calls the driver again. Null only when memory runs out.
// The buffer starts at 512 bytes, grows to what the decoder asks for when a
// text did not fit (the decoder then runs again), and is released when the
// thread ends.
const char* decode_symbol_name(const char* name, bool full_decode, Cofs_decode_scheme scheme);

// The same for a caller that knows the name's length (name[length] is its
// NUL); stores the returned text's length in `*text_length`, so that neither
// side measures a text again.
const char* decode_symbol_name(const char* name, std::size_t length, bool full_decode, Cofs_decode_scheme scheme,
                               std::size_t* text_length);

// The capacity of the calling thread's output buffer (0 before its first use).
std::size_t decode_thread_buffer_size();

// Rewrites a native result whose last bracketed group is a " [with ...]"
// clause: the first occurrence of each parameter name in the text before the
// clause is replaced by its value, and the clause is dropped. The work is
// bounded by a multiple of the text's length: a clause that would cost more
// is left as it is.
void expand_with_clause(std::string& text);

}  // namespace ofs
