// The archive reader's hand-over of a member to a server: the entry points
// of Cofs_library_reader that take a server, and the receiver they give the
// archive reader.
#include "fileio/library_reader.h"

#include "server/globals_impl.h"

#include "platform/boundary.h"
#include "server/server_impl.h"

#include <ofs/library_reader.h>
#include <ofs/object_file_server.h>

#include <exception>

namespace ofs {

namespace {

class Server_member_receiver final : public Cofs_member_receiver {
public:
    explicit Server_member_receiver(Cobject_file_server* server) : server(server) {}

    void read_member(std::FILE* stream, std::uint64_t size) override {
        Cofs_target_reader_options_impl* impl = server->impl();
        const bool had_read = impl != nullptr && impl->read_started;
        if (server->read_object_file_from_archive(stream, size) == nullptr && impl != nullptr && !had_read &&
            !impl->read_started && impl->globals != nullptr && impl->globals->get_error_code() == OFS_NO_ERROR) {
            // The member's bytes could not be had from the stream: the read
            // ended before it began, without a code. The answer stays 0, so
            // the caller learns of it from the server.
            impl->globals->set_error_code(OFS_COULD_NOT_OPEN_FILE);
        }
    }

private:
    Cobject_file_server* server;
};

}  // namespace

ofslib_error_codes Cofs_library_reader::get_ofs_at_offset(int header_offset, Cobject_file_server* server,
                                                          const char*& name) {
    if (m_impl == nullptr) return ofslib_read_error;
    ofslib_error_codes code = ofslib_read_error;
    if (!at_boundary(nullptr, "get_ofs_at_offset", [&] {
            Server_member_receiver receiver(server);
            code = m_impl->get_ofs_at_offset(header_offset, server ? &receiver : nullptr, name);
        }))
        m_impl->error = ofslib_read_error;
    return code;
}

ofslib_error_codes Cofs_library_reader::get_ofs_by_obj_filename(const char* member_name, Cobject_file_server* server) {
    if (m_impl == nullptr) return ofslib_read_error;
    ofslib_error_codes code = ofslib_read_error;
    if (!at_boundary(nullptr, "get_ofs_by_obj_filename", [&] {
            Server_member_receiver receiver(server);
            code = m_impl->get_ofs_by_obj_filename(member_name, server ? &receiver : nullptr);
        }))
        m_impl->error = ofslib_read_error;
    return code;
}

}  // namespace ofs
