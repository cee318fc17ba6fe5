// The out-of-line special members of the exported interfaces this folder
// implements, in one place. The shells hold no data: they only set their
// table of operations, whose slot order is fixed.
#include <ofs/common_types.h>
#include <ofs/debug.h>
#include <ofs/globals.h>
#include <ofs/reader_options.h>
#include <ofs/target_reader.h>

namespace ofs {

Cofs_target_reader_options::Cofs_target_reader_options() = default;
Cofs_target_reader_options::Cofs_target_reader_options(const Cofs_target_reader_options&) = default;
Cofs_target_reader_options& Cofs_target_reader_options::operator=(const Cofs_target_reader_options&) { return *this; }
Cofs_target_reader_options::~Cofs_target_reader_options() = default;

Cofs_debug::Cofs_debug() = default;
Cofs_debug::Cofs_debug(const Cofs_debug&) = default;
Cofs_debug& Cofs_debug::operator=(const Cofs_debug&) { return *this; }
Cofs_debug::~Cofs_debug() = default;

Cofs_target_reader_interface::Cofs_target_reader_interface() = default;
Cofs_target_reader_interface::Cofs_target_reader_interface(const Cofs_target_reader_interface&) = default;
Cofs_target_reader_interface& Cofs_target_reader_interface::operator=(const Cofs_target_reader_interface&) {
    return *this;
}
Cofs_target_reader_interface::~Cofs_target_reader_interface() = default;

Cofs_owned_object::~Cofs_owned_object() = default;

Cofs_globals::Cofs_globals() = default;
Cofs_globals::Cofs_globals(const Cofs_globals&) = default;
Cofs_globals& Cofs_globals::operator=(const Cofs_globals&) { return *this; }
Cofs_globals::~Cofs_globals() = default;

}  // namespace ofs
