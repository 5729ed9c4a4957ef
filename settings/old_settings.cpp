#include "settings/old_settings.h"

void convert_old_settings(ConfigRecord*, const OldConfigRecord*) {}
