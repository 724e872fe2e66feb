#include "platform/EvdevKeyTables.h"

#include <linux/input-event-codes.h>

#include <array>

namespace evdevkeys {
namespace {

// Index = usage; 0 = no key. Usages 4..231 of the keyboard page.
constexpr std::array<unsigned short, 232> buildTable()
{
    std::array<unsigned short, 232> t{};
    const unsigned short letters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                        KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                        KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    for (int i = 0; i < 26; ++i)
        t[4 + i] = letters[i];
    const unsigned short digits[10] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0};
    for (int i = 0; i < 10; ++i)
        t[30 + i] = digits[i];
    const unsigned short block40[] = {KEY_ENTER, KEY_ESC, KEY_BACKSPACE, KEY_TAB, KEY_SPACE, KEY_MINUS,
                                      KEY_EQUAL, KEY_LEFTBRACE, KEY_RIGHTBRACE, KEY_BACKSLASH,
                                      KEY_BACKSLASH, KEY_SEMICOLON, KEY_APOSTROPHE, KEY_GRAVE, KEY_COMMA,
                                      KEY_DOT, KEY_SLASH, KEY_CAPSLOCK};
    for (unsigned i = 0; i < sizeof(block40) / sizeof(block40[0]); ++i)
        t[40 + i] = block40[i];
    const unsigned short fkeys[12] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6,
                                      KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
    for (int i = 0; i < 12; ++i)
        t[58 + i] = fkeys[i];
    const unsigned short block70[] = {KEY_SYSRQ, KEY_SCROLLLOCK, KEY_PAUSE, KEY_INSERT, KEY_HOME,
                                      KEY_PAGEUP, KEY_DELETE, KEY_END, KEY_PAGEDOWN, KEY_RIGHT, KEY_LEFT,
                                      KEY_DOWN, KEY_UP, KEY_NUMLOCK, KEY_KPSLASH, KEY_KPASTERISK,
                                      KEY_KPMINUS, KEY_KPPLUS, KEY_KPENTER, KEY_KP1, KEY_KP2, KEY_KP3,
                                      KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9, KEY_KP0,
                                      KEY_KPDOT, KEY_102ND, KEY_COMPOSE, KEY_POWER, KEY_KPEQUAL};
    for (unsigned i = 0; i < sizeof(block70) / sizeof(block70[0]); ++i)
        t[70 + i] = block70[i];
    const unsigned short f13[12] = {KEY_F13, KEY_F14, KEY_F15, KEY_F16, KEY_F17, KEY_F18,
                                    KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};
    for (int i = 0; i < 12; ++i)
        t[104 + i] = f13[i];
    const unsigned short mods[8] = {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_LEFTALT, KEY_LEFTMETA,
                                    KEY_RIGHTCTRL, KEY_RIGHTSHIFT, KEY_RIGHTALT, KEY_RIGHTMETA};
    for (int i = 0; i < 8; ++i)
        t[224 + i] = mods[i];
    return t;
}

constexpr std::array<unsigned short, 232> kUsageToCode = buildTable();

} // namespace

int codeForUsage(unsigned usage)
{
    if (usage >= kUsageToCode.size() || kUsageToCode[usage] == 0)
        return -1;
    return kUsageToCode[usage];
}

unsigned usageForCode(unsigned code)
{
    if (code == 0)
        return 0;
    // The first usage wins: backslash comes before the non-US hash key.
    for (unsigned usage = 4; usage < kUsageToCode.size(); ++usage)
        if (kUsageToCode[usage] == code)
            return usage;
    return 0;
}

} // namespace evdevkeys
