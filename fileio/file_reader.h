// Readers of a file's bytes, as the globals hand them to reader plug-ins.
#pragma once

#include "fileio/path_utils.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Logging {
class ILoggerContext;
}

class FileReader {
public:
    virtual ~FileReader();
    virtual bool is_bad() const { return true; }
    virtual std::uint64_t get_file_size() const { return get_size(); }
    virtual const void* get_file_data_a(std::uint64_t offset, std::uint64_t size) = 0;
    virtual const void* get_file_data_b(std::uint64_t offset, std::uint64_t size) = 0;
    // True when it failed.
    virtual bool read_data(std::uint64_t offset, std::uint64_t size, void* destination) = 0;
    virtual void release() {}
    virtual const unsigned char* get_data_pointer(std::uint64_t offset) const = 0;
    virtual std::uint64_t get_size() const = 0;
};

// The whole file (or archive member) in one buffer.
class RawFileReader : public FileReader {
public:
    RawFileReader(const Logging::ILoggerContext* context, const ofs::archive_member_path& path);
    // Over a private buffer (bytes taken from a stream); null gives a bad reader.
    RawFileReader(const Logging::ILoggerContext* context, std::unique_ptr<unsigned char[]> buffer,
                  std::uint64_t size);
    ~RawFileReader() override;
    bool is_bad() const override { return m_data == nullptr; }
    const void* get_file_data_a(std::uint64_t offset, std::uint64_t size) override;
    const void* get_file_data_b(std::uint64_t offset, std::uint64_t size) override;
    bool read_data(std::uint64_t offset, std::uint64_t size, void* destination) override;
    void release() override;
    const unsigned char* get_data_pointer(std::uint64_t offset) const override;
    std::uint64_t get_size() const override { return m_size; }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    const unsigned char* m_data = nullptr;
    std::uint64_t m_size = 0;
};

class PagedFileReader : public FileReader {
public:
    PagedFileReader(const Logging::ILoggerContext* context, const std::string& path);
    ~PagedFileReader() override;
    bool is_bad() const override { return true; }
    const void* get_file_data_a(std::uint64_t, std::uint64_t) override { return nullptr; }
    const void* get_file_data_b(std::uint64_t, std::uint64_t) override { return nullptr; }
    bool read_data(std::uint64_t, std::uint64_t, void*) override { return true; }
    const unsigned char* get_data_pointer(std::uint64_t) const override { return nullptr; }
    std::uint64_t get_size() const override { return 0; }
};
