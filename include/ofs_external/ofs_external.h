// Everything a host needs of the external object-file interface.
#pragma once

#include <ofs/listener.h>
#include <ofs/object_file_server.h>

#include <ofs_external/ref_counted.h>
#include <ofs_external/data_blocks.h>
#include <ofs_external/sub_programs.h>
#include <ofs_external/object_file.h>
#include <ofs_external/object_file_api.h>
