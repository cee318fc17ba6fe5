// IA-64 decoder: types in declarator form (prefix and suffix halves),
// builtin, 'D' and vendor types.
#include <cstring>

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

enum Vendor_qualifier { vq_none, vq_handle, vq_trkref, vq_interior_ptr, vq_pin_ptr };

struct Vendor_qualifier_row {
  const char* mangled;
  Vendor_qualifier kind;
};

const Vendor_qualifier_row vendor_qualifiers[] = {
    {"U8__handle", vq_handle},
    {"U8__trkref", vq_trkref},
    {"U14__interior_ptr", vq_interior_ptr},
    {"U9__pin_ptr", vq_pin_ptr},
};

const Vendor_qualifier_row* find_vendor_qualifier(const char* p, ia64_decode_control_block* c) {
  if (c->at(p) != 'U') return nullptr;
  for (const Vendor_qualifier_row& row : vendor_qualifiers) {
    if (c->starts(p, row.mangled)) return &row;
  }
  return nullptr;
}

const char* read_qualifiers(const char* p, u32* cv, ia64_decode_control_block* c) {
  for (;;) {
    char ch = c->at(p);
    if (ch == 'K') *cv |= 1;
    else if (ch == 'V') *cv |= 2;
    else if (ch == 'r') *cv |= 4;
    else return p;
    ++p;
    c->charge(1);
  }
}

// Builtin codes get no substitution entry of their own.
bool is_builtin_code(const char* p, ia64_decode_control_block* c) {
  char ch = c->at(p);
  if (ch >= 'a' && ch <= 'z') return ch != 'r' && ch != 'u';
  if (ch == 'D') {
    char d = c->at(p, 1);
    return d != 'T' && d != 't' && d != 'Y' && d != 'y' && d != 'p' && d != 'u';
  }
  return false;
}

void record_type(const char* qualified, const char* unqualified, u32 template_args_allowed, bool both,
                 ia64_decode_control_block* c) {
  decode_ia64_add_substitution(unqualified, ia64_sub_type, 0, template_args_allowed, c);
  if (both && qualified != unqualified)
    decode_ia64_add_substitution(qualified, ia64_sub_type, 0, template_args_allowed, c);
}

const char* const lowercase_types[26] = {
    "signed char",          // a
    "bool",                 // b
    "char",                 // c
    "double",               // d
    "long double",          // e
    "float",                // f
    nullptr,                // g
    "unsigned char",        // h
    "int",                  // i
    "unsigned int",         // j
    nullptr,                // k
    "long",                 // l
    "unsigned long",        // m
    "__int128",             // n
    "unsigned __int128",    // o
    nullptr,                // p
    nullptr,                // q
    nullptr,                // r
    "short",                // s
    "unsigned short",       // t
    nullptr,                // u (vendor type, below)
    "void",                 // v
    "wchar_t",              // w
    "long long",            // x
    "unsigned long long",   // y
    nullptr,                // z
};

// Skips an array dimension up to (not including) its '_'; prints it when
// `print` is set (the suffix half).
const char* array_dimension(const char* p, bool print, ia64_decode_control_block* c) {
  if (ia64_is_digit(c->at(p))) {
    const char* q = p;
    while (ia64_is_digit(c->at(q))) ++q;
    c->charge(static_cast<size_t>(q - p));
    if (print) decode_emit_chars(p, static_cast<size_t>(q - p), c);
    return q;
  }
  if (c->at(p) == '_') return p;
  Ia64_raise quiet(c->suppress, !print);
  Ia64_raise no_record(c->no_substitution, print);
  return decode_ia64_expression(p, c);
}

}  // namespace

bool is_ia64_vendor_qualifier(const char* p, ia64_decode_control_block* c) {
  return find_vendor_qualifier(p, c) != nullptr;
}

const char* decode_ia64_type(const char* p, int template_args_allowed, int pack_expansion,
                             ia64_decode_control_block* c) {
  const char* end = decode_ia64_type_prefix(p, 0, 0, 0, template_args_allowed, c);
  if (c->error) return end;
  if (pack_expansion) decode_emit_literal("...", c);
  // Only these forms print anything after the declarator position.
  switch (c->at(p)) {
    case 'K': case 'V': case 'r': case 'S': case 'C': case 'O': case 'P':
    case 'R': case 'U': case 'M': case 'F': case 'A':
      decode_ia64_type_suffix(p, 0, 0, c);
      break;
    default:
      break;
  }
  return end;
}

const char* decode_ia64_type_prefix(const char* p, u32 cv, int in_declarator, int trailing_blank,
                                    int template_args_allowed, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  const char first = c->at(p);
  const char* t = first == 'K' || first == 'V' || first == 'r' ? read_qualifiers(p, &cv, c) : p;
  const bool qualified = t != p;
  const u32 targs = template_args_allowed ? 1 : 0;
  char ch = c->at(t);

  if (ch == 'S' && c->at(t, 1) != 't') {
    const char* q = decode_ia64_substitution(t, 1, cv, in_declarator, trailing_blank, nullptr, nullptr, c);
    if (c->error) return q;
    if (c->at(q) == 'I') {
      q = decode_ia64_template_args(q, c);
      if (c->error) return q;
      record_type(p, t, targs, qualified, c);
    } else if (qualified) {
      decode_ia64_add_substitution(p, ia64_sub_type, 0, targs, c);
    }
    return q;
  }

  // Qualifiers of a pointer, reference or member pointer print after its mark.
  const u32 mark_cv = cv;
  switch (ch) {
    case 'C':
    case 'P':
    case 'R':
    case 'O': {
      if (ch == 'C') decode_emit_literal("_Complex ", c);
      const char* q = decode_ia64_type_prefix(t + 1, 0, 1, 1, template_args_allowed, c);
      if (ch == 'P') decode_emit_char('*', c);
      else if (ch == 'R') decode_emit_char('&', c);
      else if (ch == 'O') decode_emit_literal("&&", c);
      decode_ia64_cv_qualifiers(mark_cv, 1, c);
      if (c->error) return q;
      record_type(p, t, targs, true, c);
      return q;
    }
    case 'U': {
      const Vendor_qualifier_row* vq = find_vendor_qualifier(t, c);
      if (vq == nullptr) break;
      const char* inner = t + std::strlen(vq->mangled);
      const char* q = inner;
      switch (vq->kind) {
        case vq_handle:
        case vq_trkref:
          q = decode_ia64_type_prefix(inner, 0, 1, 1, template_args_allowed, c);
          decode_emit_char(vq->kind == vq_handle ? '^' : '%', c);
          break;
        case vq_interior_ptr:
        case vq_pin_ptr:
          decode_emit_string(vq->kind == vq_interior_ptr ? "interior_ptr<" : "pin_ptr<", c);
          q = decode_ia64_type_prefix(inner, 0, 1, 0, template_args_allowed, c);
          decode_emit_char('>', c);
          break;
        case vq_none:
          break;
      }
      decode_ia64_cv_qualifiers(mark_cv, 1, c);
      if (c->error) return q;
      record_type(p, t, targs, true, c);
      return q;
    }
    case 'M': {
      const char* member;
      {
        Ia64_raise quiet(c->suppress);
        member = decode_ia64_type(t + 1, 1, 0, c);
      }
      const char* q = decode_ia64_type_prefix(member, 0, 1, 1, template_args_allowed, c);
      {
        Ia64_raise no_record(c->no_substitution);
        decode_ia64_type(t + 1, 1, 0, c);
      }
      decode_emit_literal("::*", c);
      decode_ia64_cv_qualifiers(mark_cv, 1, c);
      if (c->error) return q;
      record_type(p, t, targs, true, c);
      return q;
    }
    case 'F': {
      const char* q = t + 1;
      if (c->at(q) == 'Y') ++q;
      q = decode_ia64_type_prefix(q, 0, 0, 1, template_args_allowed, c);
      {
        Ia64_raise quiet(c->suppress);
        q = decode_ia64_parameter_list(q, c);
      }
      if (c->error) return q;
      if (c->at(q) == 'R' || c->at(q) == 'O') ++q;
      if (c->at(q) != 'E') {
        c->fail();
        return q;
      }
      ++q;
      if (in_declarator) decode_emit_char('(', c);
      decode_ia64_add_substitution(t, ia64_sub_type, 0, targs, c);
      return q;
    }
    case 'A': {
      const char* q = array_dimension(t + 1, false, c);
      if (c->error) return q;
      if (c->at(q) != '_') {
        c->fail();
        return q;
      }
      q = decode_ia64_type_prefix(q + 1, 0, 0, 1, template_args_allowed, c);
      if (in_declarator) decode_emit_char('(', c);
      if (c->error) return q;
      record_type(p, t, targs, true, c);
      return q;
    }
    default:
      break;
  }

  // A simple type: builtin, name, template parameter, decltype, vector form.
  decode_ia64_cv_qualifiers(cv, 1, c);
  const char* q = t;
  if (ch != 'U') {
  } else if (c->starts(q, "U8__vector")) {
    decode_emit_literal("__attribute__((vector_size(?))) ", c);
    q += 10;
  } else if (c->starts(q, "U11__cl_vector")) {
    std::int32_t n = 0;
    q = decode_ia64_number(q + 14, &n, c);
    if (c->error) return q;
    decode_emit_literal("OpenCL Vector of ", c);
    decode_emit_u32(static_cast<u32>(n), c);
    decode_emit_char(' ', c);
    q = c->skip(q, 1);
  }
  const size_t text_start = c->out_len;
  q = decode_ia64_builtin_type(q, template_args_allowed, c);
  const size_t text_end = c->out_len;
  if (trailing_blank) decode_emit_char(' ', c);
  if (c->error) return q;
  if (c->no_substitution == 0) {
    if (!is_builtin_code(t, c)) {
      if (ch != 'U') {
        decode_ia64_add_printed_substitution(t, ia64_sub_type, 0, targs, 1, text_start, text_end, nullptr, c);
      } else {
        decode_ia64_add_substitution(t, ia64_sub_type, 0, targs, c);
      }
    }
    if (qualified) decode_ia64_add_substitution(p, ia64_sub_type, 0, targs, c);
  }
  return q;
}

void decode_ia64_type_suffix(const char* p, u32 cv, int in_declarator, ia64_decode_control_block* c) {
  Ia64_level level(c);
  while (!c->error) {
    p = read_qualifiers(p, &cv, c);
    char ch = c->at(p);
    switch (ch) {
      case 'S':
        if (c->at(p, 1) != 't') decode_ia64_substitution(p, 2, cv, in_declarator, 0, nullptr, nullptr, c);
        return;
      case 'C':
      case 'O':
      case 'P':
      case 'R':
        ++p;
        in_declarator = 1;
        cv = 0;
        continue;
      case 'U': {
        const Vendor_qualifier_row* vq = find_vendor_qualifier(p, c);
        if (vq == nullptr) return;
        p += std::strlen(vq->mangled);
        in_declarator = 1;
        cv = 0;
        continue;
      }
      case 'M': {
        Ia64_raise quiet(c->suppress);
        Ia64_raise no_record(c->no_substitution);
        p = decode_ia64_type(p + 1, 1, 0, c);
        in_declarator = 1;
        cv = 0;
        continue;
      }
      case 'F': {
        if (in_declarator) decode_emit_char(')', c);
        const char* return_type = p + 1;
        if (c->at(return_type) == 'Y') ++return_type;
        const char* q;
        {
          Ia64_raise quiet(c->suppress);
          Ia64_raise no_record(c->no_substitution);
          q = decode_ia64_type(return_type, 1, 0, c);
        }
        decode_emit_char('(', c);
        {
          Ia64_raise no_record(c->no_substitution);
          q = decode_ia64_parameter_list(q, c);
        }
        decode_emit_char(')', c);
        if (c->error) return;
        u32 ref = 0;
        if (c->at(q) == 'R') ref = 1;
        else if (c->at(q) == 'O') ref = 2;
        if (ref) ++q;
        if (c->at(q) != 'E') {
          c->fail();
          return;
        }
        if (cv != 0) {
          decode_emit_char(' ', c);
          decode_ia64_cv_qualifiers(cv, 0, c);
        }
        if (ref) decode_emit_string(ref == 1 ? " &" : " &&", c);
        p = return_type;
        in_declarator = 0;
        cv = 0;
        continue;
      }
      case 'A': {
        if (in_declarator) decode_emit_char(')', c);
        decode_emit_char('[', c);
        const char* q = array_dimension(p + 1, true, c);
        if (c->error) return;
        if (c->at(q) != '_') {
          c->fail();
          return;
        }
        decode_emit_char(']', c);
        p = q + 1;
        in_declarator = 0;
        cv = 0;
        continue;
      }
      default:
        return;
    }
  }
}

namespace {

struct D_simple_row {
  char code;
  const char* text;
};

const D_simple_row d_simple_types[] = {
    {'n', "std::nullptr_t"}, {'N', "__nullptr"}, {'a', "auto"},
    {'c', "decltype(auto)"}, {'i', "char32_t"},  {'s', "char16_t"},
};

}  // namespace

const char* decode_ia64_builtin_type(const char* p, int template_args_allowed, ia64_decode_control_block* c) {
  if (c->error) return p;
  char ch = c->at(p);
  if (ch >= 'a' && ch <= 'z') {
    if (ch == 'u') return decode_ia64_source_name(p + 1, c, 1);
    const char* text = lowercase_types[ch - 'a'];
    if (text == nullptr) {
      c->fail();
      return p;
    }
    decode_emit_string(text, c);
    return p + 1;
  }
  if (ch == 'D') {
    char d = c->at(p, 1);
    for (const D_simple_row& row : d_simple_types) {
      if (row.code == d) {
        decode_emit_string(row.text, c);
        return p + 2;
      }
    }
    const char* q = p + 2;
    switch (d) {
      case 't':
      case 'T':
      case 'Y':
        decode_emit_string(d == 't' ? "decltype(" : d == 'T' ? "decltype((" : "typeof(", c);
        q = decode_ia64_expression(q, c);
        decode_emit_string(d == 'T' ? "))" : ")", c);
        break;
      case 'y':
      case 'u':
        decode_emit_string(d == 'y' ? "typeof(" : "__underlying_type(", c);
        q = decode_ia64_type(q, 1, 0, c);
        decode_emit_char(')', c);
        break;
      case 'p':
        return decode_ia64_type(q, 1, 1, c);
      default:
        c->fail();
        return p;
    }
    if (c->error) return q;
    if (c->at(q) != 'E') {
      c->fail();
      return q;
    }
    return q + 1;
  }
  if (ch == 'T') {
    const char* q = decode_ia64_template_param(p, c);
    if (template_args_allowed && !c->error && c->at(q) == 'I') {
      decode_ia64_add_substitution(p, ia64_sub_template_template_param, 0, 0, c);
      q = decode_ia64_template_args(q, c);
    }
    return q;
  }
  ia64_name_info info;
  return decode_ia64_entity_name(p, &info, 2, c);
}

}  // namespace ofs
