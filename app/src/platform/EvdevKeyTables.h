#pragma once

// Between HID usages of the keyboard page (7) and Linux evdev key codes, as
// the kernel's HID input layer maps them.
namespace evdevkeys {

// The evdev key code for a usage, or -1.
int codeForUsage(unsigned usage);
// The usage for an evdev key code, or 0 (keyboards without MSC_SCAN).
unsigned usageForCode(unsigned code);

} // namespace evdevkeys
