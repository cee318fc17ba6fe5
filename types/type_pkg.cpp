/*
 * Defines the base class's special members; assignment leaves the object unchanged.
 */
#include <ofs/type_pkg.h>

namespace ofs {

TYPE_PKG::TYPE_PKG() = default;
TYPE_PKG::TYPE_PKG(const TYPE_PKG&) = default;
TYPE_PKG& TYPE_PKG::operator=(const TYPE_PKG&) { return *this; }
TYPE_PKG::~TYPE_PKG() = default;

}  // namespace ofs
