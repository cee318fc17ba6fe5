#include "server/server_impl.h"

#include "server/error_texts.h"
#include "server/file_info_host.h"
#include "server/globals_impl.h"
#include "fileio/file_reader.h"
#include "platform/boundary.h"
#include "platform/log.h"
#include "symdb/cinit.h"
#include "symdb/file_info_impl.h"
#include "symdb/section_page_info.h"
#include "symdb/symbol_manager.h"

#include <ofs/contract_numbers.h>
#include <ofs/listener.h>
#include <ofs/memory.h>
#include <ofs/object_file_server.h>
#include <ofs/target_reader.h>

#include <boost/algorithm/string/predicate.hpp>

#include <cstdlib>
#include <cstring>
#include <string>

namespace ofs {

namespace {

const std::uint64_t k_arena_block_size = 0x10000;

}  // namespace

bool Cofs_debug_impl::is_minidump_enabled() { return std::getenv("QZ_WX_OFS_MINIDUMP_ENABLED") != nullptr; }

Cofs_target_reader_options_impl::Cofs_target_reader_options_impl(Cobject_file_server* server_,
                                                                 const Logging::ILoggerContext* context)
    : loader(new TSRLibLoaderPosix()), server(server_), location_pool(new Cofs_location_pool()),
      logger_context(context) {}

Cofs_target_reader_options_impl::~Cofs_target_reader_options_impl() {
    if (file_info != nullptr) {
        if (Cofs_symbol_manager* manager = file_info->get_symbol_manager()) manager->clear_symbol_info();
    }
    if (reader != nullptr) {
        reader->release();
        reader = nullptr;
    }
    // Retires the library; its code stays mapped until the loader goes, after
    // everything the plug-in made has been destroyed.
    loader->unload();
    if (globals != nullptr) globals->release_file_reader();
    file_info.reset();
    OFS_LOG(logger_context, 0, "OFS memory block size: 0x%x. Number of blocks used: %u",
            static_cast<unsigned int>(k_arena_block_size), static_cast<unsigned int>(arena.block_count));
    for (unsigned char* block : arena.blocks) std::free(block);
    arena.blocks.clear();
    arena.block_count = 0;
    arena.current = nullptr;
    arena.offset = 0;
    location_pool->delete_all();
    globals.reset();
    location_pool.reset();
    loader.reset();
}

void Cofs_target_reader_options_impl::add_option(std::uint32_t id, std::uint64_t value) {
    at_boundary(logger_context, "add_option", [&] { reader_options.emplace_back(id, value); });
}

void* Cofs_target_reader_options_impl::allocate(std::size_t size) {
    if (arena.current != nullptr) {
        // Rounds the next free offset up to a multiple of 4, so 5 becomes 8. The size is then
        // compared with the room left rather than added to start, which keeps a huge size from
        // wrapping round.
        const std::uint64_t start = (arena.offset + 3) & ~std::uint64_t(3);
        if (start <= k_arena_block_size && size <= k_arena_block_size - start) {
            arena.offset = start + size;
            return arena.current + start;
        }
    }
    // A request larger than a block gets a block of its own size, so no
    // piece ever reaches past the end of its block.
    const std::size_t block_size = size > k_arena_block_size ? size : k_arena_block_size;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(block_size));
    if (block == nullptr) throw std::bad_alloc();
    std::memset(block, 0xED, block_size);
    arena.blocks.push_back(block);
    ++arena.block_count;
    arena.current = block;
    // After an oversized block the offset lies past k_arena_block_size: a size of 0x10001 gives a
    // start of 0x10004 at the next call, which fails the check and opens a new block.
    arena.offset = size;
    return block;
}

int Cofs_target_reader_options_impl::fill_error_message() {
    const int code = globals->get_error_code();
    if (!globals->get_error_msg().empty()) return code;
    globals->set_error_msg(error_text(code, file_name != nullptr));
    return code;
}

Cofs_file_info_impl* Cofs_target_reader_options_impl::read_object_file_impl(const char* name) {
    if (read_started) return nullptr;
    if (name == nullptr || *name == '\0') {
        globals->set_error_code(OFS_COULD_NOT_OPEN_FILE);
        return nullptr;
    }
    const std::size_t length = std::strlen(name);
    if (globals->get_optional_enhancements() && length >= 5 && name[length - 4] == '.' &&
        boost::algorithm::iequals(name + length - 3, "lib")) {
        globals->set_error_code(OFS_LIB_EXTENSION_ILLEGAL);
        return nullptr;
    }
    read_started = true;
    file_name = name;

    file_info.reset();
    file_info = create_file_info(server);
    file_info->get_symbol_manager()->set_symbol_info_cache_kind(OFS_SYMBOL_INFO_CACHE_SINGLE);

    if (!from_archive_stream && !globals->read_in_file(name)) {
        file_info->get_symbol_manager()->set_symbol_info_cache_kind(OFS_SYMBOL_INFO_CACHE_MULTI);
        return nullptr;
    }
    if (!try_reader_plugins()) return nullptr;

    if (Cofs_loading_status_listener* listener = globals->get_loading_status_listener()) {
        if (!globals->get_listener_flag() && listener->report_progress(100)) globals->set_listener_flag(true);
    }
    // Sections whose contents only make sense once the whole file is read.
    apply_cinit(*file_info, *globals, logger_context);
    apply_section_and_page_info(*file_info, *globals);
    // Acts only with the optional enhancements on.
    file_info->get_symbol_manager()->sort_and_remove_duplicates();
    file_info->get_symbol_manager()->set_symbol_info_cache_kind(OFS_SYMBOL_INFO_CACHE_MULTI);
    // The reader's windows stay valid; their pages come back from the file
    // or its segment when the reader reads them again.
    if (globals->file_reader()) globals->file_reader()->give_back_windows();
    return file_info.get();
}

bool Cofs_target_reader_options_impl::load_reader_plugin(const char* directory, const char* file_name_) {
    globals->set_error_code(OFS_NO_ERROR);
    std::string path = directory ? directory : "";
    if (!path.empty() && path.back() != '/') path += '/';
    path += file_name_ ? file_name_ : "";
    if (loader->load(path) != OFS_NO_ERROR) {
        globals->set_error_code(OFS_READER_DLL_NOT_FOUND);
        return false;
    }
    if (loader->get_reader(reader) != OFS_NO_ERROR) {
        reader = nullptr;
        globals->set_error_code(OFS_READER_DLL_WRONG_INTERFACE);
        loader->unload();
        return false;
    }
    reader->init(this, server, globals.get(), file_info.get(), logger_context);
    reader_plugin_path = path;
    return true;
}

bool Cofs_target_reader_options_impl::try_reader_plugins() {
    std::unique_ptr<TSRLibFinder> finder = finder_factory();
    std::vector<std::string> names;
    for (std::string name; finder->get_next_candidate(name);) names.push_back(name);

    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!load_reader_plugin(finder->get_directory().c_str(), it->c_str())) continue;
        if (globals->get_error_code() != OFS_NO_ERROR) return false;
        globals->set_error_code(OFS_NO_ERROR);
        const bool accepted = reader->read_file();
        if (!accepted) {
            reader->release();
            reader = nullptr;
            loader->unload();
        }
        const int code = globals->get_error_code();
        if (code != OFS_NO_ERROR && code != OFS_UNKNOWN_TARGET_TYPE) return false;
        if (accepted) return true;
    }
    globals->release_file_reader();
    file_info->get_symbol_manager()->set_symbol_info_cache_kind(OFS_SYMBOL_INFO_CACHE_MULTI);
    return false;
}

// The arena operators.
void* ofs_memory::operator new(std::size_t size, Cobject_file_server* server) {
    if (server == nullptr || server->impl() == nullptr) throw std::bad_alloc();
    return server->impl()->allocate(size);
}
void ofs_memory::operator delete(void*) {}
void ofs_memory::operator delete(void*, Cobject_file_server*) {}

}  // namespace ofs
