// Stand-in for the host debugger's target accessor: the object through which a
// composite location reads the target, and the listener that receives the
// answers. Only the call shapes matter to the object file server; the host
// decides what the operations mean. The argument lists are this stand-in's
// own choice: the server passes every value through unchanged.
#pragma once

#include <debugger/address.h>

#include <cstdint>

namespace Brenvik {

class TargetAccessor {
public:
    class Listener {
    public:
        // A value read from the target; the flag is the host's.
        virtual void on_value(std::uint64_t value, bool flag) = 0;
        virtual void report_error(const char* message) = 0;
        virtual ~Listener() = default;
    };

    // Reads size bytes at address; the answer goes to the listener.
    virtual bool read_memory(Debugger::Address address, std::uint64_t size, Listener* listener) = 0;
    // Reads a register; the answer goes to the listener.
    virtual bool read_register(std::uint64_t register_number, Listener* listener) = 0;

protected:
    // The host never deletes an accessor through this interface.
    ~TargetAccessor() = default;
};

}  // namespace Brenvik
