#pragma once

#include "symdb/location_pool.h"
#include "server/plugin_loader.h"

#include <ofs/debug.h>
#include <ofs/reader_options.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Logging {
class ILoggerContext;
}

namespace ofs {

class Cobject_file_server;
class Cofs_file_info_impl;
class Cofs_globals_impl;
class Cofs_target_reader_interface;

class Cofs_debug_impl final : public Cofs_debug {
public:
    bool is_minidump_enabled() override;
};

// The server's implementation object; reader plug-ins receive it as their
// options object.
class Cofs_target_reader_options_impl final : public Cofs_target_reader_options {
public:
    Cofs_target_reader_options_impl(Cobject_file_server* server, const Logging::ILoggerContext* context);
    ~Cofs_target_reader_options_impl() override;

    void add_option(std::uint32_t id, std::uint64_t value) override;

    // The read routine behind every read operation; null on failure.
    Cofs_file_info_impl* read_object_file_impl(const char* name);
    std::string fill_error_message_text();
    int fill_error_message();
    bool load_reader_plugin(const char* directory, const char* file_name);
    bool try_reader_plugins();
    void* allocate(std::size_t size);

    // Tests replace where candidates are looked for; the default is the
    // directory of the server's own library.
    std::unique_ptr<TSRLibFinder> (*finder_factory)() = &create_tsr_lib_finder;

    std::string reader_plugin_path;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> reader_options;
    std::unique_ptr<TSRLibLoaderPosix> loader;
    Cofs_target_reader_interface* reader = nullptr;
    const char* file_name = nullptr;
    bool dump_flag_1 = false;
    bool dump_flag_2 = false;
    std::unique_ptr<Cofs_file_info_impl> file_info;
    std::unique_ptr<Cofs_globals_impl> globals;
    Cobject_file_server* server;
    bool from_archive_stream = false;
    bool read_started = false;
    bool dump_flag_copy = false;
    std::unique_ptr<Cofs_location_pool> location_pool;
    struct {
        bool armed = false;
        std::int64_t section_number = 0;
        std::int64_t size = 0;
    } shortening_hook;
    Cofs_debug_impl debug;
    struct {
        std::vector<unsigned char*> blocks;
        std::uint64_t block_count = 0;
        unsigned char* current = nullptr;
        // Bytes used in the current block; it exceeds the normal block size when the block was
        // made for one larger request.
        std::uint64_t offset = 0;
    } arena;
    const Logging::ILoggerContext* logger_context;
};

}  // namespace ofs
