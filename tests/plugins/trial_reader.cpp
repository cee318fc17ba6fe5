// A reader plug-in whose behaviour in the trial is fixed at build time, so
// that each variant is a real shared object with the contract's name.
//   TRIAL_ACCEPT      what read_file answers (0 or 1)
//   TRIAL_READ_CODE   error code left by read_file (-1: none)
//   TRIAL_INIT_CODE   error code set by init (-1: none)
//   TRIAL_ENTRY_NULL  the entry point returns null
//   TRIAL_NO_ENTRY    the entry point is not exported
//   TRIAL_MAGIC       when set, accept only files that begin with this text
#include "support/null_reader.h"
#include <ofs/ofs.h>

#include <cstring>
#include <string>

#ifndef TRIAL_ACCEPT
#define TRIAL_ACCEPT 1
#endif
#ifndef TRIAL_READ_CODE
#define TRIAL_READ_CODE -1
#endif
#ifndef TRIAL_INIT_CODE
#define TRIAL_INIT_CODE -1
#endif
#ifndef TRIAL_NAME
#define TRIAL_NAME "trial"
#endif

namespace {

class TrialReader final : public ofs_test::NullReader {
public:
    void init(ofs::Cofs_target_reader_options* options, ofs::Cobject_file_server*, ofs::Cofs_globals* globals,
              ofs::Cofs_file_info*, const Logging::ILoggerContext*) override {
        m_globals = globals;
        if (options) options->add_option(1, 2);
        if (TRIAL_INIT_CODE >= 0) globals->set_error_code(TRIAL_INIT_CODE);
    }

    bool read_file() override {
        bool accept = TRIAL_ACCEPT != 0;
#ifdef TRIAL_MAGIC
        accept = false;
        if (m_globals->set_file_reader(0)) {
            const std::size_t length = std::strlen(TRIAL_MAGIC);
            std::string head(length, '\0');
            if (m_globals->get_file_size() >= length && !m_globals->read_file_data(0, length, &head[0]))
                accept = head == TRIAL_MAGIC;
        }
        m_globals->set_error_code(ofs::OFS_NO_ERROR);
#endif
        if (TRIAL_READ_CODE >= 0) m_globals->set_error_code(TRIAL_READ_CODE);
        return accept;
    }

    void release() override { m_globals = nullptr; }
    const char* get_version() override { return TRIAL_NAME " 1.0"; }

private:
    ofs::Cofs_globals* m_globals = nullptr;
};

TrialReader g_reader;

}  // namespace

#ifndef TRIAL_NO_ENTRY
extern "C" __attribute__((visibility("default"))) ofs::Cofs_target_reader_interface* ofs_reader_init() {
#ifdef TRIAL_ENTRY_NULL
    return nullptr;
#else
    return &g_reader;
#endif
}
#endif
