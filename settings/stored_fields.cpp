// Each key's stored bytes in a settings file of the current layout, read by offset.
#include "settings/stored_fields.h"

#include "settings/config_record.h"
#include "settings/path_packing.h"

namespace {

// Bytes [offset, offset + width) of the file, and whether it holds all of them.
StoredField run_at(const std::vector<uint8_t>& bytes, int offset, int width) {
    StoredField stored;
    const size_t end = size_t(offset + width);
    stored.whole = end <= bytes.size();
    // The second bound keeps the read inside a file that is cut short: two bytes wanted at offset
    // 10 of an 11-byte file give one byte and whole false.
    for (size_t i = size_t(offset); i < end && i < bytes.size(); ++i)
        stored.bytes += char(bytes[i]);
    return stored;
}

// Low byte first: CD 0B reads as 0x0BCD, which is 3021. A word the file cuts off reads as 0, so
// callers that must tell that from a stored 0 check whole or the size.
unsigned word_at(const std::vector<uint8_t>& bytes, int offset) {
    return size_t(offset + 2) <= bytes.size()
               ? unsigned(bytes[size_t(offset)]) | unsigned(bytes[size_t(offset + 1)]) << 8
               : 0;
}

// A path's string: from its offset to its terminator, or to the end of the file.
StoredField path_at(const std::vector<uint8_t>& bytes, const Field& field, int& end) {
    StoredField stored = run_at(bytes, field.offset_word, 2);
    if (!stored.whole) return stored;
    const unsigned offset = word_at(bytes, field.offset_word);
    stored.bytes.clear();
    if (offset >= unsigned(STRING_AREA_SIZE)) {
        // The marker keeps such a path unequal to one stored empty, and whole stays true from the
        // offset word. Two different offsets outside the area compare equal.
        stored.bytes = "\xFF outside the string area";
        return stored;
    }
    size_t i = size_t(OFF_STRINGS) + offset;
    while (i < bytes.size() && i < size_t(CONFIG_RECORD_SIZE) && bytes[i] != 0)
        stored.bytes += char(bytes[i++]);
    // From here whole speaks of the string and no longer of its offset word: it is true only when
    // the loop stopped at a zero byte, not at either limit. An unterminated string leaves end
    // alone.
    stored.whole = i < bytes.size() && i < size_t(CONFIG_RECORD_SIZE);
    if (stored.whole && int(i) + 1 > end) end = int(i) + 1;
    return stored;
}

} // namespace

bool in_current_layout(const std::vector<uint8_t>& bytes) {
    const unsigned version = word_at(bytes, 0);
    return bytes.size() >= 2 && version >= 3021 && version <= CURRENT_VERSION;
}

std::vector<StoredField> stored_fields(const std::vector<uint8_t>& bytes) {
    std::vector<StoredField> fields(static_cast<size_t>(FIELD_COUNT));
    // With no terminated path, the byte after the paths is the first one of the string area.
    int paths_end = OFF_STRINGS;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        StoredField& stored = fields[size_t(i)];
        switch (field.kind) {
        case FIELD_DERIVED:
        case FIELD_AFTER_PATHS:
            break;
        case FIELD_SWITCH:
        case FIELD_OTHER_BITS: {
            stored = run_at(bytes, field.offset, 2);
            // The mask drops the word's other bits, so a change there doesn't show under this key:
            // 0x0103 with mask 0x0002 gives the bytes 02 00.
            const unsigned bits = word_at(bytes, field.offset) & field.mask;
            stored.bytes = stored.whole ? std::string{char(bits & 0xFF), char(bits >> 8)} : "";
            break;
        }
        case FIELD_PATH:
            stored = path_at(bytes, field, paths_end);
            break;
        default:
            stored = run_at(bytes, field.offset, field.width);
            break;
        }
    }
    // Once every path's end is known.
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].kind == FIELD_AFTER_PATHS) fields[size_t(i)] = run_at(bytes, paths_end, 1);
    return fields;
}
