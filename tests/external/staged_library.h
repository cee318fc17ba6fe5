// The server library as a host sees it: a staged copy beside the fixture
// readers, opened with dlopen and used only through its exported C functions
// and the external interfaces, so that the real plug-in search runs. One
// copy per process, never closed: the process-wide cache lives in it.
#pragma once

#include "support/staging.h"

#include <ofs_external/ofs_external.h>

#include <string>
#include <vector>

namespace ofs_test {

class StagedLibrary {
public:
    using OpenFunction = ofs_external::IObjectFile* (*)(const char*, bool, bool, const Logging::ILoggerContext*,
                                                        ofs::Cofs_loading_status_listener*);

    // Staged with the readers "elf", "rename", "script" and "tally".
    static StagedLibrary& get();
    // A second copy staged with the reader "elf" alone, whose reader objects
    // are each server's own: threads may read files through it at once.
    // Without the tally reader it counts no reads.
    static StagedLibrary& elf_only();

    ofs_external::IObjectFile* open(const char* path, bool private_object = false,
                                    ofs::Cofs_loading_status_listener* listener = nullptr) const {
        return m_open(path, false, private_object, nullptr, listener);
    }
    ofs_external::IObjectFile* open(const std::string& path, bool private_object = false,
                                    ofs::Cofs_loading_status_listener* listener = nullptr) const {
        return open(path.c_str(), private_object, listener);
    }
    ofs_external::IObjectFile* open_reserved(const char* path) const {
        return m_reserved(path, false, false, nullptr, nullptr);
    }
    ofs_external::IObjectFile* open_reserved(const std::string& path) const { return open_reserved(path.c_str()); }
    int version() const { return m_version(); }
    // Reads the server began in this process (the tally reader's count).
    unsigned long reads() const { return m_reads ? m_reads() : 0; }

    // A new file in the staging directory, its name made unique by a prefix.
    std::string write_file(const std::string& name, const std::string& contents) const;
    const std::string& dir() const { return m_staging.dir(); }

private:
    explicit StagedLibrary(const std::vector<std::string>& readers);

    Staging m_staging;
    OpenFunction m_open = nullptr;
    OpenFunction m_reserved = nullptr;
    int (*m_version)() = nullptr;
    unsigned long (*m_reads)() = nullptr;
};

// One reference taken on construction and given back on destruction.
class Held {
public:
    explicit Held(ofs_external::IRefCounted* object) : m_object(object) {
        if (m_object) m_object->add_ref();
    }
    ~Held() {
        if (m_object) m_object->release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    ofs_external::IRefCounted* m_object;
};

}  // namespace ofs_test
