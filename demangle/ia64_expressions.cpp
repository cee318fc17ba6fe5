// IA-64 decoder: expressions, literals, function parameters and unresolved
// names (template arguments, array bounds, decltype and typeof).
#include <cstdio>
#include <cstring>

#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

bool two(const char* p, const char* code, ia64_decode_control_block* c) {
  return c->at(p) == code[0] && c->at(p, 1) == code[1];
}

const char* require(const char* p, char ch, ia64_decode_control_block* c) {
  if (c->error) return p;
  if (c->at(p) != ch) {
    c->fail();
    return p;
  }
  return p + 1;
}

bool text_is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

// 'E' ends the expression; "pi" and "il" carry an initialiser list.
const char* initializer(const char* p, ia64_decode_control_block* c) {
  if (c->error) return p;
  if (c->at(p) == 'E') return p + 1;
  if (two(p, "pi", c)) {
    p = decode_ia64_delimited_list(p + 2, 'E', '(', ')', c);
    return require(p, 'E', c);
  }
  if (two(p, "il", c)) {
    p = decode_ia64_delimited_list(p + 2, 'E', '{', '}', c);
    return require(p, 'E', c);
  }
  c->fail();
  return p;
}

const char* new_expression(const char* p, bool array, ia64_decode_control_block* c) {
  decode_emit_string(array ? "new[] " : "new ", c);
  if (c->at(p) != '_') {
    p = decode_ia64_delimited_list(p, '_', '(', ')', c);
    decode_emit_char(' ', c);
  }
  p = require(p, '_', c);
  if (c->error) return p;
  p = decode_ia64_type(p, 1, 0, c);
  return initializer(p, c);
}

const char* gcnew_expression(const char* p, ia64_decode_control_block* c) {
  decode_emit_literal("gcnew ", c);
  const char* placement = p;
  if (c->at(p) != '_') {
    Ia64_raise quiet(c->suppress);
    while (!c->error && c->at(p) != '_') {
      if (c->at(p) == '\0') {
        c->fail();
        break;
      }
      p = decode_ia64_expression(p, c);
    }
  }
  p = require(p, '_', c);
  if (c->error) return p;
  p = decode_ia64_type(p, 1, 0, c);
  if (c->at(placement) != '_') {
    Ia64_raise no_record(c->no_substitution);
    decode_ia64_delimited_list(placement, '_', '(', ')', c);
    decode_emit_char(' ', c);
  }
  return initializer(p, c);
}

const char* cast_expression(const char* p, ia64_decode_control_block* c) {
  const char* type_start = p;
  const char* q;
  {
    Ia64_raise quiet(c->suppress);
    q = decode_ia64_type(p, 1, 0, c);
  }
  if (c->error) return q;
  Ia64_raise no_record(c->no_substitution);
  if (c->at(q) != '_') {
    decode_emit_char('(', c);
    decode_ia64_type(type_start, 1, 0, c);
    decode_emit_char(')', c);
    return decode_ia64_expression(q, c);
  }
  decode_ia64_type(type_start, 1, 0, c);
  q = decode_ia64_delimited_list(q + 1, 'E', '(', ')', c);
  return require(q, 'E', c);
}

const char* operand(const char* p, bool type_allowed, ia64_decode_control_block* c) {
  if (type_allowed && two(p, "TO", c)) return decode_ia64_type(p + 2, 1, 0, c);
  return decode_ia64_expression(p, c);
}

const char* operator_expression(const char* p, const ia64_operator& op, ia64_decode_control_block* c) {
  p = c->skip(p, static_cast<size_t>(op.code_length));
  const bool parenthesised = *op.closing == '\0';
  if (parenthesised) decode_emit_char('(', c);
  if (op.kind == ia64_operator::builtin_operation) {
    decode_ia64_emit_operator(op, c);
    decode_emit_char('(', c);
    for (int i = 0; i < op.arity && !c->error; ++i) {
      if (i != 0) decode_emit_literal(", ", c);
      p = operand(p, true, c);
    }
    decode_emit_char(')', c);
  } else if (op.kind == ia64_operator::subscript) {
    p = decode_ia64_expression(p, c);
    decode_emit_char('[', c);
    for (int i = 1; i < op.arity && !c->error; ++i) {
      if (i != 1) decode_emit_literal(", ", c);
      p = decode_ia64_expression(p, c);
    }
    decode_emit_char(']', c);
  } else if (op.arity == 1) {
    if (text_is(op.text, "++") || text_is(op.text, "--")) {
      if (c->at(p) == '_') {
        decode_emit_string(op.text, c);
        p = decode_ia64_expression(p + 1, c);
      } else {
        p = decode_ia64_expression(p, c);
        decode_emit_string(op.text, c);
      }
    } else if (text_is(op.text, "static_cast") || text_is(op.text, "dynamic_cast") ||
               text_is(op.text, "const_cast") || text_is(op.text, "reinterpret_cast") ||
               text_is(op.text, "safe_cast")) {
      decode_emit_string(op.text, c);
      decode_emit_char('<', c);
      p = decode_ia64_type(p, 1, 0, c);
      decode_emit_literal(">(", c);
      p = decode_ia64_expression(p, c);
      decode_emit_char(')', c);
    } else {
      decode_emit_string(op.text, c);
      p = decode_ia64_expression(p, c);
    }
  } else if (op.arity == 2) {
    p = decode_ia64_expression(p, c);
    decode_emit_string(op.text, c);
    p = decode_ia64_expression(p, c);
  } else if (op.arity == 3) {
    p = decode_ia64_expression(p, c);
    decode_emit_string(op.text, c);
    p = decode_ia64_expression(p, c);
    decode_emit_char(':', c);
    p = decode_ia64_expression(p, c);
  } else if (text_is(op.text, "sizeof(") || text_is(op.text, "alignof(") || text_is(op.text, "__alignof__(") ||
             text_is(op.text, "__uuidof(") || text_is(op.text, "typeid(")) {
    decode_emit_string(op.text, c);
    p = decode_ia64_type(p, 1, 0, c);
  } else if (text_is(op.text, "::typeid")) {
    p = decode_ia64_type(p, 1, 0, c);
    decode_emit_string(op.text, c);
  } else if (text_is(op.text, "throw")) {
    decode_emit_string(op.text, c);
  } else if (op.kind == ia64_operator::literal) {
    decode_emit_literal("operator ", c);
    decode_ia64_emit_operator(op, c);
  } else {
    c->fail();
    return p;
  }
  decode_emit_string(op.closing, c);
  if (parenthesised) decode_emit_char(')', c);
  return p;
}

}  // namespace

const char* decode_ia64_delimited_list(const char* p, char terminator, char open, char close,
                                       ia64_decode_control_block* c) {
  decode_emit_char(open, c);
  bool first = true;
  while (!c->error && c->at(p) != terminator) {
    if (c->at(p) == '\0') {
      c->fail();
      break;
    }
    if (!first) decode_emit_literal(", ", c);
    p = decode_ia64_expression(p, c);
    first = false;
  }
  decode_emit_char(close, c);
  return p;
}

const char* decode_ia64_expression(const char* p, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  char ch = c->at(p);
  if (ch == 'L') return decode_ia64_expr_primary(p, c);
  if (ch == 'T') return decode_ia64_template_param(p, c);
  if (two(p, "fp", c) || two(p, "fL", c)) return decode_ia64_function_param(p, c);
  if (two(p, "cl", c)) {
    p = decode_ia64_expression(p + 2, c);
    p = decode_ia64_delimited_list(p, 'E', '(', ')', c);
    return require(p, 'E', c);
  }
  if (two(p, "cp", c)) {
    decode_emit_char('(', c);
    p = decode_ia64_source_name(p + 2, c, 0);
    if (!c->error && c->at(p) == 'I') p = decode_ia64_template_args(p, c);
    decode_emit_char(')', c);
    p = decode_ia64_delimited_list(p, 'E', '(', ')', c);
    return require(p, 'E', c);
  }
  if (two(p, "cv", c)) return cast_expression(p + 2, c);
  if (two(p, "gs", c)) {
    decode_emit_literal("::", c);
    return decode_ia64_expression(p + 2, c);
  }
  if (two(p, "gc", c)) return gcnew_expression(p + 2, c);
  if (two(p, "nw", c) || two(p, "na", c)) return new_expression(p + 2, c->at(p, 1) == 'a', c);
  if (two(p, "dt", c) || two(p, "pt", c)) {
    const bool arrow = ch == 'p';
    decode_emit_char('(', c);
    p = decode_ia64_expression(p + 2, c);
    decode_emit_string(arrow ? "->" : ".", c);
    p = decode_ia64_unresolved_name(p, c);
    decode_emit_char(')', c);
    return p;
  }
  if (two(p, "sZ", c)) {
    decode_emit_literal("sizeof...(", c);
    if (c->at(p, 2) == 'T') p = decode_ia64_template_param(p + 2, c);
    else if (c->at(p, 2) == 'f') p = decode_ia64_function_param(p + 2, c);
    else {
      c->fail();
      return p;
    }
    decode_emit_char(')', c);
    return p;
  }
  if (two(p, "sp", c)) {
    p = decode_ia64_expression(p + 2, c);
    decode_emit_literal("...", c);
    return p;
  }
  if (two(p, "tl", c)) {
    p = decode_ia64_type(p + 2, 1, 0, c);
    p = decode_ia64_delimited_list(p, 'E', '{', '}', c);
    return require(p, 'E', c);
  }
  if (two(p, "il", c)) {
    p = decode_ia64_delimited_list(p + 2, 'E', '{', '}', c);
    return require(p, 'E', c);
  }
  ia64_operator op;
  if (decode_ia64_operator_name(p, &op, c)) return operator_expression(p, op, c);
  if (c->error) return p;
  return decode_ia64_unresolved_name(p, c);
}

const char* decode_ia64_expr_primary(const char* p, ia64_decode_control_block* c) {
  if (c->error) return p;
  ++p;
  if (two(p, "_Z", c)) {
    p = decode_ia64_nested_encoding(p + 2, 0, c);
    return require(p, 'E', c);
  }
  const char* recorded = nullptr;
  if (c->at(p) == 'S') {
    Ia64_raise quiet(c->suppress);
    Ia64_raise no_record(c->no_substitution);
    decode_ia64_substitution(p, 0, 0, 0, 0, nullptr, &recorded, c);
    if (c->error) return p;
  }
  auto floating = [](char ch) { return ch == 'd' || ch == 'e' || ch == 'f' || ch == 'g'; };
  char ch = c->at(p);
  if (floating(ch)) {
    decode_emit_char('(', c);
    p = decode_ia64_type(p, 1, 0, c);
    decode_emit_char(')', c);
    p = decode_ia64_float_literal(p, c);
    return require(p, 'E', c);
  }
  const bool complex_type = (ch == 'C' && floating(c->at(p, 1))) ||
                            (recorded != nullptr && recorded[0] == 'C' && floating(recorded[1]));
  if (complex_type) {
    decode_emit_char('(', c);
    p = decode_ia64_type(p, 1, 0, c);
    decode_emit_literal(")(", c);
    p = decode_ia64_float_literal(p, c);
    p = require(p, '_', c);
    decode_emit_char('+', c);
    p = decode_ia64_float_literal(p, c);
    decode_emit_literal("i)", c);
    return require(p, 'E', c);
  }
  if (c->starts(p, "DnE")) {
    decode_emit_literal("nullptr", c);
    return p + 3;
  }
  if (c->starts(p, "DNE")) {
    decode_emit_literal("__nullptr", c);
    return p + 3;
  }
  decode_emit_char('(', c);
  p = decode_ia64_type(p, 1, 0, c);
  decode_emit_char(')', c);
  if (c->error) return p;
  if (c->at(p) == 'E') {
    decode_emit_literal("\"...\"", c);
    return p + 1;
  }
  if (c->at(p) == 'n') {
    decode_emit_char('-', c);
    ++p;
  }
  const char* digits = p;
  while (ia64_is_digit(c->at(p))) ++p;
  if (p == digits) {
    c->fail();
    return p;
  }
  decode_emit_chars(digits, static_cast<size_t>(p - digits), c);
  return require(p, 'E', c);
}

// The value's bytes are written most significant first; the retry of a
// conversion operator reads the same name again and must print the same
// value, so the order never changes.
const char* decode_ia64_float_literal(const char* p, ia64_decode_control_block* c) {
  size_t n = 0;
  for (;;) {
    char ch = c->at(p, n);
    if (ch == 'E' || ch == '_' || ch == '\0') break;
    ++n;
  }
  c->charge(n);
  if (n % 2 != 0 || n > 16) {
    c->fail();
    return p + n;
  }
  std::uint64_t bits = 0;
  for (size_t i = 0; i < n; i += 2) {
    int byte = 0;
    for (size_t k = 0; k < 2; ++k) {
      char ch = p[i + k];
      int digit;
      if (ch >= '0' && ch <= '9') digit = ch - '0';
      else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
      else {
        c->fail();
        return p + n;
      }
      byte = byte * 16 + digit;
    }
    bits = (bits << 8) | static_cast<std::uint64_t>(byte);
  }
  char text[64];
  if (n <= 8) {
    std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    std::snprintf(text, sizeof text, "%.*g", 6, static_cast<double>(value));
  } else {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    std::snprintf(text, sizeof text, "%.*g", 15, value);
  }
  decode_emit_string(text, c);
  size_t len = std::strlen(text);
  if (std::strchr(text, '.') == nullptr && std::strchr(text, 'e') == nullptr && len != 0 &&
      ia64_is_digit(text[len - 1]))
    decode_emit_literal(".0", c);
  return p + n;
}

const char* decode_ia64_function_param(const char* p, ia64_decode_control_block* c) {
  const char* q = p + 1;
  std::int32_t level = 0;
  if (c->at(q) == 'L') {
    std::int32_t n = 0;
    q = decode_ia64_number(q + 1, &n, c);
    if (c->error) return q;
    if (n < 0) {
      c->fail();
      return q;
    }
    level = static_cast<std::int32_t>(static_cast<u32>(n) + 1);
  }
  if (c->at(q) != 'p') {
    c->fail();
    return q;
  }
  if (c->at(q, 1) == 'T') {
    decode_emit_literal("this", c);
    return q + 2;
  }
  ++q;
  u32 cv = 0;
  for (;;) {
    char ch = c->at(q);
    if (ch == 'K') cv |= 1;
    else if (ch == 'V') cv |= 2;
    else if (ch == 'r') cv |= 4;
    else break;
    ++q;
    c->charge(1);
  }
  u32 number = 1;
  q = decode_ia64_unnamed_index(q, &number, c);
  if (c->error) return q;
  if (cv & 1) decode_emit_literal("const ", c);
  if (cv & 2) decode_emit_literal("volatile ", c);
  if (cv & 4) decode_emit_literal("restrict ", c);
  decode_emit_literal("param#", c);
  if (level == 0) {
    decode_emit_u32(number, c);
  } else if (c->suppress == 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%ld[up %ld level%s]", static_cast<long>(static_cast<std::int32_t>(number)),
                  static_cast<long>(level), level > 1 ? "s" : "");
    decode_emit_string(text, c);
  }
  return q;
}

namespace {

// A source name with its template arguments when 'I' follows.
const char* simple_id(const char* p, ia64_decode_control_block* c) {
  p = decode_ia64_source_name(p, c, 0);
  if (!c->error && c->at(p) == 'I') p = decode_ia64_template_args(p, c);
  return p;
}

const char* qualifier_levels(const char* p, ia64_decode_control_block* c) {
  while (!c->error && c->at(p) != 'E') {
    if (c->at(p) == '\0') {
      c->fail();
      return p;
    }
    p = simple_id(p, c);
    decode_emit_literal("::", c);
  }
  return require(p, 'E', c);
}

const char* base_name(const char* p, ia64_decode_control_block* c) {
  if (c->error) return p;
  if (two(p, "on", c)) {
    p += 2;
    decode_emit_literal("operator ", c);
    if (two(p, "cv", c)) {
      p = decode_ia64_type(p + 2, 1, 0, c);
    } else {
      ia64_operator op;
      if (!decode_ia64_operator_name(p, &op, c)) {
        c->fail();
        return p;
      }
      decode_ia64_emit_operator(op, c);
      p = c->skip(p, static_cast<size_t>(op.code_length));
    }
    if (!c->error && c->at(p) == 'I') p = decode_ia64_template_args(p, c);
    return p;
  }
  if (two(p, "dn", c)) {
    decode_emit_char('~', c);
    if (ia64_is_digit(c->at(p, 2))) return simple_id(p + 2, c);
    return decode_ia64_type(p + 2, 1, 0, c);
  }
  return simple_id(p, c);
}

}  // namespace

const char* decode_ia64_unresolved_name(const char* p, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  if (two(p, "gs", c)) {
    decode_emit_literal("::", c);
    p += 2;
  }
  if (!two(p, "sr", c)) return base_name(p, c);
  char kind = c->at(p, 2);
  if (ia64_is_digit(kind)) {
    p = qualifier_levels(p + 2, c);
  } else if (kind == 'N') {
    p = decode_ia64_type(p + 3, 1, 0, c);
    decode_emit_literal("::", c);
    p = qualifier_levels(p, c);
  } else {
    p = decode_ia64_type(p + 2, 1, 0, c);
    decode_emit_literal("::", c);
  }
  return base_name(p, c);
}

}  // namespace ofs
