// What the reader plug-in tells about one function beyond its symbol:
// attributes, nested symbols, branches, saved registers, ranges with
// attached objects, value lists and a per-address frame block.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <debugger/address.h>
#include <ofs/common_types.h>
#include <ofs/export.h>

namespace ofs {

class Cofs_file_info;
class Cofs_location;

class IFunctionRange {
public:
    virtual const Cofs_address_range* get_range() const = 0;
    virtual std::uint64_t get_value() const = 0;
    virtual Cofs_owned_object* get_first_object() const = 0;
    virtual Cofs_owned_object* get_second_object() const = 0;
    virtual ~IFunctionRange() = default;
};

// The process-wide default (get_default) has no owner and never changes:
// every addition below is dropped for an information without owner, and the
// default is only handed out as a const object.
class Cofs_symbol_func_info {
public:
    class IBranch {
    public:
        virtual Debugger::Address get_first_address() const = 0;
        virtual Debugger::Address get_second_address() const = 0;
        virtual ~IBranch() = default;
    };

    class ISavedRegister {
    public:
        virtual std::uint64_t get_value_0() const = 0;            // low address
        virtual std::uint64_t get_value_1() const = 0;            // high address, exclusive
        virtual std::uint64_t get_value_2() const = 0;            // register number
        virtual Cofs_owned_object* get_owned_object() const = 0;  // ownership stays
        virtual ~ISavedRegister() = default;
    };

    class Branch : public IBranch {
    public:
        Branch(Debugger::Address first, Debugger::Address second) : first(first), second(second) {}
        Debugger::Address get_first_address() const override { return first; }
        Debugger::Address get_second_address() const override { return second; }

    private:
        Debugger::Address first;
        Debugger::Address second;
    };

    class SavedRegister : public ISavedRegister {
    public:
        SavedRegister(std::uint64_t low, std::uint64_t high, std::uint64_t reg, Cofs_owned_object* object)
            : low(low), high(high), reg(reg), object(object) {}
        ~SavedRegister() override;
        SavedRegister(const SavedRegister&) = delete;
        SavedRegister& operator=(const SavedRegister&) = delete;
        std::uint64_t get_value_0() const override { return low; }
        std::uint64_t get_value_1() const override { return high; }
        std::uint64_t get_value_2() const override { return reg; }
        Cofs_owned_object* get_owned_object() const override { return object; }

    private:
        std::uint64_t low;
        std::uint64_t high;
        std::uint64_t reg;
        Cofs_owned_object* object;
    };

    class FunctionRange : public IFunctionRange {
    public:
        FunctionRange(const Cofs_address_range& range, std::uint64_t value, Cofs_owned_object* first,
                      Cofs_owned_object* second)
            : range(range), value(value), first(first), second(second) {}
        ~FunctionRange() override;  // deletes the second object, then the first
        FunctionRange(const FunctionRange&) = delete;
        FunctionRange& operator=(const FunctionRange&) = delete;
        const Cofs_address_range* get_range() const override { return &range; }
        std::uint64_t get_value() const override { return value; }
        Cofs_owned_object* get_first_object() const override { return first; }
        Cofs_owned_object* get_second_object() const override { return second; }

    private:
        friend class Cofs_symbol_func_info;
        Cofs_address_range range;
        std::uint64_t value;
        Cofs_owned_object* first;
        Cofs_owned_object* second;
    };

    explicit Cofs_symbol_func_info(Cofs_file_info* owner);
    virtual ~Cofs_symbol_func_info();
    Cofs_symbol_func_info(const Cofs_symbol_func_info&) = delete;
    Cofs_symbol_func_info& operator=(const Cofs_symbol_func_info&) = delete;

    // The empty information of every symbol without one; made when the
    // library loads, never changed.
    static const Cofs_symbol_func_info* get_default() {
        static const Cofs_symbol_func_info instance(nullptr);
        return &instance;
    }

    // Restores every field but owner and register_location.
    void reset();

    bool has_owner() const { return owner != nullptr; }

    // Additions; each is dropped (objects deleted) without an owner.
    void add_branch(Debugger::Address first, Debugger::Address second);
    void add_saved_register(std::uint64_t low, std::uint64_t high, std::uint64_t reg, Cofs_owned_object* object);
    // A range whose low offset is already held updates that range's bounds
    // and fills only its missing objects; the new objects it does not take
    // are deleted.
    void add_function_range(const Cofs_address_range& range, std::uint64_t value, Cofs_owned_object* first,
                            Cofs_owned_object* second);

    // The remaining building operations of the globals, each dropped without
    // an owner so that the default cannot be changed through them.
    void set_address_entry(std::uint64_t address, std::uint64_t nested_symbol);
    void mark_priority();
    void insert_by_priority(std::uint64_t value, std::int32_t priority);
    void add_address_pair(std::uint64_t first, std::uint64_t second);
    void add_address(std::uint64_t address);
    void add_value(std::uint64_t value);
    void set_flag_a();
    void set_flag_b();
    void set_flag_c();
    void add_list_value(std::uint64_t value);  // 0 is not added
    void add_nested_function(std::uint64_t nested);
    void set_frame_record(const Cofs_frame_record& record);
    // Takes ownership; an information that already has one, or has no owner,
    // deletes the given location instead.
    void set_register_location(Cofs_location* location);

    // Brings the frame block up to date for an address; the priority list
    // survives a refill.
    bool refresh_frame_block(Debugger::Address address, Cofs_frame_block_callback callback, void* context);

    // Index of the first function range whose [low, high) holds the offset,
    // -1 when none.
    int find_function_range(std::uint64_t offset) const;
    // Owned object of the first saved register of the number whose
    // [low, high) holds the address; null when none.
    Cofs_owned_object* find_saved_register(std::uint64_t reg, std::uint64_t address) const;

    Cofs_file_info* const owner;
    std::uint32_t attr1;
    std::uint32_t attr2;
    std::uint8_t mode_flag;
    std::uint8_t default_attrs_flag;
    std::uint8_t flag_a;
    std::uint8_t flag_b;
    std::uint8_t flag_c;
    std::vector<std::uint64_t> list_values;
    std::uint32_t line_pair[2];  // first, last source line
    std::uint8_t priority_mark;
    std::uint64_t parent;  // ofs_sym, 0: none
    std::uint32_t attr3;
    std::uint32_t attr4;
    std::uint32_t attr5;
    std::uint32_t attr6;
    std::vector<std::uint64_t> values;
    std::vector<Branch> branches;  // values: nothing else holds them
    std::vector<boost::shared_ptr<ISavedRegister>> saved_registers;
    std::vector<boost::shared_ptr<IFunctionRange>> function_ranges;
    std::map<std::uint64_t, std::uint64_t> address_entries;  // address -> nested ofs_sym
    std::vector<std::uint64_t> nested_functions;

    // The frame block.
    std::int32_t last_priority;
    std::vector<std::uint64_t> priority_list;
    Debugger::Address cached_address;  // all ones: no block cached
    std::vector<std::uint64_t> address_list;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> address_pairs;
    Cofs_frame_record frame_record;

    std::unique_ptr<Cofs_location> register_location;

private:
    void clear_frame_block();
};

}  // namespace ofs
