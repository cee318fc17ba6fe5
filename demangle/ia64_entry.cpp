// IA-64 decoder: output rule, number reader, the entry with its two attempts,
// and the two passes over an encoding.
#include "demangle/ia64_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ofs {

void decode_ia64_print_cv_qualifiers(u32 cv, int trailing_blank, ia64_decode_control_block* c) {
  static const char* const words[3] = {"const", "volatile", "restrict"};
  bool any = false;
  for (int bit = 0; bit < 3; ++bit) {
    if ((cv & (1u << bit)) == 0) continue;
    if (any) decode_emit_char(' ', c);
    decode_emit_string(words[bit], c);
    any = true;
  }
  if (any && trailing_blank) decode_emit_char(' ', c);
}

void decode_ia64_emit_slow(const char* s, size_t n, ia64_decode_control_block* c) {
  if (c->suppress == 0 && c->overflow == 0 && c->exhausted == 0 && c->out_len + n >= c->out_size &&
      c->out_len + n <= decode_output_limit) {
    // `s` may be a remembered text inside the buffer being replaced.
    const bool inside = s >= c->out && s < c->out + c->out_size;
    const size_t from = inside ? static_cast<size_t>(s - c->out) : 0;
    size_t size = c->out_size < 1024 ? 1024 : c->out_size;
    while (size <= c->out_len + n) size *= 2;
    if (size > decode_output_limit + 1) size = decode_output_limit + 1;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    if (!grown) {
      // No memory for the text: the name does not decode.
      c->fail();
      return;
    }
    std::memcpy(grown.get(), c->out, c->out_len);
    c->own_out = std::move(grown);
    c->out = c->own_out.get();
    c->out_size = size;
    if (inside) s = c->out + from;
  }
  for (size_t i = 0; i < n; ++i) decode_emit_char(*c, s[i]);
}

void decode_emit_signed(std::int32_t v, ia64_decode_control_block* c) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
  decode_emit_chars(text, static_cast<size_t>(n), c);
}

void decode_emit_u32(u32 v, ia64_decode_control_block* c) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(v));
  decode_emit_chars(text, static_cast<size_t>(n), c);
}

// An optional 'n' and decimal digits; the value wraps in 32 bits as the
// shared `decode_read_signed` does (unsigned arithmetic, so the wrap is
// defined), read here in one loop because every source name starts with one.
const char* decode_ia64_number(const char* p, std::int32_t* value, ia64_decode_control_block* c) {
  const char* q = p;
  const char* end = c->input_end;
  if (c->exhausted == 0 && q < end && *q == 'n') ++q;
  const char* digits = q;
  u32 v = 0;
  if (c->exhausted == 0) {
    while (q < end && ia64_is_digit(*q)) {
      v = v * 10u + static_cast<u32>(*q - '0');
      ++q;
    }
  }
  c->charge(static_cast<size_t>(q - p) + 1);
  if (c->exhausted != 0 || q == digits) {
    c->fail();
    *value = 0;
    return q;
  }
  if (digits != p) v = 0u - v;
  *value = v <= 0x7FFFFFFFu ? static_cast<std::int32_t>(v) : -static_cast<std::int32_t>(~v) - 1;
  return q;
}

bool ia64_at_list_end(const char* p, ia64_decode_control_block* c) {
  char ch = c->at(p);
  return ch == 'E' || ch == '\0' || ((ch == 'R' || ch == 'O') && c->at(p, 1) == 'E');
}

// Parameter types of a function, printed (subject to `suppress`) and
// separated by ", ". "v" alone is no parameter; 'z' is "..." and must be last.
const char* decode_ia64_parameter_list(const char* p, ia64_decode_control_block* c) {
  if (ia64_at_list_end(p, c)) {
    c->fail();
    return p;
  }
  if (c->at(p) == 'v' && ia64_at_list_end(p + 1, c)) return p + 1;
  for (;;) {
    if (c->at(p) == 'z') {
      decode_emit_literal("...", c);
      ++p;
      if (!ia64_at_list_end(p, c)) c->fail();
      return p;
    }
    p = decode_ia64_type(p, 1, 0, c);
    if (c->error || ia64_at_list_end(p, c)) return p;
    decode_emit_literal(", ", c);
  }
}

namespace {

void emit_structor_suffix(char code, ia64_decode_control_block* c) {
  switch (code) {
    case ' ':
    case '1':
    case '7':
      return;
    case '0': decode_emit_literal(" [deleting]", c); return;
    case '2': decode_emit_literal(" [subobject]", c); return;
    case '3': decode_emit_literal(" [allocating]", c); return;
    case '8': decode_emit_literal(" [static]", c); return;
    case '9': decode_emit_literal(" [delegation]", c); return;
    default: c->fail(); return;
  }
}

}  // namespace

// The mangled text gives the name first and the return type after it; the
// text shows the return type first. One pass decodes the encoding in mangled
// order (which is also the order in which substitution candidates must be
// recorded), printing the name and then the return type, and then swaps the
// two pieces in the buffer. The buffer holds exactly the `out_len`
// characters printed so far (it grows with the text), so the swap is a
// rotation of its tail.
namespace {

// Moves the return type [type, end) in front of the name [name, type). A
// short type (the usual case) goes through a small stack copy and two block
// moves; a rotation character by character costs several times that.
void rotate_return_type(char* name, char* type, char* end) {
  const size_t type_len = static_cast<size_t>(end - type);
  char held[128];
  if (type_len > sizeof held) {
    std::rotate(name, type, end);
    return;
  }
  std::memcpy(held, type, type_len);
  std::memmove(name + type_len, name, static_cast<size_t>(type - name));
  std::memcpy(name, held, type_len);
}

}  // namespace

const char* decode_ia64_encoding(const char* p, int full_decode, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  const size_t name_start = c->out_len;
  ia64_name_info info;
  p = decode_ia64_entity_name(p, &info, 2, c);
  if (c->error) return p;

  char ch = c->at(p);
  if (ch != '\0' && ch != 'E') {
    if (ch == 'Q') {
      decode_emit_literal(" [overriding ", c);
      ia64_name_info overridden;
      p = decode_ia64_entity_name(p + 1, &overridden, 2, c);
      decode_emit_literal("] ", c);
      if (c->error) return p;
    }
    if (info.no_return_type == 0) {
      const size_t type_start = c->out_len;
      {
        Ia64_raise quiet(c->suppress, !full_decode);
        p = decode_ia64_type(p, 1, 0, c);
        decode_emit_char(' ', c);
      }
      if (c->error) return p;
      if (c->overflow == 0 && c->out_len != type_start) {
        rotate_return_type(c->out + name_start, c->out + type_start, c->out + c->out_len);
        decode_ia64_shift_memos(name_start, type_start, c->out_len, c);
      }
    }
    {
      Ia64_raise quiet(c->suppress, !full_decode);
      decode_emit_char('(', c);
      p = decode_ia64_parameter_list(p, c);
      decode_emit_char(')', c);
    }
    if (c->error) return p;
    if (info.cv_qualifiers != 0) {
      decode_emit_char(' ', c);
      decode_ia64_cv_qualifiers(info.cv_qualifiers, 0, c);
    }
    if (info.ref_qualifier != 0) decode_emit_string(info.ref_qualifier == 1 ? " &" : " &&", c);
  }
  emit_structor_suffix(info.structor_code, c);
  return p;
}

const char* decode_ia64_nested_encoding(const char* p, int full_decode, ia64_decode_control_block* c) {
  if (c->error) return p;
  char ch = c->at(p);
  if (ch == 'T' || (ch == 'G' && c->at(p, 1) == 'V')) return decode_ia64_special_name(p, c);
  return decode_ia64_encoding(p, full_decode, c);
}

namespace {

// One attempt over the whole name; returns the end position.
const char* decode_attempt(const char* name, int full_decode, ia64_decode_control_block* c) {
  c->out_len = 0;
  c->error = 0;
  c->overflow = 0;
  c->suppress = 0;
  c->no_substitution = 0;
  c->conversion_seen = 0;
  c->substitutions.count = 0;
  if (c->at(name) == '_' && c->at(name, 1) == 'Z') {
    const char* p = name + 2;
    return decode_ia64_nested_encoding(p, full_decode, c);
  }
  const char* end = decode_ia64_type_prefix(name, 0, 0, 0, 1, c);
  decode_ia64_type_suffix(name, 0, 0, c);
  return end;
}

}  // namespace

void decode_ia64_name(char* name, char* out, size_t out_size, u32* error_out, u32* overflow_out,
                      size_t* required_out, int full_decode) {
  ia64_decode_control_block c;
  // The printing fast paths compare against the buffer's size alone, so a
  // buffer larger than any text may be is used only up to that bound: a text
  // that reaches it takes the shared output rule, which fails the decoding.
  decode_head_init(c, out, std::min(out_size, decode_output_limit + 1), name + std::strlen(name));
  c.fail_counter = &c.no_substitution;
  c.caller_out = out;
  c.caller_size = out_size;

  const char* end = decode_attempt(name, full_decode, &c);
  if (c.error && c.conversion_seen && c.exhausted == 0) {
    // The alternate reading of a conversion operator's type: template
    // arguments may follow its template parameter. It spends what is left
    // of the one budget of this decoding; a first reading that used it up
    // leaves nothing to try again with.
    c.alternate_conversion = 1;
    decode_ia64_release_substitutions(&c);
    end = decode_attempt(name, full_decode, &c);
  }

  // Characters left over after a complete name make the decoding fail.
  if (c.error == 0 && c.at(end) != '\0') c.fail();
  if (c.error) {
    // A name that does not decode fails whatever the buffer; asking the
    // driver for a larger one would only repeat the failure.
    c.overflow = 0;
  } else if (c.out_len >= c.caller_size) {
    // The text and its NUL do not fit: the caller's buffer gets the
    // beginning of the text, cut and terminated.
    c.error = 1;
    c.overflow = 1;
    if (c.caller_size != 0) {
      if (c.out != c.caller_out) std::memcpy(c.caller_out, c.out, c.caller_size - 1);
      c.caller_out[c.caller_size - 1] = '\0';
    }
  } else {
    if (c.out != c.caller_out) std::memcpy(c.caller_out, c.out, c.out_len);
    c.caller_out[c.out_len] = '\0';
  }
  decode_ia64_release_substitutions(&c);
  *error_out = c.error;
  *overflow_out = c.overflow;
  *required_out = c.out_len + 1;
}

}  // namespace ofs
