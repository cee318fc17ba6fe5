// IA-64 decoder: output rule, number reader, the entry with its two attempts,
// and the two passes over an encoding.
#include "demangle/ia64_decoder.h"

#include <cstring>

namespace ofs {

void decode_ia64_cv_qualifiers(u32 cv, int trailing_blank, ia64_decode_control_block* c) {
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

// The value wraps in 32 bits (unsigned arithmetic, so the wrap is defined).
const char* decode_ia64_number(const char* p, std::int32_t* value, ia64_decode_control_block* c) {
  size_t digits = 0;
  p = decode_read_signed(*c, p, value, &digits);
  if (digits == 0) c->fail();
  return p;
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
      decode_emit_string("...", c);
      ++p;
      if (!ia64_at_list_end(p, c)) c->fail();
      return p;
    }
    p = decode_ia64_type(p, 1, 0, c);
    if (c->error || ia64_at_list_end(p, c)) return p;
    decode_emit_string(", ", c);
  }
}

namespace {

void emit_structor_suffix(char code, ia64_decode_control_block* c) {
  switch (code) {
    case ' ':
    case '1':
    case '7':
      return;
    case '0': decode_emit_string(" [deleting]", c); return;
    case '2': decode_emit_string(" [subobject]", c); return;
    case '3': decode_emit_string(" [allocating]", c); return;
    case '8': decode_emit_string(" [static]", c); return;
    case '9': decode_emit_string(" [delegation]", c); return;
    default: c->fail(); return;
  }
}

}  // namespace

// Pass 1 prints only the return type (and records substitutions); pass 0
// prints everything after it against the table pass 1 built.
const char* decode_ia64_encoding(const char* p, int full_decode, int pass, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  const bool name_pass = pass == 0;
  Ia64_raise no_record(c->no_substitution, name_pass);

  ia64_name_info info;
  p = decode_ia64_entity_name(p, &info, name_pass ? 2 : 1, c);
  if (c->error) return p;

  char ch = c->at(p);
  if (ch != '\0' && ch != 'E') {
    if (ch == 'Q') {
      Ia64_raise quiet(c->suppress, !name_pass);
      decode_emit_string(" [overriding ", c);
      ia64_name_info overridden;
      p = decode_ia64_entity_name(p + 1, &overridden, name_pass ? 2 : 1, c);
      decode_emit_string("] ", c);
      if (c->error) return p;
    }
    if (info.no_return_type == 0) {
      Ia64_raise quiet(c->suppress, name_pass || !full_decode);
      p = decode_ia64_type(p, 1, 0, c);
      decode_emit_char(' ', c);
      if (c->error) return p;
    }
    {
      Ia64_raise quiet(c->suppress, !name_pass || !full_decode);
      decode_emit_char('(', c);
      p = decode_ia64_parameter_list(p, c);
      decode_emit_char(')', c);
    }
    if (c->error) return p;
    Ia64_raise quiet(c->suppress, !name_pass);
    if (info.cv_qualifiers != 0) {
      decode_emit_char(' ', c);
      decode_ia64_cv_qualifiers(info.cv_qualifiers, 0, c);
    }
    if (info.ref_qualifier != 0) decode_emit_string(info.ref_qualifier == 1 ? " &" : " &&", c);
  }
  if (name_pass) emit_structor_suffix(info.structor_code, c);
  return p;
}

const char* decode_ia64_nested_encoding(const char* p, int full_decode, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  char ch = c->at(p);
  if (ch == 'T' || (ch == 'G' && c->at(p, 1) == 'V')) return decode_ia64_special_name(p, c);
  decode_ia64_encoding(p, full_decode, 1, c);
  if (c->error) return p;
  return decode_ia64_encoding(p, full_decode, 0, c);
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
  decode_head_init(c, out, out_size, name + std::strlen(name));
  c.fail_counter = &c.no_substitution;

  const char* end = decode_attempt(name, full_decode, &c);
  if (c.error && c.conversion_seen) {
    // The alternate reading of a conversion operator's type: template
    // arguments may follow its template parameter.
    c.alternate_conversion = 1;
    decode_ia64_release_substitutions(&c);
    end = decode_attempt(name, full_decode, &c);
  }

  if (c.overflow) {
    c.error = 1;
  } else if (c.out_len < c.out_size) {
    c.out[c.out_len] = '\0';
    if (c.error == 0 && c.at(end) != '\0') c.fail();
  } else {
    // Nothing was printed into a buffer without room for the NUL.
    c.overflow = 1;
    c.error = 1;
  }
  decode_ia64_release_substitutions(&c);
  *error_out = c.error;
  *overflow_out = c.overflow;
  *required_out = c.out_len + 1;
}

}  // namespace ofs
