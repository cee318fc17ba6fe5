// The type index: the named types the reader registers without building
// them, sorted once the reader finalises it; the global-type and typedef
// lists, incomplete-type resolution and the look-ups of types by name.
#include "types/type_pkg_impl.h"

#include "types/type_host.h"

#include <ofs/target_reader.h>

#include <algorithm>

namespace ofs {

// Here i is a rank in the given list, and the list turns it into a position in named_types. An
// empty list sends the question to the reader, which also covers a finalised index that holds no
// entry of the wanted sort. With no reader, or with i negative or past the end of a filled list,
// the answer is 0.
std::uint64_t OFSTypePkgImpl::index_hand_over(const std::vector<std::uint32_t>& positions, int i, bool typedefs) {
    if (positions.empty()) {
        // Until the index exists the reader answers for it.
        Cofs_target_reader_interface* reader = host ? host->reader() : nullptr;
        if (!reader) return 0;
        return typedefs ? reader->get_typedef(i) : reader->get_global_type(i);
    }
    if (i < 0 || static_cast<std::size_t>(i) >= positions.size()) return 0;
    return named_types[positions[static_cast<std::size_t>(i)]].id;
}

// Switches to the reader on the same condition as index_hand_over, an empty list. The two have to
// agree: a count from one source used to walk ids from the other could stop short or run past the
// end.
std::uint32_t OFSTypePkgImpl::index_count(const std::vector<std::uint32_t>& positions, bool typedefs) {
    if (!positions.empty()) return static_cast<std::uint32_t>(positions.size());
    Cofs_target_reader_interface* reader = host ? host->reader() : nullptr;
    if (!reader) return 0;
    return typedefs ? reader->get_num_typedefs() : reader->get_num_global_types();
}

std::uint32_t OFSTypePkgImpl::get_num_global_types() {
    return at_boundary(log_source(), "get_num_global_types", std::uint32_t(0),
                       budgeted([&] { return index_count(global_type_index, false); }));
}

std::uint64_t OFSTypePkgImpl::get_global_type(int i) {
    return at_boundary(log_source(), "get_global_type", std::uint64_t(0),
                       budgeted([&] { return index_hand_over(global_type_index, i, false); }));
}

std::uint32_t OFSTypePkgImpl::get_num_typedefs() {
    return at_boundary(log_source(), "get_num_typedefs", std::uint32_t(0),
                       budgeted([&] { return index_count(typedef_index, true); }));
}

std::uint64_t OFSTypePkgImpl::get_typedef(int i) {
    return at_boundary(log_source(), "get_typedef", std::uint64_t(0),
                       budgeted([&] { return index_hand_over(typedef_index, i, true); }));
}

// Does not fall back on the reader: while the list is empty every i gives an empty string, even
// where index_hand_over would still get an id.
Cofs_string OFSTypePkgImpl::position_name(const std::vector<std::uint32_t>& positions, int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= positions.size()) return Cofs_string();
    return named_types[positions[static_cast<std::size_t>(i)]].name;
}

Cofs_string OFSTypePkgImpl::get_global_type_name(int i) { return position_name(global_type_index, i); }
Cofs_string OFSTypePkgImpl::get_typedef_name(int i) { return position_name(typedef_index, i); }

void OFSTypePkgImpl::mark_name_from_type(std::uint64_t id) {
    at_boundary(log_source(), "mark_name_from_type", budgeted([&] { name_from_type_ids.push_back(id); }));
}

void OFSTypePkgImpl::finalize_type_index() {
    at_boundary(log_source(), "finalize_type_index", budgeted([&] {
                    std::stable_sort(named_types.begin(), named_types.end(),
                                     [](const Named_type& a, const Named_type& b) { return a.id < b.id; });
                    std::sort(incomplete_types.begin(), incomplete_types.end());
                    std::sort(name_from_type_ids.begin(), name_from_type_ids.end());
                    name_from_type_ids.erase(std::unique(name_from_type_ids.begin(), name_from_type_ids.end()),
                                             name_from_type_ids.end());
                    // A second call rebuilds the lists instead of appending to them.
                    global_type_index.clear();
                    typedef_index.clear();
                    const std::vector<std::uint64_t> rename = std::move(name_from_type_ids);
                    name_from_type_ids.clear();
                    // Fetching may run the reader, which may register further entries:
                    // walk by position over the entries sorted above.
                    const std::size_t count = named_types.size();
                    for (std::size_t p = 0; p < count; ++p) {
                        const std::uint32_t position = static_cast<std::uint32_t>(p);
                        if (named_types[p].kind == TK_TYPEDEF)
                            typedef_index.push_back(position);
                        else
                            global_type_index.push_back(position);
                        const std::uint64_t id = named_types[p].id;
                        if (std::binary_search(rename.begin(), rename.end(), id)) {
                            type_cache->budget.renew_if_outermost();
                            const Cofs_string built = fetched(id) ? build_type_name(id) : Cofs_string();
                            named_types[p].name = built;
                        }
                    }
                    global_type_index_by_name = global_type_index;
                    std::sort(global_type_index_by_name.begin(), global_type_index_by_name.end(),
                              [this](std::uint32_t a, std::uint32_t b) {
                                  const Named_type& x = named_types[a];
                                  const Named_type& y = named_types[b];
                                  return x.kind != y.kind ? x.kind < y.kind : x.name < y.name;
                              });
                }));
}

bool OFSTypePkgImpl::is_incomplete_type(std::uint64_t id) {
    // Relies on the sort done in finalize_type_index.
    return std::binary_search(incomplete_types.begin(), incomplete_types.end(), id);
}

// Looks for another entry with the same kind and name that is not itself incomplete. The id comes
// back unchanged when it is already complete or when no such entry exists, so the result can be
// used without testing for 0.
std::uint64_t OFSTypePkgImpl::find_complete_type(std::uint64_t id) {
    if (!is_incomplete_type(id)) return id;
    // The search can go by id because global_type_index was filled in ascending id order.
    auto by_id = std::lower_bound(global_type_index.begin(), global_type_index.end(), id,
                                  [this](std::uint32_t p, std::uint64_t key) { return named_types[p].id < key; });
    if (by_id == global_type_index.end()) return id;
    const Named_type key = named_types[*by_id];
    auto below_key = [&](std::uint32_t p) {
        const Named_type& e = named_types[p];
        return e.kind != key.kind ? e.kind < key.kind : e.name < key.name;
    };
    // Finds the first entry that is not below the key. With names in the order A, B, B, C within
    // one kind and B as the key, the walk starts at rank 1 and stops at rank 3.
    auto it = std::partition_point(global_type_index_by_name.begin(), global_type_index_by_name.end(), below_key);
    for (; it != global_type_index_by_name.end(); ++it) {
        const Named_type& e = named_types[*it];
        if (e.kind != key.kind || e.name != key.name) break;
        // Several incomplete entries may share the name, so they are passed over until a complete
        // one turns up.
        if (e.id != id && !is_incomplete_type(e.id)) return e.id;
    }
    return id;
}

// The maps are keyed by pool handles, so the text is first exchanged for its handle. Null text, no
// pool, no handle and no map entry all give 0.
std::uint64_t OFSTypePkgImpl::find_by_name(const std::map<Cofs_string, std::uint64_t>& names, const char* text) {
    Cofs_string_pool* strings = pool();
    if (!text || !strings) return 0;
    const Cofs_string handle = strings->find(text);
    if (!handle) return 0;
    auto it = names.find(handle);
    return it == names.end() ? 0 : it->second;
}

std::uint64_t OFSTypePkgImpl::find_cl_vector_type(const char* name) {
    return at_boundary(log_source(), "find_cl_vector_type", std::uint64_t(0),
                       budgeted([&] { return find_by_name(cl_vector_names, name); }));
}

std::uint64_t OFSTypePkgImpl::find_named_scalar_type(const char* name) {
    return at_boundary(log_source(), "find_named_scalar_type", std::uint64_t(0),
                       budgeted([&] { return find_by_name(named_scalar_names, name); }));
}

}  // namespace ofs
