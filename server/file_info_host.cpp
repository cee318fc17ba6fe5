/*
 * Connects a file info to the server through an adapter: create_file_info makes the host and gives
 * it to the new file info. The adapter fetches the implementation pointer once, when built, but
 * reads the members behind it at each call, so later changes to them are seen.
 */
#include "server/file_info_host.h"

#include "server/globals_impl.h"
#include "server/server_impl.h"
#include "server/type_package_host.h"
#include "symdb/file_info_host.h"
#include "symdb/file_info_impl.h"

#include <ofs/object_file_server.h>

#include <cstdint>

namespace ofs {

namespace {

// Both pointers are borrowed and never deleted here, so the server must outlive the host.
class Server_file_info_host final : public Cofs_file_info_host {
public:
    explicit Server_file_info_host(Cobject_file_server* owner)
        : owner(owner), server(owner ? owner->impl() : nullptr) {}

    Cofs_target_reader_interface* reader() override { return server ? server->reader : nullptr; }
    Cofs_globals* globals() override { return server ? server->globals.get() : nullptr; }
    Cofs_location_pool* location_pool() override { return server ? server->location_pool.get() : nullptr; }
    const Logging::ILoggerContext* logger_context() override { return server ? server->logger_context : nullptr; }

    // The testing interface's request: one section, by the number it gets
    // when added, is cut to a size.
    bool section_size_limit(std::uint64_t section_number, std::uint64_t& size) override {
        // size is written only when the answer is true. A hook armed for section 3 with size 16
        // yields 16 for section 3 and false for section 4. It is not disarmed here, so asking
        // again gives the same answer.
        if (!server || !server->shortening_hook.armed ||
            static_cast<std::int64_t>(section_number) != server->shortening_hook.section_number)
            return false;
        size = static_cast<std::uint64_t>(server->shortening_hook.size);
        return true;
    }

    TYPE_PKG* make_type_package(Cofs_file_info* file_info, std::uint32_t target_magic,
                                bool optional_enhancements) override {
        // The qualifier is needed, as the plain name would find this member instead. A null owner
        // is passed on too.
        return ofs::make_type_package(owner, file_info, target_magic, optional_enhancements);
    }

private:
    Cobject_file_server* owner;
    Cofs_target_reader_options_impl* server;
};

}  // namespace

std::unique_ptr<Cofs_file_info_host> make_file_info_host(Cobject_file_server* server) {
    return std::make_unique<Server_file_info_host>(server);
}

std::unique_ptr<Cofs_file_info_impl> create_file_info(Cobject_file_server* server) {
    return std::make_unique<Cofs_file_info_impl>(make_file_info_host(server));
}

}  // namespace ofs
