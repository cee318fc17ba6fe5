// The server's side of the seam the file info offers: its host, filled from
// the server's implementation object.
#pragma once

#include <memory>

namespace ofs {

class Cobject_file_server;
class Cofs_file_info_host;
class Cofs_file_info_impl;

// The file info's view of the server; a null server (or one without its
// implementation) answers no reader, globals or pool.
std::unique_ptr<Cofs_file_info_host> make_file_info_host(Cobject_file_server* server);
// A new file info that answers to the server.
std::unique_ptr<Cofs_file_info_impl> create_file_info(Cobject_file_server* server);

}  // namespace ofs
