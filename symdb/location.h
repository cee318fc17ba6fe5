// The one concrete location class: a single object answers every typed view,
// so the views are plain casts and a recycled object can become any kind.
#pragma once

#include <ofs/location.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace ofs {

class Cofs_priv_location final : public Cofs_location,
                                 public Cofs_location_address_inf,
                                 public Cofs_location_offset_inf,
                                 public Cofs_location_const_inf,
                                 public Cofs_location_composite_inf_factory,
                                 public Cofs_location_CFA_based_inf,
                                 public Cofs_location_frame_based_inf {
public:
    // The constant of a kind-4 location: at most one form is set.
    class Constant {
    public:
        class Buffer final : public Buffer_inf {
        public:
            Buffer(std::uint64_t size, const void* bytes);
            std::uint64_t get_size() const override { return bytes.size(); }
            const unsigned char* get_data() const override { return bytes.data(); }
            std::vector<unsigned char> bytes;
        };
        class String final : public String_inf {
        public:
            explicit String(Cofs_string text) : text(text) {}
            Cofs_string get_string() const override { return text; }
            Cofs_string text;
        };
        class Value final : public Value_inf {
        public:
            explicit Value(std::uint64_t value) : value(value) {}
            std::uint64_t get_value() const override { return value; }
            std::uint64_t value;
        };

        Constant() = default;
        // A copy of the form the other holds (buffer, else string, else value).
        Constant(const Constant& other);
        Constant& operator=(const Constant&) = delete;
        virtual ~Constant();

        // Setting a form replaces that form only.
        void set_buffer(std::uint64_t size, const void* bytes);
        void set_string(Cofs_string text);
        void set_value(std::uint64_t value);
        void clear();

        // Declared so that destruction runs value, string, buffer.
        std::unique_ptr<Buffer> buffer;
        std::unique_ptr<String> string;
        std::unique_ptr<Value> value;
    };

    Cofs_priv_location(Debugger::Address low, Debugger::Address high, Type type, std::uint64_t value,
                       std::uint64_t offset, std::uint32_t indirections);
    // Takes ownership of the plug-in's composite object (null is accepted and
    // gives a location that cannot be read).
    Cofs_priv_location(Debugger::Address low, Debugger::Address high, Cofs_location_composite_inf* composite);
    Cofs_priv_location(Debugger::Address low, Debugger::Address high, std::uint64_t value);
    Cofs_priv_location(Debugger::Address low, Debugger::Address high, Cofs_string text);
    Cofs_priv_location(Debugger::Address low, Debugger::Address high, std::uint64_t size, const void* bytes);
    // A composite is shared with the other location; its clones are not.
    Cofs_priv_location(const Cofs_priv_location& other);
    Cofs_priv_location& operator=(const Cofs_priv_location&) = delete;
    ~Cofs_priv_location() override;

    // Back to the state of a new location; kind and pc range are the
    // factory's to set.
    void reset_for_reuse();

    // Used by the location factory on a recycled object.
    void set_kind(Type type) { set_type(type); }
    void set_values(std::uint64_t value, std::uint64_t offset, std::uint32_t indirections) {
        m_value = value;
        m_offset = offset;
        m_indirections = indirections;
    }
    void set_composite(Cofs_location_composite_inf* composite);
    Constant& get_constant() { return m_constant; }
    const Constant& get_constant() const { return m_constant; }
    std::size_t get_num_composite_clones() const { return m_composite_clones.size(); }

    // Cofs_location_indirect_inf
    void add_indirection() override { ++m_indirections; }
    std::uint32_t get_num_indirections() const override { return m_indirections; }
    // Cofs_location_address_inf
    Debugger::Address get_address() const override { return m_value; }
    void set_address(Debugger::Address address) override { m_value = address; }
    void adjust_address(Debugger::Address delta) override { m_value += delta; }
    // Cofs_location_register_inf
    std::uint64_t get_register() const override { return m_value; }
    // The offset, CFA-based and frame-based views share one field.
    std::uint64_t get_offset() const override { return m_offset; }
    // Cofs_location_const_inf
    Buffer_inf* get_buffer_inf() override { return m_constant.buffer.get(); }
    const Buffer_inf* get_buffer_inf() const override { return m_constant.buffer.get(); }
    String_inf* get_string_inf() override { return m_constant.string.get(); }
    const String_inf* get_string_inf() const override { return m_constant.string.get(); }
    Value_inf* get_value_inf() override { return m_constant.value.get(); }
    const Value_inf* get_value_inf() const override { return m_constant.value.get(); }
    // Cofs_location_composite_inf_factory
    Cofs_location_composite_inf* create_composite_inf() const override;

protected:
    Cofs_location* clone_impl() const override;

private:
    std::uint64_t m_value;
    std::uint32_t m_indirections;
    std::uint64_t m_offset;
    Constant m_constant;
    std::shared_ptr<Cofs_location_composite_inf> m_composite;
    // The only strong references to the clones that proxies read through;
    // dropping one here is what turns its proxies into "unloaded" answers.
    mutable std::list<std::shared_ptr<Cofs_location_composite_inf>> m_composite_clones;
};

}  // namespace ofs
