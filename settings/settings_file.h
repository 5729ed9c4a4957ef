// Loading and saving TAMRK.INF.
#pragma once

// Reads settings_name (or "tamrk.inf") into the record and the working variables.
// Never fails visibly: a missing or unreadable file leaves the defaults.
void load_settings();

// Writes the record, with the working variables packed into it, to settings_path.
// Returns 0 on success; -1 when the file could not be written, with errno holding the
// reason and the old file left exactly as it was.
int save_settings();
