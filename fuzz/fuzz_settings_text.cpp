// Any bytes as a text form over a new record: reading must never crash, and whatever it
// accepts must write out as text that reads back to the same record, byte for byte, and
// to the same text again.
#include "settings/field_table.h"
#include "settings/new_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    start_new_settings();
    FieldValues values = read_all_fields();
    std::vector<bool> given;
    if (!read_text(text, values, given).empty()) return 0;
    store_all_fields(values);
    const std::vector<uint8_t> image = settings_save_image();
    const std::string dumped = write_text(read_all_fields());

    start_new_settings();
    FieldValues again = read_all_fields();
    if (!read_text(dumped, again, given).empty()) std::abort();
    store_all_fields(again);
    if (settings_save_image() != image) std::abort();
    if (write_text(read_all_fields()) != dumped) std::abort();
    return 0;
}
