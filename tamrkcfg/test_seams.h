// Seams of the test build only: hold each writer between its compare and its write, so
// that concurrent writers overlap, and run without the writers' lock to show what it
// prevents, and hold edit before it reads or makes its scratch text. The program built
// for use reads no such setting.
#pragma once

void install_test_seams();
