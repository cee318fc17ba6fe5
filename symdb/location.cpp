/*
 * Implements the base location, whose kind decides which views it answers for, and the server's
 * own class, which holds the data behind them. A getter checks the kind first and casts only then,
 * so a caller gets null where the kind does not match. Cloning a location copies its constant but
 * shares its composite. Reading a composite goes through a fresh clone of it, wrapped in a proxy
 * and also kept in a list on the location.
 */
#include "symdb/location.h"

#include "platform/boundary.h"
#include "platform/log.h"
#include "symdb/composite_location.h"

#include <exception>
#include <new>
#include <type_traits>
#include <typeinfo>

namespace ofs {

// ---- Cofs_location ---------------------------------------------------------

Cofs_location::Cofs_location(Type type, Debugger::Address low, Debugger::Address high)
    : m_type(type), m_low_pc(low), m_high_pc(high) {}

Cofs_location::Cofs_location(const Cofs_location& other)
    : m_type(other.m_type), m_low_pc(other.m_low_pc), m_high_pc(other.m_high_pc) {}

// Copies the kind along with the range, so the getters answer by the new kind afterwards; data
// held by a derived class does not come along.
Cofs_location& Cofs_location::operator=(const Cofs_location& other) {
    m_type = other.m_type;
    m_low_pc = other.m_low_pc;
    m_high_pc = other.m_high_pc;
    return *this;
}

Cofs_location::~Cofs_location() {}

// clone_impl makes a copy with the old range, then the new range replaces it. Null comes back when
// the copy fails, be it a null from clone_impl or an exception stopped by at_boundary. The caller
// owns the result.
Cofs_location* Cofs_location::clone(Debugger::Address low, Debugger::Address high) const {
    Cofs_location* copy = nullptr;
    if (!at_boundary(nullptr, "clone", [&] { copy = clone_impl(); })) return nullptr;
    if (copy) copy->set_loc_pc_range(low, high);
    return copy;
}

// A view answers for its kinds only, and only when the object implements it.
// The server's own location class implements every view, so for it the view
// is a plain conversion; a cross cast through the virtual bases (string
// comparisons of type names) is left for classes a plug-in brings.
template <typename View, typename Location>
static View* view_if(Location* location, bool kind_matches) {
    // Has to come before the casts, which the server's own class would pass for every kind.
    if (!kind_matches) return nullptr;
    using Own = std::conditional_t<std::is_const<Location>::value, const Cofs_priv_location, Cofs_priv_location>;
    // typeid compares the exact dynamic type, so a class derived from Cofs_priv_location takes the
    // dynamic_cast below.
    if (typeid(*location) == typeid(Cofs_priv_location)) return static_cast<Own*>(location);
    return dynamic_cast<View*>(location);
}

Cofs_location_address_inf* Cofs_location::get_address_inf() {
    return view_if<Cofs_location_address_inf>(this, m_type == LOC_ADDRESS);
}
const Cofs_location_address_inf* Cofs_location::get_address_inf() const {
    return view_if<const Cofs_location_address_inf>(this, m_type == LOC_ADDRESS);
}
Cofs_location_register_inf* Cofs_location::get_register_inf() {
    return view_if<Cofs_location_register_inf>(this, m_type == LOC_REGISTER);
}
const Cofs_location_register_inf* Cofs_location::get_register_inf() const {
    return view_if<const Cofs_location_register_inf>(this, m_type == LOC_REGISTER);
}
Cofs_location_offset_inf* Cofs_location::get_offset_inf() {
    return view_if<Cofs_location_offset_inf>(this, m_type == LOC_OFFSET);
}
const Cofs_location_offset_inf* Cofs_location::get_offset_inf() const {
    return view_if<const Cofs_location_offset_inf>(this, m_type == LOC_OFFSET);
}
Cofs_location_indirect_inf* Cofs_location::get_indirect_inf() {
    return view_if<Cofs_location_indirect_inf>(this, m_type == LOC_ADDRESS || m_type == LOC_OFFSET);
}
const Cofs_location_indirect_inf* Cofs_location::get_indirect_inf() const {
    return view_if<const Cofs_location_indirect_inf>(this, m_type == LOC_ADDRESS || m_type == LOC_OFFSET);
}
Cofs_location_const_inf* Cofs_location::get_const_inf() {
    return view_if<Cofs_location_const_inf>(this, m_type == LOC_CONST);
}
const Cofs_location_const_inf* Cofs_location::get_const_inf() const {
    return view_if<const Cofs_location_const_inf>(this, m_type == LOC_CONST);
}
const Cofs_location_composite_inf_factory* Cofs_location::get_composite_inf_factory() const {
    return view_if<const Cofs_location_composite_inf_factory>(this, m_type == LOC_COMPOSITE);
}
Cofs_location_CFA_based_inf* Cofs_location::get_CFA_based_inf() {
    return view_if<Cofs_location_CFA_based_inf>(this, m_type == LOC_CFA_BASED);
}
const Cofs_location_CFA_based_inf* Cofs_location::get_CFA_based_inf() const {
    return view_if<const Cofs_location_CFA_based_inf>(this, m_type == LOC_CFA_BASED);
}
Cofs_location_frame_based_inf* Cofs_location::get_frame_based_inf() {
    return view_if<Cofs_location_frame_based_inf>(this, m_type == LOC_FRAME_BASED);
}
const Cofs_location_frame_based_inf* Cofs_location::get_frame_based_inf() const {
    return view_if<const Cofs_location_frame_based_inf>(this, m_type == LOC_FRAME_BASED);
}

// Out-of-line destructors anchor the interfaces' tables in the library.
Cofs_location_const_inf::Buffer_inf::~Buffer_inf() {}
Cofs_location_const_inf::String_inf::~String_inf() {}
Cofs_location_const_inf::Value_inf::~Value_inf() {}
Cofs_location_composite_inf::~Cofs_location_composite_inf() {}
Cofs_location_composite_inf_factory::~Cofs_location_composite_inf_factory() {}

// ---- Cofs_priv_location::Constant ------------------------------------------

Cofs_priv_location::Constant::Buffer::Buffer(std::uint64_t size, const void* data) {
    // Without bytes there is nothing to copy, whatever size the caller gave.
    if (data && size) {
        const auto* first = static_cast<const unsigned char*>(data);
        bytes.assign(first, first + size);
    }
}

// A deep copy of at most one member: a buffer goes before a string, a string before a value. With
// none set, the copy is empty too.
Cofs_priv_location::Constant::Constant(const Constant& other) {
    if (other.buffer)
        buffer.reset(new Buffer(*other.buffer));
    else if (other.string)
        string.reset(new String(*other.string));
    else if (other.value)
        value.reset(new Value(*other.value));
}

Cofs_priv_location::Constant::~Constant() {}

// Each setter replaces its own member only; clear() is what empties all three.
void Cofs_priv_location::Constant::set_buffer(std::uint64_t size, const void* bytes) {
    buffer.reset(new Buffer(size, bytes));
}

void Cofs_priv_location::Constant::set_string(Cofs_string text) { string.reset(new String(text)); }

void Cofs_priv_location::Constant::set_value(std::uint64_t v) { value.reset(new Value(v)); }

void Cofs_priv_location::Constant::clear() {
    value.reset();
    string.reset();
    buffer.reset();
}

// ---- Cofs_priv_location ----------------------------------------------------

Cofs_priv_location::Cofs_priv_location(Debugger::Address low, Debugger::Address high, Type type, std::uint64_t value,
                                       std::uint64_t offset, std::uint32_t indirections)
    : Cofs_location(type, low, high), m_value(value), m_indirections(indirections), m_offset(offset) {}

// Takes over composite, which is deleted once the last location sharing it is gone. The caller
// must neither delete it nor hand the same pointer to a second location.
Cofs_priv_location::Cofs_priv_location(Debugger::Address low, Debugger::Address high,
                                       Cofs_location_composite_inf* composite)
    : Cofs_location(LOC_COMPOSITE, low, high), m_value(0), m_indirections(0), m_offset(0), m_composite(composite) {}

Cofs_priv_location::Cofs_priv_location(Debugger::Address low, Debugger::Address high, std::uint64_t value)
    : Cofs_location(LOC_CONST, low, high), m_value(0), m_indirections(0), m_offset(0) {
    m_constant.set_value(value);
}

Cofs_priv_location::Cofs_priv_location(Debugger::Address low, Debugger::Address high, Cofs_string text)
    : Cofs_location(LOC_CONST, low, high), m_value(0), m_indirections(0), m_offset(0) {
    m_constant.set_string(text);
}

// The bytes are copied, so the caller's memory may go afterwards. Null bytes give an empty buffer
// constant, not a missing one.
Cofs_priv_location::Cofs_priv_location(Debugger::Address low, Debugger::Address high, std::uint64_t size,
                                       const void* bytes)
    : Cofs_location(LOC_CONST, low, high), m_value(0), m_indirections(0), m_offset(0) {
    m_constant.set_buffer(size, bytes);
}

// Only the kinds that own a composite or a constant carry them over.
Cofs_priv_location::Cofs_priv_location(const Cofs_priv_location& other)
    : Cofs_location_indirect_inf(other), Cofs_location_register_inf(other), Cofs_location(other),
      Cofs_location_address_inf(other), Cofs_location_offset_inf(other), Cofs_location_const_inf(other),
      Cofs_location_composite_inf_factory(other), Cofs_location_CFA_based_inf(other),
      Cofs_location_frame_based_inf(other), m_value(other.m_value), m_indirections(other.m_indirections),
      m_offset(other.m_offset), m_constant(other.get_type() == LOC_CONST ? Constant(other.m_constant) : Constant()),
      m_composite(other.get_type() == LOC_COMPOSITE ? other.m_composite : nullptr) {}

Cofs_priv_location::~Cofs_priv_location() {
    m_composite_clones.clear();
    m_composite.reset();
}

// Leaves the kind and the address range as they were, so whoever reuses the object has to set
// both.
void Cofs_priv_location::reset_for_reuse() {
    // Most locations are plain addresses: nothing to free, so only the
    // fields are written (a read reuses one object for every symbol).
    if (m_constant.buffer || m_constant.string || m_constant.value) m_constant.clear();
    m_value = 0;
    m_indirections = 0;
    m_offset = 0;
    if (m_composite) m_composite.reset();
    if (!m_composite_clones.empty()) m_composite_clones.clear();
}

// The kept clones were made from the former composite, so they are dropped before it is replaced.
// The location takes over the pointer; after a null, create_composite_inf answers null.
void Cofs_priv_location::set_composite(Cofs_location_composite_inf* composite) {
    m_composite_clones.clear();
    m_composite.reset(composite);
}

// nothrow covers only the object's own memory: copying a constant can still throw, which is why
// clone calls this inside at_boundary.
Cofs_location* Cofs_priv_location::clone_impl() const { return new (std::nothrow) Cofs_priv_location(*this); }

// Each call clones the composite anew, so every proxy gets a clone of its own; the caller owns the
// proxy. The list of clones changes although the method is const.
Cofs_location_composite_inf* Cofs_priv_location::create_composite_inf() const {
    // A location without a composite object, or whose object cannot copy
    // itself, has nothing to read with: the caller gets null.
    if (!m_composite) return nullptr;
    return at_boundary(nullptr, "create_composite_inf", static_cast<Cofs_location_composite_inf*>(nullptr),
                       [&]() -> Cofs_location_composite_inf* {
                           // Held by a shared_ptr at once, so the clone is freed should a later
                           // step throw.
                           std::shared_ptr<Cofs_location_composite_inf> clone(m_composite->clone());
                           if (!clone) return nullptr;
                           // Clones no longer valid are pruned before the new one joins, so the
                           // list does not grow with each read. With three kept and two of them
                           // invalid, it ends with two.
                           m_composite_clones.remove_if([](const std::shared_ptr<Cofs_location_composite_inf>& kept) {
                               return !kept || !kept->is_valid();
                           });
                           // This reference keeps the clone alive apart from the proxy, until
                           // pruning, set_composite, reset_for_reuse or the destructor drops it.
                           m_composite_clones.push_back(clone);
                           return new Cofs_location_composite_proxy(clone, this);
                       });
}

}  // namespace ofs
