#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_editor: scripts that walk through each menu and editor.

Layout of an input (see fuzz_editor.cpp): a set-up byte, the settings file's length and
bytes, then events.
"""
import os
import struct

import make_seeds

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_editor")

HELP, FILE, MONO, NO_MOUSE, ROWS_50 = 1, 2, 4, 8, 16

CODES = {
    "enter": 0x1C0D, "esc": 0x011B, "space": 0x3920, "f1": 0x3B00, "up": 0x4800,
    "down": 0x5000, "left": 0x4B00, "right": 0x4D00, "home": 0x4700, "end": 0x4F00,
    "ins": 0x5200, "del": 0x5300, "backspace": 0x0E08,
}


def key(name):
    return b"\x60" + struct.pack("<H", CODES[name])


def keys(*names):
    return b"".join(key(n) for n in names)


def text(s):
    return b"".join(b"\x70" + bytes([ord(c)]) for c in s)


def click(col, row, right=False):
    return bytes([0x90 if right else 0x80, col, row])


def seconds(n):
    return bytes([0xD0, n])


def minutes(n):
    return bytes([0xE0, n])


def set_back(n):
    return bytes([0xF0, n])


def seed(setup, settings, events):
    if settings is None:
        return bytes([setup & ~FILE]) + events
    return bytes([setup | FILE]) + struct.pack("<H", len(settings)) + bytes(settings) + events


def with_word(image, offset, value):
    image = bytearray(image)
    image[offset:offset + 2] = struct.pack("<H", value)
    return image


def main():
    os.makedirs(HERE, exist_ok=True)
    default = make_seeds.current()
    mouse_on = with_word(default, 130, 0x20)
    blank_1 = with_word(default, 246, 1)
    seeds = {
        "main_menu_walk": seed(HELP, default,
                               keys("down", "down", "down", "down", "down", "down", "up", "home",
                                    "end", "f1") + keys("esc") + text("a") + keys("esc")),
        "menu_colors": seed(HELP, default,
                            text("m") + text("b") + keys("right", "down", "f1", "esc", "enter") +
                            text("n") + keys("left", "up", "esc") + text("e") +
                            keys("down", "enter") + keys("f1", "esc", "esc")),
        "chat_colors": seed(HELP, default,
                            text("c") + text("s") + keys("right", "right", "enter") + text("l") +
                            keys("up", "esc") + text("m") + keys("down", "enter", "esc")),
        "session": seed(HELP, default,
                        text("s") + text("tucvms") + text("p") +
                        keys("backspace", "backspace") + text("12") + keys("enter") + text("b") +
                        keys("end") + text("5") + keys("enter", "f1", "esc", "esc")),
        "ring_schedule": seed(HELP, default,
                              text("r") + text(" q c") + keys("down") + text("s") +
                              keys("right", "left", "home", "end") + text("d") + text("a") +
                              keys("down", "enter") + keys("f1", "esc", "esc") + text("r") +
                              text("  ") + keys("down", "up") + text("a") + keys("esc") +
                              keys("enter")),
        "files": seed(HELP, default,
                      text("f") + text("a") + keys("home") + text("c:\\opus\\tamrk.abt") +
                      keys("enter") + text("t") + text("7") + keys("enter") + text("l") +
                      keys("ins") + text("x") + keys("del", "left", "right", "end", "esc") +
                      text("s") + keys("end") + text("  ") + keys("enter", "esc")),
        "about_and_help": seed(HELP, default,
                               text("a") + keys("enter") + keys("f1", "esc", "down", "f1", "esc")),
        "no_help_file": seed(0, default, keys("f1", "esc") + text("s") + keys("f1", "esc", "esc")),
        "blank_and_clock": seed(HELP, blank_1,
                                minutes(3) + text("x") + text("s") + minutes(2) + seconds(30) +
                                keys("esc") + minutes(200) + set_back(90) + seconds(5)),
        "mouse": seed(HELP, mouse_on,
                      click(32, 9) + click(30, 9, True) + click(32, 7) + click(40, 10) +
                      click(5, 5, True) + click(32, 10) + click(70, 20) + click(2, 2, True) +
                      bytes([0xA0, 40, 12]) + text("s") + text("m") + click(35, 12)),
        "mono_terminal": seed(HELP | MONO | NO_MOUSE | ROWS_50, default,
                              text("m") + text("h") + keys("down", "enter", "esc")),
        "old_file": seed(HELP, make_seeds.old(2600), keys("enter") + text("r") + keys("enter")),
        "refused_file": seed(HELP, make_seeds.current(2599), keys("space", "down")),
        "malformed_file": seed(HELP, make_seeds.malformed(), text("f") + keys("enter", "esc")),
        "no_settings_file": seed(HELP, None, text("s") + text("p") + text("9") + keys("enter")),
        "exit_and_abandon": seed(HELP, default, text("s") + text("t") + keys("esc") + text("e")),
        "quit_midway": seed(HELP, default, text("c") + keys("esc") + text("q")),
        # Files that "Quit and save" asks about once more before it writes over them.
        "too_long_file": seed(HELP, bytes(default) + b"\x41" * (900 - len(default)),
                              keys("enter") + text("s") + keys("esc")),
        "newer_file": seed(HELP, make_seeds.current(3050), keys("enter") + text("q") +
                           keys("esc")),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
