// Where a variable lives for a range of program counters, as the debugger and
// the reader plug-ins see it. One location object answers through the typed
// views below; a view of another kind answers null.
//
// The order of the virtual operations of every class here is part of the
// binary contract with reader plug-ins and the host; the interfaces that have
// no virtual destructor in that contract keep a protected non-virtual one.
#pragma once

#include <ofs/export.h>
#include <ofs/string_pool.h>

#include <brenvik/target_accessor.h>
#include <debugger/address.h>

#include <cstdint>

namespace ofs {

class Cofs_location_address_inf;
class Cofs_location_register_inf;
class Cofs_location_offset_inf;
class Cofs_location_indirect_inf;
class Cofs_location_const_inf;
class Cofs_location_composite_inf_factory;
class Cofs_location_CFA_based_inf;
class Cofs_location_frame_based_inf;

class OFS_API Cofs_location {
public:
    enum Type {
        LOC_ADDRESS = 0,
        LOC_REGISTER = 1,
        LOC_OFFSET = 2,
        LOC_COMPOSITE = 3,
        LOC_CONST = 4,
        LOC_CFA_BASED = 5,
        LOC_FRAME_BASED = 6,
    };

    virtual ~Cofs_location();

    Type get_type() const { return m_type; }
    Debugger::Address get_loc_low_pc() const { return m_low_pc; }
    Debugger::Address get_loc_high_pc() const { return m_high_pc; }
    void set_loc_low_pc(Debugger::Address low) { m_low_pc = low; }
    void set_loc_high_pc(Debugger::Address high) { m_high_pc = high; }
    void set_loc_pc_range(Debugger::Address low, Debugger::Address high) {
        m_low_pc = low;
        m_high_pc = high;
    }

    // A copy of the whole location valid for [low, high), owned by the
    // caller; null when the location cannot be copied.
    Cofs_location* clone(Debugger::Address low, Debugger::Address high) const;

    // Each view answers only for the kinds that it describes.
    Cofs_location_address_inf* get_address_inf();
    const Cofs_location_address_inf* get_address_inf() const;
    Cofs_location_register_inf* get_register_inf();
    const Cofs_location_register_inf* get_register_inf() const;
    Cofs_location_offset_inf* get_offset_inf();
    const Cofs_location_offset_inf* get_offset_inf() const;
    Cofs_location_indirect_inf* get_indirect_inf();
    const Cofs_location_indirect_inf* get_indirect_inf() const;
    Cofs_location_const_inf* get_const_inf();
    const Cofs_location_const_inf* get_const_inf() const;
    const Cofs_location_composite_inf_factory* get_composite_inf_factory() const;
    Cofs_location_CFA_based_inf* get_CFA_based_inf();
    const Cofs_location_CFA_based_inf* get_CFA_based_inf() const;
    Cofs_location_frame_based_inf* get_frame_based_inf();
    const Cofs_location_frame_based_inf* get_frame_based_inf() const;

protected:
    Cofs_location(Type type, Debugger::Address low, Debugger::Address high);
    Cofs_location(const Cofs_location& other);
    Cofs_location& operator=(const Cofs_location& other);

    virtual Cofs_location* clone_impl() const = 0;

    // Lets the location factory turn a recycled object into another kind.
    void set_type(Type type) { m_type = type; }

private:
    Type m_type;
    Debugger::Address m_low_pc;
    Debugger::Address m_high_pc;
};

class OFS_API Cofs_location_indirect_inf {
public:
    virtual void add_indirection() = 0;
    // 0: the location holds the value itself; each step is one more dereference.
    virtual std::uint32_t get_num_indirections() const = 0;

protected:
    ~Cofs_location_indirect_inf() = default;
};

class OFS_API Cofs_location_address_inf : public virtual Cofs_location_indirect_inf {
public:
    virtual Debugger::Address get_address() const = 0;
    virtual void set_address(Debugger::Address address) = 0;
    virtual void adjust_address(Debugger::Address delta) = 0;

protected:
    ~Cofs_location_address_inf() = default;
};

class OFS_API Cofs_location_register_inf {
public:
    virtual std::uint64_t get_register() const = 0;

protected:
    ~Cofs_location_register_inf() = default;
};

// Offsets are 64-bit two's-complement values, handed back exactly as stored.
class OFS_API Cofs_location_offset_inf : public virtual Cofs_location_register_inf,
                                         public virtual Cofs_location_indirect_inf {
public:
    // Added to the register's value.
    virtual std::uint64_t get_offset() const = 0;

protected:
    ~Cofs_location_offset_inf() = default;
};

class OFS_API Cofs_location_const_inf {
public:
    class OFS_API Buffer_inf {
    public:
        virtual std::uint64_t get_size() const = 0;
        virtual const unsigned char* get_data() const = 0;
        virtual ~Buffer_inf();
    };
    class OFS_API String_inf {
    public:
        virtual Cofs_string get_string() const = 0;
        virtual ~String_inf();
    };
    class OFS_API Value_inf {
    public:
        virtual std::uint64_t get_value() const = 0;
        virtual ~Value_inf();
    };

    // Each answers the constant's form, or null when it has another form.
    virtual Buffer_inf* get_buffer_inf() = 0;
    virtual const Buffer_inf* get_buffer_inf() const = 0;
    virtual String_inf* get_string_inf() = 0;
    virtual const String_inf* get_string_inf() const = 0;
    virtual Value_inf* get_value_inf() = 0;
    virtual const Value_inf* get_value_inf() const = 0;

protected:
    ~Cofs_location_const_inf() = default;
};

// A piece of a composite location, as the reader plug-in lays it out: the
// first 24 bytes are the plug-in's, the size follows them.
struct Cofs_location_piece {
    unsigned char opaque[24];
    std::uint32_t size;
};

// Implemented by the reader plug-in's composite objects and by the proxy the
// debugger receives.
class OFS_API Cofs_location_composite_inf {
public:
    virtual ~Cofs_location_composite_inf();
    // An independent copy owned by the caller.
    virtual Cofs_location_composite_inf* clone() const = 0;
    // Starts reading the value through the accessor; answers go to the listener.
    virtual void evaluate(Brenvik::TargetAccessor* accessor, Brenvik::TargetAccessor::Listener* listener) = 0;
    virtual std::uint64_t get_num_pieces() const = 0;
    // Still owned by the object.
    virtual const Cofs_location_piece* get_piece(std::uint64_t index) const = 0;
    virtual std::uint64_t get_total_piece_size() const = 0;
    virtual void cancel() = 0;
    virtual bool is_valid() const = 0;
};

class OFS_API Cofs_location_composite_inf_factory {
public:
    virtual ~Cofs_location_composite_inf_factory();
    // A new reader of this location, owned by the caller; null when the
    // location has no composite object to read it with.
    virtual Cofs_location_composite_inf* create_composite_inf() const = 0;
};

class OFS_API Cofs_location_CFA_based_inf {
public:
    // From the canonical frame address.
    virtual std::uint64_t get_offset() const = 0;

protected:
    ~Cofs_location_CFA_based_inf() = default;
};

class OFS_API Cofs_location_frame_based_inf {
public:
    // From the frame base.
    virtual std::uint64_t get_offset() const = 0;

protected:
    ~Cofs_location_frame_based_inf() = default;
};

}  // namespace ofs
