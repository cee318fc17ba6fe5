// IA-64 decoder: special names (virtual tables, typeinfo, thunks, guard
// variables, thread-local routines).
#include "demangle/ia64_decoder.h"

namespace ofs {

namespace {

// 'h' offset '_' or 'v' offset '_' virtual-offset '_'.
const char* call_offset(const char* p, ia64_decode_control_block* c) {
  char kind = c->at(p);
  if (kind != 'h' && kind != 'v') {
    c->fail();
    return p;
  }
  std::int32_t offset = 0, virtual_offset = 0;
  p = decode_ia64_number(p + 1, &offset, c);
  if (c->error) return p;
  if (c->at(p) != '_') {
    c->fail();
    return p;
  }
  ++p;
  if (kind == 'v') {
    p = decode_ia64_number(p, &virtual_offset, c);
    if (c->error) return p;
    if (c->at(p) != '_') {
      c->fail();
      return p;
    }
    ++p;
  }
  decode_emit_literal("(offset ", c);
  decode_emit_signed(offset, c);
  if (kind == 'v') {
    decode_emit_literal(", virtual offset ", c);
    decode_emit_signed(virtual_offset, c);
  }
  decode_emit_literal(") ", c);
  return p;
}

struct Special_row {
  char code;
  const char* phrase;
  enum { type, name } operand;
};

const Special_row special_names[] = {
    {'V', "Virtual function table for ", Special_row::type},
    {'T', "Virtual table table for ", Special_row::type},
    {'I', "Typeinfo for ", Special_row::type},
    {'S', "Typeinfo name for ", Special_row::type},
    {'H', "Thread-local initialization routine for ", Special_row::name},
    {'W', "Thread-local wrapper routine for ", Special_row::name},
};

}  // namespace

const char* decode_ia64_special_name(const char* p, ia64_decode_control_block* c) {
  Ia64_level level(c);
  if (c->error) return p;
  char code = c->at(p, 1);
  ia64_name_info info;
  if (c->at(p) == 'G') {
    if (code != 'V') {
      c->fail();
      return p;
    }
    decode_emit_literal("Initialization guard variable for ", c);
    return decode_ia64_entity_name(p + 2, &info, 2, c);
  }
  for (const Special_row& row : special_names) {
    if (row.code != code) continue;
    decode_emit_string(row.phrase, c);
    if (row.operand == Special_row::type) return decode_ia64_type(p + 2, 1, 0, c);
    return decode_ia64_entity_name(p + 2, &info, 2, c);
  }
  if (code == 'h' || code == 'v') {
    decode_emit_literal("Thunk for ", c);
    p = call_offset(p + 1, c);
    return decode_ia64_nested_encoding(p, 1, c);
  }
  if (code == 'c') {
    decode_emit_literal("Covariant thunk for ", c);
    p = call_offset(p + 2, c);
    p = call_offset(p, c);
    return decode_ia64_nested_encoding(p, 1, c);
  }
  c->fail();
  return p;
}

}  // namespace ofs
