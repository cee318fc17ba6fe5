// Everything a host or a reader plug-in needs of the namespace ofs: every
// exported interface of include/ofs/, and the host-side types they use.
#pragma once

#include <qz_logger/logging.h>
#include <debugger/address.h>

#include <ofs/export.h>
#include <ofs/common_types.h>
#include <ofs/error_codes.h>
#include <ofs/contract_numbers.h>
#include <ofs/string_pool.h>
#include <ofs/listener.h>
#include <ofs/reader_options.h>
#include <ofs/debug.h>
#include <ofs/memory.h>
#include <ofs/type_pkg.h>
#include <ofs/location.h>
#include <ofs/section_info.h>
#include <ofs/file_info.h>
#include <ofs/file_range_listener.h>
#include <ofs/symbol_lookup.h>
#include <ofs/relocation_entry.h>
#include <ofs/globals.h>
#include <ofs/target_reader.h>
#include <ofs/object_file_server.h>
#include <ofs/library_reader.h>
#include <ofs/demangler.h>
#include <ofs/lnno.h>
#include <ofs/property.h>
