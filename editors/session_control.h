// The session switches and the draw hook that shows their values.
#pragma once
#include <cstdint>

// Each mask picks one bit of session_flags; the row actions flip these bits, and the draw hook
// reads them back as text.
struct Window;

constexpr uint16_t SF_UPDATE_USER = 0x01;
constexpr uint16_t SF_TIME_ADJUST = 0x02;
constexpr uint16_t SF_CALLER_BLOCK = 0x04;
constexpr uint16_t SF_NO_VERIFY_QUIT = 0x10;
constexpr uint16_t SF_MOUSE = 0x20;
constexpr uint16_t SF_SHELL_SWAP = 0x40;

// Switching on also sets SF_UPDATE_USER: flags 0x00 become 0x03, and a second call leaves 0x01.
int16_t toggle_time_adjust(Window* w);
int16_t toggle_update_user(Window* w);
int16_t toggle_caller_ring(Window* w);
int16_t toggle_verify_quit(Window* w);
int16_t toggle_mouse(Window* w);
int16_t toggle_shell_swap(Window* w);
int16_t show_session_values(Window* w);
