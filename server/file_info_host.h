// The server's side of the seams the lower folders offer: the file info's
// host and the symbol manager's host, both filled from the server's
// implementation object.
#pragma once

#include <memory>

namespace ofs {

class Cobject_file_server;
class Cofs_file_info;
class Cofs_file_info_host;
class Cofs_file_info_impl;
class Cofs_symbol_manager_host;
class Cofs_target_reader_options_impl;

// The file info's view of the server; a null server (or one without its
// implementation) answers no reader, globals or pool.
std::unique_ptr<Cofs_file_info_host> make_file_info_host(Cobject_file_server* server);
// A new file info that answers to the server; the caller owns it.
Cofs_file_info_impl* create_file_info(Cobject_file_server* server);
// The symbol manager's view of the server's reader and of the file info.
std::unique_ptr<Cofs_symbol_manager_host> make_symbol_manager_host(Cofs_target_reader_options_impl* server,
                                                                   Cofs_file_info* file_info);

}  // namespace ofs
