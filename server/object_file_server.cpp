#include <ofs/object_file_server.h>

#include "server/globals_impl.h"
#include "platform/boundary.h"
#include "server/server_impl.h"
#include "symdb/file_info_impl.h"

#include <ofs/target_reader.h>

#include <cstdint>
#include <cstring>

namespace ofs {

Cobject_file_server::Cobject_file_server(const Logging::ILoggerContext* context) {
    if (!at_boundary(context, "Cobject_file_server", [&] {
            m_impl.reset(new Cofs_target_reader_options_impl(this, context));
            m_impl->globals.reset(new Cofs_globals_impl(new Cpriv_ofs_globals(this, m_impl.get(), context)));
        }))
        m_impl.reset();
}

// The implementation stays reachable through impl() while it is torn down
// (a unique_ptr's destructor keeps its pointer until the object is gone): a
// plug-in's release may still ask for the file info.
Cobject_file_server::~Cobject_file_server() = default;

ofs_error_codes Cobject_file_server::get_ofs_error_msg(const char*& text) {
    text = "";
    if (!m_impl) return OFS_NO_ERROR;
    return at_boundary(m_impl->logger_context, "get_ofs_error_msg", OFS_NO_ERROR, [&] {
        const int code = m_impl->fill_error_message();
        text = m_impl->globals->get_error_msg().c_str();
        return static_cast<ofs_error_codes>(code);
    });
}

Cofs_file_info* Cobject_file_server::read_object_file_interactive(const char* name,
                                                                  Cofs_loading_status_listener* listener) {
    if (!m_impl) return nullptr;
    m_impl->globals->set_loading_status_listener(listener);
    Cofs_file_info* result =
        at_boundary(m_impl->logger_context, "read_object_file_interactive", static_cast<Cofs_file_info*>(nullptr),
                    [&]() -> Cofs_file_info* { return m_impl->read_object_file_impl(name); });
    m_impl->globals->set_loading_status_listener(nullptr);
    return result;
}

Cofs_file_info* Cobject_file_server::read_object_file(char* name) {
    return read_object_file(static_cast<const char*>(name));
}

Cofs_file_info* Cobject_file_server::read_object_file(const char* name) {
    if (!m_impl) return nullptr;
    return at_boundary(m_impl->logger_context, "read_object_file", static_cast<Cofs_file_info*>(nullptr),
                       [&]() -> Cofs_file_info* { return m_impl->read_object_file_impl(name); });
}

Cofs_file_info* Cobject_file_server::read_object_file_from_archive(std::FILE* stream, std::uint64_t size) {
    if (!m_impl) return nullptr;
    return at_boundary(m_impl->logger_context, "read_object_file_from_archive", static_cast<Cofs_file_info*>(nullptr),
                       [&]() -> Cofs_file_info* {
                           // A server reads once: taking new bytes now would pull
                           // the file reader from under the plug-in that has it.
                           if (m_impl->read_started) return nullptr;
                           m_impl->from_archive_stream = true;
                           if (!m_impl->globals->read_in_file_from_stream(stream, size)) return nullptr;
                           return m_impl->read_object_file_impl("some obj file");
                       });
}

void Cobject_file_server::do_optional_quillmark_enhancements() {
    if (m_impl) m_impl->globals->set_optional_enhancements(true);
}

void Cobject_file_server::do_pass_1_enhancements() {
    if (m_impl) m_impl->globals->set_pass_1_enhancements(true);
}

// The first flag is stored twice, in dump_flag_1 and dump_flag_copy, and the third goes to the
// globals, where a plug-in can ask for it through get_dump_flag.
void Cobject_file_server::set_dump_flags(bool a, bool b, bool c) {
    if (!m_impl) return;
    m_impl->dump_flag_1 = a;
    m_impl->dump_flag_2 = b;
    m_impl->globals->set_dump_flag(c);
    m_impl->dump_flag_copy = a;
}

Cofs_file_info* Cobject_file_server::get_file_info() const { return m_impl ? m_impl->file_info.get() : nullptr; }

TYPE_PKG* Cobject_file_server::get_type_package() const {
    return m_impl ? m_impl->globals->get_type_package() : nullptr;
}

void Cobject_file_server::set_target_endian(bool endian) {
    if (m_impl) m_impl->globals->set_target_endian(endian);
}

void Cobject_file_server::set_target_specific_reader_dll(char* name) {
    if (!m_impl) return;
    at_boundary(m_impl->logger_context, "set_target_specific_reader_dll", 0, [&] {
        m_impl->reader_plugin_path = name ? name : "";
        return 0;
    });
}

const char* Cobject_file_server::get_target_specific_reader_version() const {
    if (!m_impl || m_impl->reader == nullptr) return "";
    return at_boundary(m_impl->logger_context, "get_target_specific_reader_version", "", [&]() -> const char* {
        const char* version = m_impl->reader->get_version();
        return version ? version : "";
    });
}

const char* Cobject_file_server::get_name_of_target_specific_reader() const {
    // Points into the stored path and may become invalid at the next
    // set_target_specific_reader_dll.
    return m_impl ? m_impl->reader_plugin_path.c_str() : "";
}

void Cobject_file_server::ofs_testing_interface(unsigned int test, void* data) {
    if (!m_impl) return;
    if (test == 0 && data != nullptr) {
        std::int32_t values[2];
        // Copies eight bytes, so data must hold two 32-bit integers but need not be aligned for
        // them. The values 3 and 100 arm the hook for section 3 with a size of 100 bytes.
        std::memcpy(values, data, sizeof values);
        OFS_LOG(m_impl->logger_context, 0, "Info: testing the shortening of section %d (1-based) to %d bytes.",
                values[0], values[1]);
        m_impl->shortening_hook.armed = true;
        m_impl->shortening_hook.section_number = values[0];
        m_impl->shortening_hook.size = values[1];
        return;
    }
    // Test 0 without its two values is as unknown as any other test.
    OFS_LOG(m_impl->logger_context, 0, "Error: ofs_testing_interface called with an unknown test: %u", test);
}

bool Cobject_file_server::specify_ofs_enhancements_version(int version) {
    // The cast folds both range tests into one: -1 becomes 4,294,967,295 and is refused like 2,
    // leaving 0 and 1 as the accepted versions.
    if (!m_impl || static_cast<unsigned int>(version) > 1u) return false;
    m_impl->globals->set_enhancements_version(static_cast<std::uint32_t>(version));
    return true;
}

const char* Cobject_file_server::get_product_version() const { return "deprecated"; }

// Points inside the implementation, so it must not be used after the server is destroyed.
Cofs_debug* Cobject_file_server::get_debug() const { return m_impl ? &m_impl->debug : nullptr; }

void Cobject_file_server::reset_file_info() {
    if (!m_impl || m_impl->file_info == nullptr) return;
    at_boundary(m_impl->logger_context, "reset_file_info", 0, [&] {
        m_impl->file_info->reset_with_new_type_package();
        return 0;
    });
}

}  // namespace ofs
