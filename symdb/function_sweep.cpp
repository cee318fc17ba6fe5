/*
 * Runs the header's callback sweep and gathers its pieces, in address order, in one vector.
 */
#include "symdb/function_sweep.h"

namespace ofs {

std::vector<Cofs_sweep_piece> sweep_innermost(const std::vector<Cofs_sweep_interval>& intervals) {
    std::vector<Cofs_sweep_piece> pieces;
    sweep_innermost(intervals, [&pieces](const Cofs_sweep_piece& piece) { pieces.push_back(piece); });
    return pieces;
}

}  // namespace ofs
