// Fuzz target: an INI (session) file read key by key as the options objects
// read it, then updated in place once.
#include "FuzzSupport.h"
#include "platform/UIniFile.h"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteScratch("s.ini", data, size);
    TIniDeferredSync noSync;
    try {
        // The long-value reader of session files.
        TIniFile ini(path, 307200);
        for (const std::string& section : ini.ReadSections()) {
            (void)ini.SectionExists(section);
            for (const std::string& key : ini.ReadSection(section)) {
                (void)ini.ReadString(section, key, "");
                (void)ini.ReadInteger(section, key, 0);
                (void)ini.ReadBool(section, key, false);
                (void)ini.ValueExists(section, key);
            }
        }
        ini.WriteString("Load", "ConvertType", "TableToTable");
        (void)ini.ReadString("Load", "ConvertType", "");
    } catch (const std::exception&) {
    }
    return 0;
}
