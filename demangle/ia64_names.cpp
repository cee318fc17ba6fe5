// IA-64 decoder: names (nested, unscoped, local, source names, unnamed types
// and closures, constructors and destructors, ABI tags).
#include <cstring>

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

struct Identifier_chars {
  bool ok[256] = {};
  Identifier_chars() {
    for (int ch = 'a'; ch <= 'z'; ++ch) ok[ch] = true;
    for (int ch = 'A'; ch <= 'Z'; ++ch) ok[ch] = true;
    for (int ch = '0'; ch <= '9'; ++ch) ok[ch] = true;
    ok[static_cast<unsigned char>('_')] = true;
    ok[static_cast<unsigned char>('$')] = true;
  }
};
const Identifier_chars identifier_chars;

// Letters, digits, '_' and '$' of the "C" locale.
bool is_identifier_char(char ch) { return identifier_chars.ok[static_cast<unsigned char>(ch)]; }

bool valid_structor(char kind, char digit) {
  if (kind == 'C') return digit == '1' || digit == '2' || digit == '3' || digit == '8' || digit == '9';
  return digit == '0' || digit == '1' || digit == '2' || digit == '7' || digit == '9';
}

// Prints a constructor's or destructor's class name again, without
// recording anything.
void reprint_plain_name(const ia64_plain_name& last, ia64_decode_control_block* c) {
  if (last.abbrev != nullptr) {
    if (*last.abbrev == '\0') c->fail();
    decode_emit_string(last.abbrev, c);
    return;
  }
  if (last.text == nullptr) {
    c->fail();
    return;
  }
  Ia64_raise no_record(c->no_substitution);
  u32 conversion = 0;
  decode_ia64_plain_component(last.text, &conversion, c);
}

}  // namespace

const char* decode_ia64_entity_name(const char* p, ia64_name_info* info, int mode, ia64_decode_control_block* c) {
  Ia64_level level(c);
  *info = ia64_name_info();
  if (c->error) return p;
  if (c->at(p) == 'B') {
    c->fail();
    return p;
  }
  Ia64_raise quiet(c->suppress, (mode & 2) == 0);
  switch (c->at(p)) {
    case 'N': {
      ++p;
      for (;;) {
        char q = c->at(p);
        if (q == 'K') info->cv_qualifiers |= 1;
        else if (q == 'V') info->cv_qualifiers |= 2;
        else if (q == 'r') info->cv_qualifiers |= 4;
        else break;
        ++p;
        c->charge(1);
      }
      if (c->at(p) == 'R') {
        info->ref_qualifier = 1;
        ++p;
      } else if (c->at(p) == 'O') {
        info->ref_qualifier = 2;
        ++p;
      }
      u32 structor_or_conversion = 0, has_template_args = 0;
      char code = ' ';
      p = decode_ia64_prefix(p, 0, &structor_or_conversion, &has_template_args, &code, nullptr, c);
      if (c->at(p) != 'E') {
        c->fail();
        return p;
      }
      ++p;
      info->structor_code = code;
      info->no_return_type = (has_template_args == 0 || structor_or_conversion != 0) ? 1 : 0;
      return p;
    }
    case 'Z':
      return decode_ia64_local_name(p, info, c);
    default:
      break;
  }
  if (c->at(p) == 'S' && c->at(p, 1) != '\0' && c->at(p, 2) == 'I') {
    p = decode_ia64_substitution(p, 0, 0, 0, 0, nullptr, nullptr, c);
    p = decode_ia64_template_args(p, c);
    info->no_return_type = 0;
    return p;
  }
  const char* start = p;
  const size_t text_start = c->out_len;
  p = decode_ia64_unscoped_name(p, info, c);
  if (c->error) return p;
  if (c->at(p) == 'I') {
    decode_ia64_add_printed_substitution(start, ia64_sub_unscoped_template, 0, 0, 0, text_start, c->out_len,
                                         nullptr, c);
    p = decode_ia64_template_args(p, c);
  } else {
    info->no_return_type = 1;
  }
  return p;
}

const char* decode_ia64_plain_component(const char* p, u32* conversion, ia64_decode_control_block* c) {
  *conversion = 0;
  char ch = c->at(p);
  if (ia64_is_digit(ch)) return decode_ia64_source_name(p, c, 0);
  if (ch == 'U' && (c->at(p, 1) == 'l' || c->at(p, 1) == 't')) return decode_ia64_unnamed_type_name(p, c);
  decode_emit_literal("operator ", c);
  if (ch == 'c' && c->at(p, 1) == 'v') {
    *conversion = 1;
    c->conversion_seen = 1;
    return decode_ia64_type(p + 2, c->alternate_conversion ? 1 : 0, 0, c);
  }
  ia64_operator op;
  if (!decode_ia64_operator_name(p, &op, c)) {
    c->fail();
    return p;
  }
  decode_ia64_emit_operator(op, c);
  decode_emit_string(op.closing, c);
  return c->skip(p, static_cast<size_t>(op.code_length));
}

const char* decode_ia64_read_abi_tags(const char* p, ia64_decode_control_block* c) {
  bool first = true;
  while (!c->error && c->at(p) == 'B') {
    std::int32_t len = 0;
    p = decode_ia64_number(p + 1, &len, c);
    if (c->error) return p;
    if (len < 1 || c->left(p) < static_cast<size_t>(len)) {
      c->fail();
      return p;
    }
    decode_emit_string(first ? "[abi:" : ",", c);
    decode_emit_chars(p, static_cast<size_t>(len), c);
    p += len;
    first = false;
  }
  if (!first) decode_emit_char(']', c);
  return p;
}

const char* decode_ia64_prefix(const char* p, u32 max_components, u32* structor_or_conversion,
                               u32* has_template_args, char* structor_code, ia64_plain_name* last_name,
                               ia64_decode_control_block* c) {
  Ia64_level level(c);
  *structor_code = ' ';
  *structor_or_conversion = 0;
  *has_template_args = 0;
  ia64_plain_name last;
  const char* start = p;
  const size_t text_start = c->out_len;
  u32 walked = 0;
  while (!c->error) {
    char ch = c->at(p);
    *structor_or_conversion = 0;
    *has_template_args = 0;
    bool substituted = false;
    const char* component = p;
    if (ch == 'E' || ch == '\0') {
      c->fail();
      break;
    }
    if (ch == 'S') {
      ia64_plain_name from;
      p = decode_ia64_substitution(p, 0, 0, 0, 0, &from, nullptr, c);
      last = from;
      substituted = true;
      if (c->at(p) == 'E') c->fail();
    } else if (ch == 'T') {
      p = decode_ia64_template_param(p, c);
    } else if (ch == 'D' && (c->at(p, 1) == 'T' || c->at(p, 1) == 't')) {
      p = decode_ia64_builtin_type(p, 0, c);
    } else if (ch == 'C' || ch == 'D') {
      *structor_or_conversion = 1;
      char digit = c->at(p, 1);
      if (ch == 'D') decode_emit_char(digit == '7' ? '!' : '~', c);
      reprint_plain_name(last, c);
      if (!valid_structor(ch, digit)) {
        c->fail();
        break;
      }
      *structor_code = digit;
      p = decode_ia64_abi_tags(p + 2, c);
      if (c->at(p) == 'M') ++p;
    } else {
      u32 conversion = 0;
      p = decode_ia64_plain_component(p, &conversion, c);
      if (conversion) *structor_or_conversion = 1;
      last.text = component;
      last.abbrev = nullptr;
      p = decode_ia64_abi_tags(p, c);
      if (c->at(p) == 'M') ++p;
    }
    if (c->error) break;
    if (c->at(p) == 'I') {
      if (!substituted)
        decode_ia64_add_printed_substitution(start, ia64_sub_template_prefix, walked, 0, 0, text_start, c->out_len,
                                             nullptr, c);
      p = decode_ia64_template_args(p, c);
      *has_template_args = 1;
    }
    ++walked;
    if (c->error || c->at(p) == 'E') break;
    // A substitution is not recorded again, but a template-id made of one
    // ("SaIiE") is a new candidate: without it every later reference would
    // name the wrong component.
    if (!substituted || *has_template_args)
      decode_ia64_add_printed_substitution(start, ia64_sub_prefix, walked, 0, 0, text_start, c->out_len, &last, c);
    if (max_components != 0 && walked >= max_components) break;
    decode_emit_literal("::", c);
  }
  if (last_name != nullptr) *last_name = last;
  return p;
}

const char* decode_ia64_unscoped_name(const char* p, ia64_name_info* info, ia64_decode_control_block* c) {
  if (c->at(p) == 'S' && c->at(p, 1) == 't') {
    decode_emit_literal("std::", c);
    p += 2;
  }
  u32 conversion = 0;
  p = decode_ia64_plain_component(p, &conversion, c);
  info->no_return_type = conversion ? 1 : 0;
  return decode_ia64_abi_tags(p, c);
}

const char* decode_ia64_local_name(const char* p, ia64_name_info* info, ia64_decode_control_block* c) {
  p = decode_ia64_nested_encoding(p + 1, 1, c);
  if (c->error) return p;
  if (c->at(p) != 'E') {
    c->fail();
    return p;
  }
  ++p;
  decode_emit_literal("::", c);
  char ch = c->at(p);
  if (ch == 's') {
    decode_emit_literal("string", c);
    ++p;
  } else if (ch == 'd') {
    ++p;
    u32 number = 1;
    p = decode_ia64_unnamed_index(p, &number, c);
    if (c->error) return p;
    decode_emit_literal("[default argument ", c);
    decode_emit_u32(number, c);
    decode_emit_literal(" (from end)]::", c);
    p = decode_ia64_entity_name(p, info, 2, c);
  } else {
    p = decode_ia64_entity_name(p, info, 2, c);
  }
  if (c->error || c->at(p) != '_') return p;
  std::int32_t value = 0;
  if (ia64_is_digit(c->at(p, 1))) {
    value = c->at(p, 1) - '0';
    p += 2;
  } else if (c->at(p, 1) == '_') {
    p = decode_ia64_number(p + 2, &value, c);
    if (c->error) return p;
    if (c->at(p) != '_') {
      c->fail();
      return p;
    }
    ++p;
  } else {
    c->fail();
    return p;
  }
  if (value < 0) {
    c->fail();
    return p;
  }
  decode_emit_literal(" (instance ", c);
  decode_emit_u32(static_cast<u32>(value) + 2, c);
  decode_emit_char(')', c);
  return p;
}

namespace {

// "i40" or "un8": the letter, an optional 'n' and digits filling the whole
// identifier.
const char* decode_sized_integer(const char* p, size_t len, ia64_decode_control_block* c) {
  const char* stop = p + len;
  const char* q = p + 1;
  bool negative = false;
  if (q < stop && *q == 'n') {
    negative = true;
    ++q;
  }
  if (q == stop) {
    c->fail();
    return stop;
  }
  u32 bits = 0;
  for (; q < stop; ++q) {
    if (!ia64_is_digit(*q)) {
      c->fail();
      return stop;
    }
    bits = bits * 10u + static_cast<u32>(*q - '0');
  }
  if (negative) bits = 0u - bits;
  // An integer of no bits has no spelling; such a name is not decoded.
  if (bits == 0) {
    c->fail();
    return stop;
  }
  decode_emit_string(*p == 'u' ? "unsigned __int" : "__int", c);
  decode_emit_u32(bits, c);
  decode_emit_literal("_t", c);
  return stop;
}

}  // namespace

const char* decode_ia64_source_name(const char* p, ia64_decode_control_block* c, int sized_integer) {
  std::int32_t value = 0;
  // The usual short length, read here; up to eight digits cannot wrap.
  const char* q = p;
  u32 v = 0;
  while (q - p < 8 && ia64_is_digit(c->at(q))) {
    v = v * 10u + static_cast<u32>(*q - '0');
    ++q;
  }
  if (q != p && !ia64_is_digit(c->at(q))) {
    value = static_cast<std::int32_t>(v);
    c->charge(static_cast<size_t>(q - p));
    p = q;
  } else {
    p = decode_ia64_number(p, &value, c);
  }
  if (c->error) return p;
  if (c->at(p) == '\0' || value < 1) {
    c->fail();
    return p;
  }
  size_t len = static_cast<size_t>(value);
  if (c->left(p) < len) {
    c->fail();
    return c->input_end;
  }
  const char* stop = p + len;
  c->charge(len);
  if (sized_integer && len >= 2 && (*p == 'i' || *p == 'u')) return decode_sized_integer(p, len, c);
  if (*p == '_' && len >= 9 && std::memcmp(p, "_INTERNAL", 9) == 0) {
    decode_emit_literal("[local to ", c);
    if (len > 10 && p[9] == '_' && ia64_is_digit(p[10])) {
      u32 m = 0;
      const char* q = p + 10;
      while (q < stop && ia64_is_digit(*q)) {
        m = m * 10u + static_cast<u32>(*q - '0');
        if (m > len) break;
        ++q;
      }
      if (q >= stop || *q != '_' || m < 1 || static_cast<size_t>(stop - (q + 1)) < m) {
        c->fail();
        return stop;
      }
      decode_emit_chars(q + 1, m, c);
    } else {
      decode_emit_chars(p, len, c);
    }
    decode_emit_char(']', c);
    return stop;
  }
  if (*p == '_' && len >= 11 && std::memcmp(p, "_GLOBAL__N_", 11) == 0) {
    decode_emit_literal("<unnamed>", c);
    return stop;
  }
  bool valid = true;
  if (c->suppress == 0 && c->overflow == 0 && c->out_len + len < c->out_size && c->exhausted == 0 &&
      decode_work_limit - c->work >= len) {
    // Checked while copied; a failure discards the text anyway.
    // Eight characters per step (one load and one store), each checked
    // against the table without a branch.
    char* to = c->out + c->out_len;
    const unsigned char* from = reinterpret_cast<const unsigned char*>(p);
    const bool* ok = identifier_chars.ok;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
      std::memcpy(to + i, p + i, 8);
      valid &= ok[from[i]] & ok[from[i + 1]] & ok[from[i + 2]] & ok[from[i + 3]] &
               ok[from[i + 4]] & ok[from[i + 5]] & ok[from[i + 6]] & ok[from[i + 7]];
    }
    for (; i < len; ++i) {
      to[i] = p[i];
      valid &= ok[from[i]];
    }
    if (valid) {
      c->out_len += len;
      c->work += len;
      return stop;
    }
  } else {
    for (const char* q = p; q < stop; ++q) valid &= is_identifier_char(*q);
    if (valid) {
      decode_emit_chars(p, len, c);
      return stop;
    }
  }
  c->fail();
  return stop;
}

const char* decode_ia64_unnamed_index(const char* p, u32* instance, ia64_decode_control_block* c) {
  *instance = 1;
  if (c->at(p) != '_') {
    std::int32_t n = 0;
    p = decode_ia64_number(p, &n, c);
    if (c->error) return p;
    if (n < 0) {
      c->fail();
      return p;
    }
    *instance = static_cast<u32>(n) + 2;
  }
  if (c->at(p) != '_') {
    c->fail();
    return p;
  }
  return p + 1;
}

const char* decode_ia64_unnamed_type_name(const char* p, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  if (c->at(p, 1) == 't') {
    u32 instance = 0;
    p = decode_ia64_unnamed_index(p + 2, &instance, c);
    if (c->error) return p;
    decode_emit_literal("[unnamed type (instance ", c);
    decode_emit_u32(instance, c);
    decode_emit_literal(")]", c);
    return p;
  }
  decode_emit_literal("[lambda(", c);
  p = decode_ia64_parameter_list(p + 2, c);
  decode_emit_char(')', c);
  if (c->error) return p;
  if (c->at(p) != 'E') {
    c->fail();
    return p;
  }
  ++p;
  u32 instance = 1;
  p = decode_ia64_unnamed_index(p, &instance, c);
  if (c->error) return p;
  decode_emit_literal(" (instance ", c);
  decode_emit_u32(instance, c);
  decode_emit_literal(")]", c);
  return p;
}

}  // namespace ofs
