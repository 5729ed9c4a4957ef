#include "settings/settings_file.h"

// Placeholder until the settings file is built.
void load_settings() {}
int save_settings() { return -1; }
