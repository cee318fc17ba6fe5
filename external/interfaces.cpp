// Exported shells of the external interfaces: they only set their table of
// operations.
#include <ofs_external/data_blocks.h>
#include <ofs_external/object_file.h>
#include <ofs_external/ref_counted.h>
#include <ofs_external/sub_programs.h>

namespace ofs_external {

#define OFS_EXTERNAL_INTERFACE_SHELL(name) \
    name::name() = default;                \
    name::name(const name&) = default;     \
    name& name::operator=(const name&) { return *this; }

OFS_EXTERNAL_INTERFACE_SHELL(IRefCounted)
OFS_EXTERNAL_INTERFACE_SHELL(IObjectFile)
OFS_EXTERNAL_INTERFACE_SHELL(ISymbolFileDataBlock)
OFS_EXTERNAL_INTERFACE_SHELL(ISymbolFileDataBlocks)
OFS_EXTERNAL_INTERFACE_SHELL(ISymbol)
OFS_EXTERNAL_INTERFACE_SHELL(ISubProgram)
OFS_EXTERNAL_INTERFACE_SHELL(ISubPrograms)
OFS_EXTERNAL_INTERFACE_SHELL(ISymbolPackage)

#undef OFS_EXTERNAL_INTERFACE_SHELL

IRefCounted::~IRefCounted() = default;
// Defaulted here rather than in the class, so these destructors too have their one definition in
// this library.
ISymbolFileDataBlock::~ISymbolFileDataBlock() = default;
ISymbolFileDataBlocks::~ISymbolFileDataBlocks() = default;
ISymbol::~ISymbol() = default;
ISubPrograms::~ISubPrograms() = default;
ISymbolPackage::~ISymbolPackage() = default;

}  // namespace ofs_external
