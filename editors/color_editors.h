// Choosing the menu and chat colors on the 16 x 16 grid with a live preview.
#pragma once
#include <cstdint>

struct Window;

constexpr int PREVIEW_MENU = 0;
constexpr int PREVIEW_CHAT = 1;

int16_t edit_menu_color(Window* w);
int16_t edit_chat_color(Window* w);
void pick_color(uint16_t* color, int preview_kind);
