// The test build's seams, set from the environment: TAMRKCFG_TEST_HOLD_MS=N holds every
// write N milliseconds after its compare, TAMRKCFG_TEST_NO_LOCK=1 takes no lock.
#include "tamrkcfg/test_seams.h"

#include "settings/compare_and_swap.h"

#include <cstdlib>
#include <time.h>

#ifdef TAMRKCFG_TEST_SEAMS
namespace {

long hold_ms;

void hold() {
    const timespec pause = {hold_ms / 1000, (hold_ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

} // namespace

void install_test_seams() {
    if (const char* ms = std::getenv("TAMRKCFG_TEST_HOLD_MS")) {
        hold_ms = std::atol(ms);
        settings_before_swap_hook = hold;
    }
    if (std::getenv("TAMRKCFG_TEST_NO_LOCK")) settings_use_save_lock = false;
}
#else
void install_test_seams() {}
#endif
