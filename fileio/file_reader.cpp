#include "fileio/file_reader.h"

#include <cstring>
#include <fstream>

FileReader::~FileReader() = default;

RawFileReader::RawFileReader(const Logging::ILoggerContext*, const ofs::archive_member_path& path) {
    if (!path.member_name.empty()) return;
    std::ifstream in(path.file_path, std::ios::binary | std::ios::ate);
    if (!in) return;
    const std::streamoff size = in.tellg();
    if (size <= 0) return;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<std::size_t>(size)]);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(buffer.get()), size)) return;
    m_buffer = std::move(buffer);
    m_data = m_buffer.get();
    m_size = static_cast<std::uint64_t>(size);
}

RawFileReader::RawFileReader(const Logging::ILoggerContext*, std::unique_ptr<unsigned char[]> buffer,
                             std::uint64_t size)
    : m_buffer(std::move(buffer)), m_data(m_buffer.get()), m_size(m_data ? size : 0) {}

RawFileReader::~RawFileReader() = default;

const void* RawFileReader::get_file_data_a(std::uint64_t offset, std::uint64_t) { return get_data_pointer(offset); }
const void* RawFileReader::get_file_data_b(std::uint64_t offset, std::uint64_t) { return get_data_pointer(offset); }

bool RawFileReader::read_data(std::uint64_t offset, std::uint64_t size, void* destination) {
    if (m_data == nullptr || offset > m_size || size > m_size - offset) return true;
    std::memcpy(destination, m_data + offset, size);
    return false;
}

void RawFileReader::release() {
    m_buffer.reset();
    m_data = nullptr;
    m_size = 0;
}

const unsigned char* RawFileReader::get_data_pointer(std::uint64_t offset) const {
    return m_data && offset <= m_size ? m_data + offset : nullptr;
}

PagedFileReader::PagedFileReader(const Logging::ILoggerContext*, const std::string&) {}
PagedFileReader::~PagedFileReader() = default;
