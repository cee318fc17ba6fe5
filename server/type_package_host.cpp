#include "server/type_package_host.h"

#include "platform/boundary.h"

#include "server/server_impl.h"
#include "types/type_host.h"
#include "types/type_pkg_impl.h"

#include <ofs/file_info.h>
#include <ofs/object_file_server.h>

#include <memory>

namespace ofs {

namespace {

// The reader is asked for at each use: the package can outlive a reader
// that the server releases.
class Cserver_type_host final : public Ctype_package_host {
public:
    Cserver_type_host(Cobject_file_server* server, Cofs_file_info* file_info) : server(server), file_info(file_info) {}

    Cofs_target_reader_interface* reader() override {
        return server && server->impl() ? server->impl()->reader : nullptr;
    }
    Cofs_string_pool* string_pool() override { return file_info ? file_info->get_string_pool() : nullptr; }
    const Logging::ILoggerContext* logger_context() override {
        return server && server->impl() ? server->impl()->logger_context : nullptr;
    }
    bool file_flag1() override { return file_info && file_info->get_file_flag1(); }
    bool file_flag3() override { return file_info && file_info->get_file_flag3(); }

private:
    Cobject_file_server* server;
    Cofs_file_info* file_info;
};

}  // namespace

TYPE_PKG* make_type_package(Cobject_file_server* server, Cofs_file_info* file_info, std::uint32_t target_magic,
                            bool optional_enhancements) noexcept {
    return at_boundary(nullptr, "make_type_package", static_cast<TYPE_PKG*>(nullptr), [&]() -> TYPE_PKG* {
        std::unique_ptr<Ctype_package_host> host(new Cserver_type_host(server, file_info));
        return new OFSTypePkgImpl(target_magic, optional_enhancements ? 1 : 0, std::move(host));
    });
}

}  // namespace ofs
