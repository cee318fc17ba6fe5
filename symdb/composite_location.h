// What the debugger holds for a composite location: a stand-in for a clone of
// the plug-in's composite object that the location keeps alive. The proxy
// keeps only a weak reference, takes a strong one for each call, and sits
// between the clone and the host's accessor and listener, so that an answer
// arriving after the symbols were unloaded never reaches a destroyed object.
#pragma once

#include <ofs/location.h>

#include <memory>

namespace ofs {

class Cofs_location_composite_proxy final : public Cofs_location_composite_inf,
                                            public Brenvik::TargetAccessor,
                                            public Brenvik::TargetAccessor::Listener {
public:
    static constexpr const char* unloaded_message = "Symbols have been unloaded.";

    Cofs_location_composite_proxy(const std::shared_ptr<Cofs_location_composite_inf>& clone,
                                  const Cofs_location_composite_inf_factory* factory);
    ~Cofs_location_composite_proxy() override;

    // Cofs_location_composite_inf
    Cofs_location_composite_inf* clone() const override;
    void evaluate(Brenvik::TargetAccessor* accessor, Brenvik::TargetAccessor::Listener* listener) override;
    std::uint64_t get_num_pieces() const override;
    const Cofs_location_piece* get_piece(std::uint64_t index) const override;
    std::uint64_t get_total_piece_size() const override;
    void cancel() override;
    bool is_valid() const override;

    // Brenvik::TargetAccessor, called by the clone while it evaluates.
    bool read_memory(Debugger::Address address, std::uint64_t size,
                     Brenvik::TargetAccessor::Listener* listener) override;
    bool read_register(std::uint64_t register_number, Brenvik::TargetAccessor::Listener* listener) override;

    // Brenvik::TargetAccessor::Listener, called by the host's accessor.
    void on_value(std::uint64_t value, bool flag) override;
    void report_error(const char* message) override;

    // The record every dead proxy answers for any piece: all bytes zero.
    static const Cofs_location_piece& empty_piece();

private:
    Cofs_location_composite_proxy(std::weak_ptr<Cofs_location_composite_inf> target,
                                  const Cofs_location_composite_inf_factory* factory);

    // A strong reference to a clone that may still be used, else null.
    std::shared_ptr<Cofs_location_composite_inf> lock_alive() const;
    void report_unloaded() const;

    std::weak_ptr<Cofs_location_composite_inf> m_target;
    const Cofs_location_composite_inf_factory* m_factory;
    Brenvik::TargetAccessor::Listener* m_evaluate_listener;
    Brenvik::TargetAccessor* m_accessor;
    Brenvik::TargetAccessor::Listener* m_access_listener;
};

}  // namespace ofs
