// Finding reader plug-ins beside the server's own library and loading them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ofs {
class Cofs_target_reader_interface;
}

// Lists the candidate plug-ins of one trial.
class TSRLibFinder {
public:
    virtual ~TSRLibFinder();
    virtual bool get_next_candidate(std::string& name) = 0;
    virtual const std::string& get_directory() const = 0;
};

// Lists "qzofr_*.dll" in a directory, in byte order of the names so that the
// order of a trial does not depend on the file system.
class TSRLibFinderPosix final : public TSRLibFinder {
public:
    explicit TSRLibFinderPosix(std::string directory);
    ~TSRLibFinderPosix() override;
    bool get_next_candidate(std::string& name) override;
    const std::string& get_directory() const override { return m_directory; }

private:
    bool m_search_started = false;
    std::string m_directory;
    std::string m_search_pattern;
    std::vector<std::string> m_found;
    std::size_t m_next = 0;
};

// The finder over the directory of the server's own library.
std::unique_ptr<TSRLibFinder> create_tsr_lib_finder();
// The same over a given directory (for tests of the finder itself).
std::unique_ptr<TSRLibFinder> create_tsr_lib_finder_in(const std::string& directory);

// Results are ofs_error_codes values: OFS_NO_ERROR success,
// OFS_INTERNAL_ERROR_5 already loaded, OFS_READER_DLL_NOT_FOUND not loaded or
// load failed, OFS_READER_DLL_WRONG_INTERFACE no usable entry point.
class TSRLibLoader {
public:
    virtual ~TSRLibLoader();
    virtual int load(const std::string& path) = 0;
    virtual bool is_loaded() const = 0;
    virtual int get_reader(ofs::Cofs_target_reader_interface*& reader) = 0;
    virtual void unload() = 0;
};

// Objects a plug-in made (function ranges, locations, ...) can outlive its
// reader in the database, and their destructors live in the plug-in's code.
// So unload only retires a library; the code stays mapped until the loader
// itself is destroyed, which the server does after everything else is gone.
class TSRLibLoaderPosix final : public TSRLibLoader {
public:
    ~TSRLibLoaderPosix() override;
    int load(const std::string& path) override;
    bool is_loaded() const override { return m_module != nullptr; }
    int get_reader(ofs::Cofs_target_reader_interface*& reader) override;
    void unload() override;
    // Really unmaps every retired library.
    void close_retired();

private:
    void* m_module = nullptr;
    std::vector<void*> m_retired;
};

// Text of the last load failure on this thread.
const char* tsr_last_load_error();
