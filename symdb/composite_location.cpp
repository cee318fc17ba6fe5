#include "symdb/composite_location.h"

#include "platform/boundary.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <utility>

namespace ofs {

// The composite object is the reader plug-in's code: whatever it throws
// stops at the boundary of the proxy's operation, which gives its neutral
// answer.

namespace {

// The plug-in's record need not be aligned for its size field.
std::uint32_t piece_size(const Cofs_location_piece* piece) {
    std::uint32_t size = 0;
    std::memcpy(&size, reinterpret_cast<const unsigned char*>(piece) + offsetof(Cofs_location_piece, size),
                sizeof size);
    return size;
}

}  // namespace

Cofs_location_composite_proxy::Cofs_location_composite_proxy(const std::shared_ptr<Cofs_location_composite_inf>& clone,
                                                             const Cofs_location_composite_inf_factory* factory)
    : Cofs_location_composite_proxy(std::weak_ptr<Cofs_location_composite_inf>(clone), factory) {}

Cofs_location_composite_proxy::Cofs_location_composite_proxy(std::weak_ptr<Cofs_location_composite_inf> target,
                                                             const Cofs_location_composite_inf_factory* factory)
    : m_target(std::move(target)), m_factory(factory), m_evaluate_listener(nullptr), m_accessor(nullptr),
      m_access_listener(nullptr) {}

Cofs_location_composite_proxy::~Cofs_location_composite_proxy() {}

const Cofs_location_piece& Cofs_location_composite_proxy::empty_piece() {
    // Static, so the pointer get_piece hands out outlives the proxy.
    static const Cofs_location_piece empty = {};
    return empty;
}

std::shared_ptr<Cofs_location_composite_inf> Cofs_location_composite_proxy::lock_alive() const {
    std::shared_ptr<Cofs_location_composite_inf> target = m_target.lock();
    if (target && !target->is_valid()) target.reset();
    return target;
}

void Cofs_location_composite_proxy::report_unloaded() const {
    if (m_evaluate_listener) m_evaluate_listener->report_error(unloaded_message);
}

Cofs_location_composite_inf* Cofs_location_composite_proxy::clone() const {
    return at_boundary<Cofs_location_composite_inf*>(nullptr, "clone", nullptr, [&] {
        std::shared_ptr<Cofs_location_composite_inf> target = m_target.lock();
        if (target && m_factory) return m_factory->create_composite_inf();
        return static_cast<Cofs_location_composite_inf*>(new Cofs_location_composite_proxy(m_target, m_factory));
    });
}

void Cofs_location_composite_proxy::evaluate(Brenvik::TargetAccessor* accessor,
                                             Brenvik::TargetAccessor::Listener* listener) {
    at_boundary(nullptr, "evaluate", 0, [&] {
        std::shared_ptr<Cofs_location_composite_inf> target = lock_alive();
        if (!target) {
            if (listener) listener->report_error(unloaded_message);
            return 0;
        }
        m_accessor = accessor;
        m_evaluate_listener = listener;
        target->evaluate(this, listener);
        return 0;
    });
}

std::uint64_t Cofs_location_composite_proxy::get_num_pieces() const {
    return at_boundary<std::uint64_t>(nullptr, "get_num_pieces", 0, [&]() -> std::uint64_t {
        std::shared_ptr<Cofs_location_composite_inf> target = lock_alive();
        return target ? target->get_num_pieces() : 0;
    });
}

const Cofs_location_piece* Cofs_location_composite_proxy::get_piece(std::uint64_t index) const {
    return at_boundary<const Cofs_location_piece*>(
        nullptr, "get_piece", &empty_piece(), [&]() -> const Cofs_location_piece* {
            std::shared_ptr<Cofs_location_composite_inf> target = lock_alive();
            return target ? target->get_piece(index) : &empty_piece();
        });
}

std::uint64_t Cofs_location_composite_proxy::get_total_piece_size() const {
    return at_boundary<std::uint64_t>(nullptr, "get_total_piece_size", 0, [&]() -> std::uint64_t {
        std::shared_ptr<Cofs_location_composite_inf> target = lock_alive();
        if (!target) return 0;
        // Summed here from the pieces themselves: the clone's own total is
        // not trusted to agree with them.
        std::uint64_t total = 0;
        const std::uint64_t count = target->get_num_pieces();
        for (std::uint64_t i = 0; i < count; ++i) {
            if (const Cofs_location_piece* piece = target->get_piece(i)) total += piece_size(piece);
        }
        return total;
    });
}

void Cofs_location_composite_proxy::cancel() {
    at_boundary(nullptr, "cancel", 0, [&] {
        if (std::shared_ptr<Cofs_location_composite_inf> target = lock_alive()) target->cancel();
        return 0;
    });
}

bool Cofs_location_composite_proxy::is_valid() const {
    return at_boundary(nullptr, "is_valid", false, [&] {
        std::shared_ptr<Cofs_location_composite_inf> target = m_target.lock();
        return target ? target->is_valid() : false;
    });
}

// The clone asks the target through the proxy; the host's answer comes back
// to the proxy, which checks again before handing it on.
bool Cofs_location_composite_proxy::read_memory(Debugger::Address address, std::uint64_t size,
                                                Brenvik::TargetAccessor::Listener* listener) {
    m_access_listener = listener;
    if (!m_accessor) return false;
    return m_accessor->read_memory(address, size, this);
}

bool Cofs_location_composite_proxy::read_register(std::uint64_t register_number,
                                                  Brenvik::TargetAccessor::Listener* listener) {
    m_access_listener = listener;
    if (!m_accessor) return false;
    return m_accessor->read_register(register_number, this);
}

void Cofs_location_composite_proxy::on_value(std::uint64_t value, bool flag) {
    at_boundary(nullptr, "on_value", 0, [&] {
        std::shared_ptr<Cofs_location_composite_inf> target = lock_alive();
        if (!target)
            report_unloaded();
        else if (m_access_listener)
            m_access_listener->on_value(value, flag);
        return 0;
    });
}

void Cofs_location_composite_proxy::report_error(const char* message) {
    at_boundary(nullptr, "report_error", 0, [&] {
        std::shared_ptr<Cofs_location_composite_inf> target = lock_alive();
        if (!target)
            report_unloaded();
        else if (m_access_listener)
            m_access_listener->report_error(message);
        return 0;
    });
}

}  // namespace ofs
