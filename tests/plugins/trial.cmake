# Variants of one reader plug-in for the trial tests.
set(trial_src ${CMAKE_CURRENT_LIST_DIR}/trial_reader.cpp)
ofs_add_test_plugin(a SOURCES ${trial_src} DEFINITIONS TRIAL_NAME="a")
ofs_add_test_plugin(b SOURCES ${trial_src} DEFINITIONS TRIAL_NAME="b")
ofs_add_test_plugin(refuse0 SOURCES ${trial_src} DEFINITIONS TRIAL_NAME="refuse0" TRIAL_ACCEPT=0)
ofs_add_test_plugin(refuse6 SOURCES ${trial_src}
                    DEFINITIONS TRIAL_NAME="refuse6" TRIAL_ACCEPT=0 TRIAL_READ_CODE=ofs::OFS_UNKNOWN_TARGET_TYPE)
ofs_add_test_plugin(refuse3 SOURCES ${trial_src}
                    DEFINITIONS TRIAL_NAME="refuse3" TRIAL_ACCEPT=0 TRIAL_READ_CODE=ofs::OFS_INTERNAL_ERROR_3)
ofs_add_test_plugin(accept2 SOURCES ${trial_src}
                    DEFINITIONS TRIAL_NAME="accept2" TRIAL_READ_CODE=ofs::OFS_INTERNAL_ERROR_2)
ofs_add_test_plugin(initcode SOURCES ${trial_src}
                    DEFINITIONS TRIAL_NAME="initcode" TRIAL_INIT_CODE=ofs::OFS_MEMORY_ALLOCATION_ERROR)
ofs_add_test_plugin(noentry SOURCES ${trial_src} DEFINITIONS TRIAL_NAME="noentry" TRIAL_NO_ENTRY)
ofs_add_test_plugin(nullentry SOURCES ${trial_src} DEFINITIONS TRIAL_NAME="nullentry" TRIAL_ENTRY_NULL)
ofs_add_test_plugin(magic SOURCES ${trial_src} DEFINITIONS TRIAL_NAME="magic" TRIAL_MAGIC="OFSTEST")
