// The symbol manager's view of its file info and of the server's reader.
#include "server/file_info_host.h"

#include "server/server_impl.h"
#include "symdb/file_info_impl.h"
#include "symdb/symbol_manager_host.h"

#include <ofs/file_info.h>
#include <ofs/section_info.h>

namespace ofs {

namespace {

// Answers the symbol manager's questions from the file info and the server object. It owns
// neither, so both must outlive its use. Either may be null, and the answers are then neutral: no
// reader, no sections, no logger.
class File_info_host final : public Cofs_symbol_manager_host {
public:
    File_info_host(Cofs_target_reader_options_impl* server, Cofs_file_info* file_info)
        : server(server), file_info(file_info), factory(dynamic_cast<Cofs_file_info_impl*>(file_info)) {}

    // Looked up at each call, so a reader the server has released and set to null is no longer
    // handed out.
    Cofs_target_reader_interface* get_reader() override { return server ? server->reader : nullptr; }

    bool is_valid_section_number(std::uint32_t number) override {
        // The number goes on as an int, so 0x80000000 and above are refused before the cast could
        // turn them negative.
        return file_info && number <= 0x7FFFFFFFu && file_info->is_valid_section_number(static_cast<int>(number));
    }

    std::uint32_t get_num_sections() override { return file_info ? file_info->get_num_sections() : 0; }

    bool get_section_run_addresses(std::uint32_t index, std::uint64_t& run, std::uint64_t& initial) override {
        // Indexes start at 0: with three sections, 2 is the last one accepted. On false both
        // outputs keep their earlier values.
        if (!file_info || index >= file_info->get_num_sections())
            return false;
        Cofs_section_info* section = file_info->get_section(index);
        if (!section)
            return false;
        run = section->get_run_address();
        initial = section->get_initial_run_address();
        return true;
    }

    // The pool takes the location, or deletes it when full.
    void release_location(Cofs_location* location) override {
        if (file_info) file_info->release_location(location);
    }

    void recycle_location(Cofs_location* location) override {
        // The cast in the constructor gives null for a file info of another class, and the base
        // class then handles the location.
        if (factory != nullptr)
            factory->recycle_location(location);
        else
            Cofs_symbol_manager_host::recycle_location(location);
    }

    const Logging::ILoggerContext* get_logger_context() override { return server ? server->logger_context : nullptr; }

private:
    Cofs_target_reader_options_impl* server;
    Cofs_file_info* file_info;
    Cofs_file_info_impl* factory;  // the same object when it is the server's own
};

}  // namespace

std::unique_ptr<Cofs_symbol_manager_host> make_symbol_manager_host(Cofs_target_reader_options_impl* server,
                                                                   Cofs_file_info* file_info) {
    return std::make_unique<File_info_host>(server, file_info);
}

}  // namespace ofs
